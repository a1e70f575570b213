// The prediction-analysis sheet on a prediction field whose training left its analysis rows and
// progress tables: the pages it holds for value and signal outputs, the figures of the stored
// rows in the overview, the grids and the matrix, the learning and genetic curves with their
// statistics and sentences.

#include "SignalFieldFixture.h"
#include "support/ModelContract.h"

#include "database/portfolio/values/UDBFieldAnalysisData.h"
#include "database/portfolio/tables/UDBFieldAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldProgressTable.h"
#include "dialogs/analysis/AnalysisGrid.h"
#include "dialogs/analysis/ChartDisplayAccess.h"
#include "dialogs/analysis/prediction/FieldPredictionAnalysisPage.h"
#include "dialogs/analysis/prediction/PreAnalysisGeneticCurvePage.h"
#include "dialogs/analysis/prediction/PreAnalysisGridPage.h"
#include "dialogs/analysis/prediction/PreAnalysisLearningCurvePage.h"
#include "dialogs/analysis/prediction/PreAnalysisOverviewPage.h"
#include "dialogs/analysis/prediction/PreAnalysisSignalGridPage.h"
#include "dialogs/analysis/prediction/PreAnalysisSignalMatrixPage.h"
#include "dialogs/analysis/prediction/PreAnalysisTabSheet.h"
#include "dialogs/common/formats/DisplayFormat.h"

#include <QApplication>
#include <QPixmap>
#include <QPlainTextEdit>

namespace {

using dialogs::CPreAnalysisTabSheet;
using dialogs::FormatNumber;

// SetUp stores three subset records and two progress tables for one prediction field, and the
// tests compare page texts with those same numbers. m_records stays in memory as the expected
// side, while the pages are handed the edit and read the database. A changed constant in SetUp or
// WriteProgress therefore also changes the literal texts and counts in the tests below.
class PredictionAnalysisSheet : public analysistest::SignalFieldTest {
protected:
    void SetUp() override
    {
        SignalFieldTest::SetUp();
        m_prediction = AddField("Pred", kOriginPrediction | kOriginPrimaryOutput, m_series);
        // p is the subset and g the index inside a record. The error encodes both: subset 1 with g
        // = 2 gives 0.8 + 0.01 + 0.002 = 0.812, so a grid that swaps rows and columns shows
        // another number. Samples split 100 into 55 and 45, which gives the 0.55 share expected in
        // the overview.
        for (int p = 0; p < 3; ++p) {
            CUDBFieldAnalysisData& r = m_records[static_cast<std::size_t>(p)];
            // Each subset spans 99 days from its start and the next one starts 100 days later, so
            // the three periods follow each other without overlap.
            r.m_startDate = foundation::DateTime(2010, 1, 4) + 100.0 * p;
            r.m_endDate = foundation::DateTime(2010, 1, 4) + (100.0 * p + 99.0);
            r.m_samples = {100, 55, 45};
            for (int g = 0; g < 3; ++g) {
                r.m_error[static_cast<std::size_t>(g)] = 0.8 + 0.01 * p + 0.001 * g;
                r.m_changeError[static_cast<std::size_t>(g)] = 0.9 - 0.01 * p;
                r.m_correlation[static_cast<std::size_t>(g)] = 0.3 - 0.02 * p;
                r.m_changeCorrelation[static_cast<std::size_t>(g)] = 0.2;
                r.m_correctDirection[static_cast<std::size_t>(g)] = 0.6 - 0.01 * g;
            }
            // Cells 0, 6, 12, 18 and 24 get 12, which is the diagonal when five classes are laid
            // out row by row. The other cells get 0, 1 or 2 from cell % 3, so correct predictions
            // dominate but neighbouring cells still differ.
            for (int cell = 0; cell < CUDBFieldAnalysisData::kCells; ++cell)
                r.m_confusionCounts[static_cast<std::size_t>(cell)] = (cell % 6 == 0) ? 12 : cell % 3;
            CUDBFieldAnalysisSet set(&m_db);
            set.Open();
            // One row per subset: AddNew starts the row, the key fields and the record are set
            // next, and Update stores it. A value set before AddNew would not belong to the new
            // row.
            set.AddNew();
            set.m_fieldId = static_cast<std::int32_t>(m_prediction);
            set.m_subset = static_cast<short>(p);
            set.StoreAnalysisData(r);
            set.Update();
        }
        // The learning curve of 100 epochs (best 40, one day one hour one minute one second)
        // and a training optimisation of 10 generations.
        WriteProgress("_L", 40, 100, 90061, 100);
        // Best generation 9 of 10, 65 seconds, and 11 points because the points start at index 0,
        // the state before the first generation.
        WriteProgress("_T", 9, 10, 65, 11);
        // The edit as the field dialogs hold it for the trained field (its stored rows are what the
        // pages read).
        m_predictionEdit.m_dataID = m_series;
        // The edit may or may not hold an output already, so one is added or the first is made
        // current. Tests later switch the type through GetCurrentOutput(), which relies on this
        // output being the current one.
        CFieldOutputEdit* output =
            m_predictionEdit.GetOutputs().empty() ? m_predictionEdit.AddOutput() : m_predictionEdit.SetCurrentOutput(0);
        output->m_originFlags = kOriginPrediction | kOriginPrimaryOutput;
        output->m_fieldId = m_prediction;
        output->m_type = CFieldOutputEdit::kTypeValue;
        m_predictionEdit.m_changeLevel = kChangeNone;
    }

