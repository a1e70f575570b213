// The prediction-analysis sheet on a field that the program itself optimised, trained, recalled
// and analysed (the build's engine library of topology 0210): every page shows what that run
// stored.

#include "ScriptedDialogs.h"
#include "SignalFieldFixture.h"

#include "database/portfolio/values/UDBFieldAnalysisData.h"
#include "database/portfolio/tables/UDBFieldGeneticTable.h"
#include "database/portfolio/tables/UDBFieldProgressTable.h"
#include "database/portfolio/tables/UDBFieldSignalAnalysisTable.h"
#include "database/portfolio/tables/UDBTradingStylesTable.h"
#include "dialogs/analysis/AnalysisGrid.h"
#include "dialogs/analysis/ChartDisplayAccess.h"
#include "dialogs/analysis/prediction/FieldPredictionAnalysisPage.h"
#include "dialogs/analysis/prediction/PreAnalysisGeneticCurvePage.h"
#include "dialogs/analysis/prediction/PreAnalysisGridPage.h"
#include "dialogs/analysis/prediction/PreAnalysisLearningCurvePage.h"
#include "dialogs/analysis/prediction/PreAnalysisOverviewPage.h"
#include "dialogs/analysis/prediction/PreAnalysisSignalMatrixPage.h"
#include "dialogs/analysis/prediction/PreAnalysisTabSheet.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "dialogs/optimisation/OptimizationRangeDialog.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "engine/processing/FieldProcessing.h"
#include "prediction/PredictionFunction.h"
#include "prediction/PredictionServices.h"
#include "prediction/PredictionTestFixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using dialogs::FormatNumber;

// The series may be written (the recall stores its column); each stage gets a task of its own.
class WritingServices : public predtest::PredictionServices {
public:
    int LockSeriesForWrite(long long) override { return 0; }
    foundation::TaskHandle AddFieldTask(foundation::TaskHandle, int, long long, int) override { return ++m_tasks; }
    foundation::TaskHandle m_tasks = 100;
};

class TrainedPredictionAnalysis : public functest::FunctionTest {
protected:
    static constexpr int kBars = 60;
    static constexpr short kValue = 30;
    static constexpr short kSignal = 40;

    void SetUp() override
    {
        FunctionTest::SetUp();
        m_previousServices = foundation::InstallAppServices(&m_app);
        m_app.SetWorkDirectory(m_dir.string() + "/");
        ASSERT_TRUE(predtest::CreateFieldTables(m_db));
        engine::SetFunctionDatabaseAccess({[this](const std::string&) -> CKDBDatabase* { return &m_seed; },
                                           [](const std::string&, CKDBDatabase*) {}});
        prediction::InstallPredictionServices();
    }

    // A series whose prediction field the run will optimise and train: a value prediction of a
    // rising wave, or a signal prediction of a wave between -0.9 and 0.9 (all five classes).
    void Build(short predictionType)
    {
        const bool signal = predictionType == kSignal;
        m_series = AddSeries({"Close", "Prediction"});
        std::vector<double> closes;
        for (int i = 0; i < kBars; ++i)
            closes.push_back(signal ? 0.9 * std::sin(i * 0.3) : 100.0 + 10.0 * std::sin(i * 0.3) + i * 0.5);
        AddRows(m_series, closes);
        const long close = AddField(m_series, "Close", {.origin = 0x1, .type = predictionType});
        // Close of this bar and the one before in, the next bar's Close desired; an optimisation
        // of the hidden layer's size that trains each candidate.
        m_field = AddField(m_series, "Prediction",
                           {.origin = 0x34, .type = predictionType, .processingType = kProcessOptimize});
        AddInput(m_field, 1, close, {.samples = 2});
        AddInput(m_field, -1, close, {.processingSize = 1});
        CUDBFieldTrainingSet training(&m_db);
        training.Open();
        training.AddNew();
        training.m_fieldID = static_cast<std::int32_t>(m_field);
        training.m_topology = 0x0210;
        training.m_epochs = 12;
        training.m_passes = 2;
        training.m_seedTraining = 7;
        training.Update();
        predtest::StoreSeedComponents(m_db, m_seed, m_field, 0x0210, 4, 4);
        predtest::AddGeneticSettings(m_db, m_field, 10, CPredictionFunction::kOptimizeElements, 11);
        if (signal) {
            // A signal field is also traded: its analysis needs a style.
            CUDBFieldSigAnalTable analysis(&m_db);
            ASSERT_TRUE(analysis.OpenOrCreate(true, 0));
            analysis.Close();
            CUDBTradingStyleData style;
            style.m_name = "Wave Style";
            style.m_flags = kTradeLong;
            ASSERT_TRUE(m_db.SaveTradingStyle(style, true));
            ASSERT_TRUE(m_db.SetFieldTradingStyle(m_field, 0, style, false, true));
        }
    }
    void TearDown() override
    {
        prediction::RemovePredictionServices();
        engine::SetFunctionDatabaseAccess({});
        foundation::InstallAppServices(m_previousServices);
        m_seed.Close();
        FunctionTest::TearDown();
    }