    // Writes one progress table: a summary row with index -1 holding best, total and seconds, then
    // one row per point with two falling curves. A failed ASSERT leaves just this helper, so SetUp
    // still runs on to its end, but GoogleTest then skips the test body.
    void WriteProgress(const std::string& suffix, double best, double total, double seconds, int points)
    {
        // The table object creates the table and is closed before the recordset opens the same
        // table by field and suffix.
        CUDBFieldProgressTable table(&m_db, m_prediction, suffix);
        ASSERT_TRUE(table.OpenOrCreate(true, 0));
        table.Close();
        CUDBFieldProgressSet set(&m_db, m_prediction, suffix);
        set.Open();
        auto add = [&](int index, double v1, double v2, double v3) {
            set.AddNew();
            set.m_index = index;
            set.m_value1 = v1;
            set.m_value2 = v2;
            set.m_value3 = v3;
            set.Update();
        };
        add(-1, best, total, seconds);
        // Epochs count from 1, generations from 0. With 100 points "_L" gets indexes 1 to 99, and
        // with 11 points "_T" gets 0 to 10.
        for (int i = suffix == "_L" ? 1 : 0; i < points; ++i)
            add(i, 1.0 / (1 + i), 1.2 / (1 + i), 0.0);
        set.Close();
        ASSERT_TRUE(m_db.TableExists(CUDBFieldProgressTable::TableName(m_prediction, suffix)));
        // The count includes the summary row. "_L" has 99 points + 1 = 100 rows, equal to points;
        // "_T" has 11 + 1 = 12, one more than points.
        ASSERT_EQ(Count("SELECT COUNT(*) FROM [" + CUDBFieldProgressTable::TableName(m_prediction, suffix) + "]"),
                  points + (suffix == "_L" ? 0 : 1));
    }

    // Keeps the sheet's page order, so comparing the result checks the order of the tabs as well
    // as their presence.
    static std::vector<std::string> Titles(const CPreAnalysisTabSheet& sheet)
    {
        std::vector<std::string> titles;
        for (int i = 0; i < sheet.PageCount(); ++i)
            titles.push_back(sheet.Page(i)->Title().toStdString());
        return titles;
    }