    // Optimises, trains, recalls and analyses the field; stored = its analysis rows by subset.
    void Run(std::array<CUDBFieldAnalysisData, 3>& stored)
    {
        std::int32_t wait = 0;
        ASSERT_EQ(engine::ProcessField(m_db, static_cast<std::int32_t>(m_field), 99, wait), 0) << MessageTexts();
        for (short subset = 0; subset < 3; ++subset) {
            CUDBFieldAnalysisSet row(&m_db);
            row.SetFilterTwoIds(CUDBFieldAnalysisSet::kFieldId, m_field, CUDBFieldAnalysisSet::kSubset, subset);
            row.Open();
            ASSERT_FALSE(row.IsEOF()) << "subset " << subset;
            row.GetAnalysisData(stored[static_cast<std::size_t>(subset)]);
        }
        ASSERT_GT(stored[0].m_samples[0], 0) << "the training period was analysed";
    }

    // The analysis page over an edit of the trained field, as the field sheet shows it.
    void Open(dialogs::CFieldPredictionAnalysisPage& page, CFieldEdit& edit, short outputType)
    {
        edit.m_dataID = m_series;
        CFieldOutputEdit* output = edit.GetOutputs().empty() ? edit.AddOutput() : edit.SetCurrentOutput(0);
        output->m_originFlags = 0x34;
        output->m_fieldId = m_field;
        output->m_type = outputType;
        edit.m_changeLevel = kChangeNone;
        page.resize(820, 560);
        page.Attach(nullptr, &edit, false);
        page.OnSetActive();
    }

    // The rows of one progress table below its summary row: (value 1, value 2) by index.
    std::vector<std::pair<double, double>> Progress(const std::string& suffix)
    {
        std::vector<std::pair<double, double>> points;
        CUDBFieldProgressSet set(&m_db, m_field, suffix);
        set.SetSortOrder(CUDBFieldProgressTable::kIndex);
        set.Open();
        for (; !set.IsEOF(); set.MoveNext())
            if (set.m_index >= 0)
                points.emplace_back(set.m_value1, set.m_value2);
        return points;
    }

    WritingServices m_app;
    foundation::AppServices* m_previousServices = nullptr;
    predtest::SeedDatabase m_seed;
    dialogs::test::ScriptedDialogs m_boxes;
    analysistest::RecordingSettings m_settings;
    long m_series = 0;
    long m_field = 0;
};