    long m_prediction = 0;
    std::array<CUDBFieldAnalysisData, 3> m_records;
    CFieldEdit m_predictionEdit;
};

TEST_F(PredictionAnalysisSheet, ValuePredictionShowsItsStoredAnalysis)
{
    dialogs::CFieldPredictionAnalysisPage page(Context());
    testsupport::HoldGridModelsToContract(page);
    page.resize(820, 560);
    page.Attach(nullptr, &m_predictionEdit, false);
    EXPECT_EQ(page.Title(), "Training Analysis");
    CPreAnalysisTabSheet& tabs = page.TabSheet();
    // The tabs are already in place after Attach, before the page is activated. The output type
    // decides which of them appear.
    EXPECT_EQ(Titles(tabs), (std::vector<std::string>{"Overview", "Learning Curve", "Normalized Error", "Correlation",
                                                      "Directional Accuracy", "Training Optimization"}));
    page.OnSetActive();

    auto& overview = tabs.OverviewPage().Grid();
    const CUDBFieldAnalysisData& testing = m_records[2];
    EXPECT_EQ(overview.CellText(1, 2).toStdString(), "Testing Summary");
    // Expected texts go through FormatNumber with a format code, so these checks compare the
    // stored figure and its format together. Column 4 shows index 0 of subset 2: error 0.82,
    // correlation 0.26, direction 0.6.
    EXPECT_EQ(overview.CellText(2, 4).toStdString(), FormatNumber(testing.m_error[0], 0xC36));
    EXPECT_EQ(overview.CellText(3, 4).toStdString(), FormatNumber(testing.m_correlation[0], 0xC36));
    EXPECT_EQ(overview.CellText(4, 4).toStdString(), FormatNumber(testing.m_correctDirection[0], 0xCB2));
    EXPECT_EQ(overview.CellText(7, 4).toStdString(), "100");
    EXPECT_EQ(overview.CellText(7, 5).toStdString(), FormatNumber(0.55, 0xB2));
    EXPECT_EQ(overview.CellText(1, 5).toStdString(), "Change");
    EXPECT_FALSE(tabs.OverviewPage().TextControl()->toPlainText().isEmpty());

    ASSERT_TRUE(tabs.SetActivePage(&tabs.LearningPage()));
    auto& learning = tabs.LearningPage();
    EXPECT_EQ(learning.TotalText(), "100");
    EXPECT_EQ(learning.BestText(), "40");
    EXPECT_EQ(learning.TimeText(), "1 day 01:01:01") << "elapsed times keep whole days";
    // Indexes 1 to 99 make 99 points; the summary row at -1 must not be plotted. The first value
    // is 1 / (1 + 1) = 0.5.
    EXPECT_EQ(learning.Chart().StoredPointCount(0), 99);
    dialogs::WithChartDisplay(learning.Chart(), [](CDialogChartDisplay& display) {
        EXPECT_EQ(display.PointValue(0, 0), 1.0 / 2) << "epoch 1 is the first point";
        // The ASSERT guards the index on the next line. Inside a lambda it returns from the lambda
        // only, and the test goes on after WithChartDisplay.
        ASSERT_GE(display.Groups().size(), 2u);
        EXPECT_EQ(display.Groups()[1].name, "Cross Validation Set");
    });
    // The sentence follows from the summary row: the best epoch, 40, lies before the middle of
    // 100, so the last half brought no improvement.
    EXPECT_EQ(learning.TextControl()->toPlainText().toStdString(),
              "The best training weights were found in epoch #40. No improvements were found during the last half "
              "of the training.");

    auto& genetic = tabs.GeneticPage(0);
    ASSERT_TRUE(tabs.SetActivePage(&genetic));
    EXPECT_EQ(genetic.TotalText(), "10");
    dialogs::WithChartDisplay(genetic.Chart(), [](CDialogChartDisplay& display) {
        EXPECT_EQ(display.PointLabel(0, 0), "Initial");
        EXPECT_EQ(display.PointLabel(0, 1), "1");
        // The display's minimum lies below the curve: the smallest stored first value is 1 / 11,
        // about 0.09.
        EXPECT_EQ(display.MinimumValue(), -0.1);
    });
    EXPECT_EQ(genetic.TextControl()->toPlainText().toStdString(),
              // The stored default training genetics check cross validation and ask for more
              // generations than the ten run.
              "The best improvement on the learning cross validation was found in generation #9. It stopped "
              "before testing very many generations. More generations may be required to find a good result.");

    for (int kind = 0; kind < 3; ++kind) {
        auto& grid = tabs.GridPage(kind);
        ASSERT_TRUE(tabs.SetActivePage(&grid));
        // Cell (2, 3) shows index 2 of subset 1: 0.812 for the error, 0.28 for the correlation and
        // 0.58 for the direction. The direction grid also has its own format code and 4 rows
        // instead of 9.
        const double figure = kind == 0   ? m_records[1].m_error[2]
                              : kind == 1 ? m_records[1].m_correlation[2]
                                          : m_records[1].m_correctDirection[2];
        EXPECT_EQ(grid.Grid().CellText(2, 3).toStdString(), FormatNumber(figure, kind == 2 ? 0xCB2 : 0xC36));
        EXPECT_EQ(grid.Grid().Cells().rowCount(), kind == 2 ? 4 : 9);
    }

    // The pictures are saved for looking at and are not compared; the test checks only that saving
    // works. Showing the page and processing events lets layout and pending updates finish before
    // each grab.
    const auto folder = testsupport::BuildDir() / "test-artifacts";
    std::filesystem::create_directories(folder);
    tabs.SetActivePage(&tabs.OverviewPage());
    page.show();
    QApplication::processEvents();
    EXPECT_TRUE(page.grab().save(QString::fromStdString((folder / "prediction-analysis-overview.png").string())));
    tabs.SetActivePage(&tabs.LearningPage());
    QApplication::processEvents();
    EXPECT_TRUE(page.grab().save(QString::fromStdString((folder / "prediction-analysis-learning.png").string())));
}

TEST_F(PredictionAnalysisSheet, SignalPredictionShowsErrorAnalysisAndMatrix)
{
    // The type must be set before Attach, which picks the pages by it. A later change of type has
    // no effect on the tabs asserted here until Attach is called again.
    m_predictionEdit.GetCurrentOutput()->m_type = CFieldOutputEdit::kTypeSignal;
    dialogs::CFieldPredictionAnalysisPage page(Context());
    testsupport::HoldGridModelsToContract(page);
    page.resize(900, 560);
    page.Attach(nullptr, &m_predictionEdit, false);
    CPreAnalysisTabSheet& tabs = page.TabSheet();
    EXPECT_EQ(Titles(tabs), (std::vector<std::string>{"Overview", "Learning Curve", "Error Analysis",
                                                      "Prediction Matrix", "Training Optimization"}));
    page.OnSetActive();
    EXPECT_EQ(tabs.OverviewPage().Grid().CellText(4, 2).toStdString(), "Accuracy (Non-Hold)");

    ASSERT_TRUE(tabs.SetActivePage(&tabs.ErrorAnalysisPage()));
    EXPECT_EQ(tabs.ErrorAnalysisPage().Grid().CellText(8, 3).toStdString(),
              FormatNumber(m_records[2].GetCorrectDirectionRatio(false, true), 0xCB2));

    ASSERT_TRUE(tabs.SetActivePage(&tabs.MatrixPage()));
    auto& matrix = tabs.MatrixPage().Grid();
    const CUDBFieldAnalysisData& cv = m_records[1];
    // The matrix cells start at row 3 and column 7, so {1, 3} is read from cell (4, 10) and {4, 4}
    // from (7, 11). The off-diagonal pair would reveal swapped desired and predicted classes if
    // their counts differ.
    for (auto [desired, predicted] : {std::pair{0, 0}, {1, 3}, {4, 4}}) {
        EXPECT_EQ(matrix.CellText(3 + desired, 7 + predicted).toStdString(),
                  FormatNumber(cv.GetConfusionCount(desired, predicted, true), 0x10B0));
    }
    EXPECT_EQ(matrix.CellText(9, 12).toStdString(),
              FormatNumber(m_records[2].GetCorrectDirectionRatio(false, true), 0x10B2));
    // Static, so it needs no attached field. Classes 0 and 4, the two ends, give a reddish tint,
    // while a pair with the middle class 2 stays neutral grey.
    EXPECT_EQ(dialogs::CPreAnalysisSignalMatrixPage::ClassBackground(0, 4), QColor(191, 159, 159));
    EXPECT_EQ(dialogs::CPreAnalysisSignalMatrixPage::ClassBackground(2, 1), QColor(191, 191, 191));

    // Back to a value output: the three grids take the signal pages' place.
    m_predictionEdit.GetCurrentOutput()->m_type = CFieldOutputEdit::kTypeValue;
    // Attaching again reuses the sheet: the shared pages keep their places and the three grids are
    // appended. The order therefore differs from a first Attach with a value output, where
    // Training Optimization comes last.
    page.Attach(nullptr, &m_predictionEdit, false);
    EXPECT_EQ(Titles(tabs), (std::vector<std::string>{"Overview", "Learning Curve", "Training Optimization",
                                                      "Normalized Error", "Correlation", "Directional Accuracy"}));

    const auto folder = testsupport::BuildDir() / "test-artifacts";
    std::filesystem::create_directories(folder);
    m_predictionEdit.GetCurrentOutput()->m_type = CFieldOutputEdit::kTypeSignal;
    page.Attach(nullptr, &m_predictionEdit, false);
    page.OnSetActive();
    tabs.SetActivePage(&tabs.MatrixPage());
    page.show();
    QApplication::processEvents();
    EXPECT_TRUE(page.grab().save(QString::fromStdString((folder / "prediction-analysis-matrix.png").string())));
}

TEST_F(PredictionAnalysisSheet, AFieldThatIsNoPredictionKeepsOnlyItsOptimisations)
{
    dialogs::CFieldPredictionAnalysisPage page(Context());
    testsupport::HoldGridModelsToContract(page);
    // m_edit is the fixture's own signal field. The progress tables written in SetUp belong to
    // m_prediction, so this field has no optimisation to show and the sheet stays empty.
    page.Attach(nullptr, &m_edit, false);
    EXPECT_EQ(page.Title(), "Optimization");
    EXPECT_EQ(page.TabSheet().PageCount(), 0);
}

TEST(ElapsedTime, KeepsWholeDays)
{
    // Fractions of a second are cut, not rounded (59.9 gives 59). The day part is left out at zero
    // and takes the plural from two: 172805 seconds are 2 days and 5 seconds.
    const std::pair<double, const char*> cases[] = {{0, "00:00:00"},
                                                    {59.9, "00:00:59"},
                                                    {3661, "01:01:01"},
                                                    {90061, "1 day 01:01:01"},
                                                    {2 * 86400 + 5, "2 days 00:00:05"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(dialogs::FormatElapsedTime(seconds), text) << seconds;
}

} // namespace