TEST_F(TrainedPredictionAnalysis, EveryPageShowsWhatTheRunStored)
{
    ASSERT_NO_FATAL_FAILURE(Build(kValue));
    std::array<CUDBFieldAnalysisData, 3> stored;
    ASSERT_NO_FATAL_FAILURE(Run(stored));
    const auto learning = Progress(CUDBFieldProgressTable::kLearningSuffix);
    const auto generations = Progress(CUDBFieldProgressTable::kTestingSuffix);
    ASSERT_FALSE(learning.empty());
    ASSERT_FALSE(generations.empty());

    CFieldEdit edit;
    dialogs::CFieldPredictionAnalysisPage page({nullptr, &m_db, &m_boxes, &m_settings, nullptr, false});
    Open(page, edit, CFieldOutputEdit::kTypeValue);
    dialogs::CPreAnalysisTabSheet& tabs = page.TabSheet();

    // The overview: the summary of the training period (the only one with samples) and its range.
    auto& overview = tabs.OverviewPage().Grid();
    EXPECT_EQ(overview.CellText(1, 2).toStdString(), "Training Summary");
    EXPECT_EQ(overview.CellText(2, 4).toStdString(), FormatNumber(stored[0].m_error[0], 0xC36));
    EXPECT_EQ(overview.CellText(3, 4).toStdString(), FormatNumber(stored[0].m_correlation[0], 0xC36));
    EXPECT_EQ(overview.CellText(4, 4).toStdString(), FormatNumber(stored[0].m_correctDirection[0], 0xCB2));
    EXPECT_EQ(overview.CellText(7, 4).toStdString(), std::to_string(stored[0].m_samples[0]));

    // The learning curve: one point per epoch the kept network trained.
    ASSERT_TRUE(tabs.SetActivePage(&tabs.LearningPage()));
    dialogs::WithChartDisplay(tabs.LearningPage().Chart(), [&](CDialogChartDisplay& display) {
        ASSERT_EQ(display.PointCount(0), static_cast<int>(learning.size()));
        for (std::size_t i = 0; i < learning.size(); ++i)
            EXPECT_EQ(display.PointValue(0, static_cast<int>(i)), learning[i].first) << "epoch " << i + 1;
    });
    // Its value axis takes the range chosen in the program's dialog.
    m_settings.chosenValues = {0.0, 5.0};
    tabs.LearningPage().Chart().ExecuteCommand(CDialogChart::kSelectValueRange);
    EXPECT_EQ(tabs.LearningPage().Chart().ShownValueRange(), (CDialogChartDisplay::ValueRange{0.0, 5.0}));

    // The genetic curve: the best fitness of each generation.
    auto& genetic = tabs.GeneticPage(0);
    ASSERT_TRUE(tabs.SetActivePage(&genetic));
    dialogs::WithChartDisplay(genetic.Chart(), [&](CDialogChartDisplay& display) {
        for (std::size_t g = 0; g < generations.size(); ++g)
            if (std::isfinite(generations[g].first)) {
                EXPECT_EQ(display.PointValue(0, static_cast<int>(g)), generations[g].first) << "generation " << g;
            }
    });

    // The value grids: the training row holds the three statistics of each figure; the periods
    // without samples say "n/a".
    for (int kind = 0; kind < 3; ++kind) {
        auto& grid = tabs.GridPage(kind);
        ASSERT_TRUE(tabs.SetActivePage(&grid));
        const CUDBFieldAnalysisData& r = stored[0];
        const auto& figures = kind == 0 ? r.m_error : kind == 1 ? r.m_correlation : r.m_correctDirection;
        for (int g = 0; g < 3; ++g)
            EXPECT_EQ(grid.Grid().CellText(1, 1 + g).toStdString(),
                      FormatNumber(figures[static_cast<std::size_t>(g)], kind == 2 ? 0xCB2 : 0xC36))
                << "grid " << kind << " statistic " << g;
        EXPECT_EQ(grid.Grid().CellText(2, 1).toStdString(), "n/a");
        EXPECT_EQ(grid.Grid().CellText(3, 1).toStdString(), "n/a");
    }
}

TEST_F(TrainedPredictionAnalysis, ASignalPredictionsMatrixCountsWhatTheRunStored)
{
    ASSERT_NO_FATAL_FAILURE(Build(kSignal));
    std::array<CUDBFieldAnalysisData, 3> stored;
    ASSERT_NO_FATAL_FAILURE(Run(stored));
    const auto& counts = stored[0].m_confusionCounts;
    ASSERT_GT(std::count_if(counts.begin(), counts.end(), [](std::int32_t n) { return n > 0; }), 1)
        << "the training period's samples fall into more than one cell";

    CFieldEdit edit;
    dialogs::CFieldPredictionAnalysisPage page({nullptr, &m_db, &m_boxes, &m_settings, nullptr, false});
    Open(page, edit, CFieldOutputEdit::kTypeSignal);
    dialogs::CPreAnalysisTabSheet& tabs = page.TabSheet();
    ASSERT_TRUE(tabs.SetActivePage(&tabs.MatrixPage()));
    auto& matrix = tabs.MatrixPage().Grid();
    // Each period's five columns: the share of each desired class predicted as each class; the
    // periods without samples (only training has them here) say "n/a".
    for (int period = 0; period < 3; ++period) {
        const CUDBFieldAnalysisData& r = stored[static_cast<std::size_t>(period)];
        for (int desired = 0; desired < CUDBFieldAnalysisData::kClasses; ++desired)
            for (int predicted = 0; predicted < CUDBFieldAnalysisData::kClasses; ++predicted)
                EXPECT_EQ(matrix.CellText(3 + desired, 2 + 5 * period + predicted).toStdString(),
                          period == 0 ? FormatNumber(r.GetConfusionCount(desired, predicted, true), 0x10B0) : "n/a")
                    << "period " << period << " desired " << desired << " predicted " << predicted;
    }
    EXPECT_EQ(matrix.CellText(9, 2).toStdString(),
              FormatNumber(stored[0].GetCorrectDirectionRatio(false, true), 0x10B2));
}

// The range and the division the user types in "Modify Optimization Range" are what the field
// trains on: the training period only, its cross-validation and testing bars held out, and the
// analysis judges each set on its own bars.
TEST_F(TrainedPredictionAnalysis, TheRangeAndDivisionTypedInTheRangeDialogAreWhatTrains)
{
    ASSERT_NO_FATAL_FAILURE(Build(kValue));
    // The field's edit as the field sheet holds it for the range dialog.
    CFieldEdit edit;
    edit.m_dataID = m_series;
    edit.m_dataPeriodicity = 0x20001;
    edit.m_firstCommonInputDate = Day(0);
    edit.m_dataLastDate = Day(kBars - 1);
    (edit.GetOutputs().empty() ? edit.AddOutput() : edit.SetCurrentOutput(0))->m_fieldId = m_field;
    {
        dialogs::COptimizationRangeDialog dialog(edit, {nullptr, &m_db, nullptr, &m_boxes});
        dialog.SkipModelUpdateQuestion = true;
        dialog.show();
        const auto& range = dialog.GetControls();
        const auto& division = dialog.GetWidgets();
        ASSERT_NE(range.startDate, nullptr);
        ASSERT_NE(range.endDate, nullptr);
        auto type = [](QDateEdit* edit, const QDate& date) {
            edit->setFocus();
            QFocusEvent in(QEvent::FocusIn);
            QApplication::sendEvent(edit, &in);
            edit->setDate(date);
            QFocusEvent out(QEvent::FocusOut);
            QApplication::sendEvent(edit, &out);
        };
        type(range.startDate, QDate(2004, 1, 11));
        type(range.endDate, QDate(2004, 2, 19));
        for (auto [check, percent] : {std::pair{division.crossValCheck, division.crossVal},
                                      std::pair{division.testingCheck, division.testing}}) {
            if (!check->isChecked())
                QTest::mouseClick(check, Qt::LeftButton);
            percent->SetText("25");
            if (percent->onLeave)
                percent->onLeave();
        }
        dialog.accept();
    }
    ASSERT_EQ(edit.m_crossValidationPercent, 25);
    ASSERT_EQ(edit.m_testingPercent, 25);
    edit.SaveOptimizationSettings(m_db);

    std::array<CUDBFieldAnalysisData, 3> stored;
    ASSERT_NO_FATAL_FAILURE(Run(stored));
    // 1/11 to 2/19/2004: 40 bars, a quarter each held out for cross validation and testing, in
    // that order; each set's analysis counts the bars after its first.
    constexpr int kPeriodBars = 40;
    constexpr int kHeldOut = kPeriodBars * 25 / 100;
    EXPECT_EQ(stored[0].m_samples[0], kPeriodBars - 2 * kHeldOut - 1);
    EXPECT_EQ(stored[1].m_samples[0], kHeldOut - 1);
    EXPECT_EQ(stored[2].m_samples[0], kHeldOut - 1);
    const int first = 10; // 1/11/2004
    const std::array<std::pair<int, int>, 3> sets{
        std::pair{first, first + 19}, {first + 20, first + 29}, {first + 30, first + 39}};
    for (std::size_t set = 0; set < sets.size(); ++set) {
        EXPECT_EQ(stored[set].m_startDate.Value(), Day(sets[set].first).Value()) << "set " << set;
        EXPECT_EQ(stored[set].m_endDate.Value(), Day(sets[set].second).Value()) << "set " << set;
    }

    CFieldEdit shown;
    dialogs::CFieldPredictionAnalysisPage page({nullptr, &m_db, &m_boxes, &m_settings, nullptr, false});
    Open(page, shown, CFieldOutputEdit::kTypeValue);
    auto& overview = page.TabSheet().OverviewPage().Grid();
    EXPECT_EQ(overview.CellText(1, 2).toStdString(), "Testing Summary");
    EXPECT_EQ(overview.CellText(2, 4).toStdString(), FormatNumber(stored[2].m_error[0], 0xC36));
}

} // namespace
