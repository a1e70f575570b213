// The portfolio's operations on a prediction field as the driver runs them, with the build's
// engine library of topology 0210: training with its rows and learning curve, the analysis of
// its outputs, the optimisation, the export of its samples, and the messages of failures.

#include "prediction/fields/PredictionFieldOperations.h"

#include "BuildDir.h"
#include "database/functiondb/MDBComponentsTable.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "database/portfolio/tables/UDBFieldAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldComponentsTable.h"
#include "database/portfolio/tables/UDBFieldDependencyTable.h"
#include "database/portfolio/tables/UDBFieldGeneticTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationRangeTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationTable.h"
#include "database/portfolio/tables/UDBFieldPostprocessingTable.h"
#include "database/portfolio/tables/UDBFieldProgressTable.h"
#include "database/portfolio/tables/UDBFieldTrainingTable.h"
#include "database/portfolio/tables/UDBTradingFieldsTable.h"
#include "database/portfolio/tables/UDBTradingFitnessTable.h"
#include "database/portfolio/tables/UDBTradingStylesTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "engine/FunctionTestFixture.h"
#include "engine/functions/CalculationFunction.h"
#include "engine/functions/FieldFunctionFactory.h"
#include "engine/functions/FunctionInput.h"
#include "engine/functions/FunctionOutput.h"
#include "engine/processing/FieldProcessing.h"
#include "foundation/numeric/MissingValue.h"
#include "prediction/PredictionFunction.h"
#include "prediction/PredictionServices.h"
#include "prediction/PredictionTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <tuple>

namespace {

using foundation::kMissingValue;

// Given to AddPrediction as the processing of the desired value, this makes the field's thresholds
// something to search for.
constexpr std::int32_t kSearchedThresholds =
    CPredictionFunction::kPostprocessThresholds | CPredictionFunction::kPostprocessSearched;

// Application services that write down what the operations report about their tasks, and that can
// ask for a stop by handle or by kind of task. The operations run unchanged; a test steers them
// through the public members and reads the lists afterwards.
class Services : public functest::LockServices {
public:
    std::string GetTopologyDirectory() const override { return m_topologies; }
    foundation::TaskHandle AddFieldTask(foundation::TaskHandle, int kind, long long, int steps) override
    {
        m_tasks.emplace_back(kind, steps);
        // A handle is the 1-based position in m_tasks: the first task is 1, and the latest task's
        // handle equals m_tasks.size(). Tests rely on this to name the last task. With m_noTasks
        // the request is still recorded, but the caller gets 0.
        return m_noTasks ? 0 : static_cast<foundation::TaskHandle>(m_tasks.size());
    }
    bool m_noTasks = false; // headless: no task is ever made
    void CompleteTask(foundation::TaskHandle task, bool failed) override { m_completed.emplace_back(task, failed); }
    void SetTaskProgressTarget(foundation::TaskHandle task, int count) override { m_targets.emplace_back(task, count); }
    void SetTaskProgressPercent(foundation::TaskHandle task, int percent) override
    {
        m_percents.emplace_back(task, percent);
    }
    std::vector<std::pair<foundation::TaskHandle, int>> m_targets;
    std::vector<std::pair<foundation::TaskHandle, int>> m_percents;
    bool IsTaskStopRequested(foundation::TaskHandle task) const override
    {
        // Looks the kind up through the handle, so a stop by kind takes effect only once a task of
        // that kind exists. The range check keeps other handles, such as the worker's 99 in a run
        // with a few tasks, from indexing past the list.
        const bool ofKind = task >= 1 && task <= static_cast<foundation::TaskHandle>(m_tasks.size()) &&
                            m_tasks[static_cast<std::size_t>(task - 1)].first == m_stoppedKind;
        return task == m_stopped || ofKind;
    }
    int m_stoppedKind = -1;
    foundation::TaskHandle AddTask(foundation::TaskHandle, int kind, const std::string& name, int steps) override
    {
        // Named tasks all share one handle, so tests count their completions instead of telling
        // them apart by handle. The parent is not recorded.
        m_named.emplace_back(kind, name, steps);
        return kNamedTask;
    }
    static constexpr foundation::TaskHandle kNamedTask = 77;
    std::vector<std::tuple<int, std::string, int>> m_named;
    foundation::TaskHandle m_stopped = -1;
    // Returns 0 at once and records nothing, so write locks do not appear in any expectation here.
    int LockSeriesForWrite(long long) override { return 0; }
    // A member rather than a constant, so that a test can point the operations at a folder without
    // libraries.
    std::string m_topologies = (testsupport::BuildDir() / "lib/orvanta/Topology").string() + "/";
    std::vector<std::pair<int, int>> m_tasks;
    std::vector<std::pair<foundation::TaskHandle, bool>> m_completed;
};

using predtest::SeedDatabase;

// The portfolio, seed and services shared by the tests of the operations. The usual order is
// AddPrediction, then optional genetic settings and trading style, then Bind. AddPrediction sets
// m_field, and the later helpers work on that field, so each of them needs it done first.
class PredictionFieldOperations : public functest::FunctionTest {
protected:
    void SetUp() override
    {
        FunctionTest::SetUp();
        m_previousServices = foundation::InstallAppServices(&m_app);
        m_app.SetWorkDirectory(m_dir.string() + "/");
        // The operations write to training, analysis, genetic and trading tables, so these exist
        // before the first field is added.
        ASSERT_TRUE(predtest::CreateFieldTables(m_db));
        engine::SetFunctionDatabaseAccess({[this](const std::string&) -> CKDBDatabase* { return &m_seed; },
                                           [](const std::string&, CKDBDatabase*) {}});
        prediction::InstallPredictionServices();
        // The series gets a Prediction column from the start, since tests fill that column
        // directly or read recalled values from it.
        m_series = AddSeries({"Close", "Prediction"});
        for (int i = 0; i < kBars; ++i)
            m_closes.push_back(100.0 + 10.0 * std::sin(i * 0.3) + i * 0.5);
        m_close = AddField(m_series, "Close", {.origin = 0x1, .type = 30});
        AddCloses(m_series, m_closes);
    }
    void TearDown() override
    {
        // The function and its lists are released first, while the services, the callbacks and the
        // databases they were made with are still in place.
        m_function.reset();
        m_inputs.clear();
        m_outputs.clear();
        prediction::RemovePredictionServices();
        // Taken out before m_seed is closed, so the callback cannot hand out a closed database.
        engine::SetFunctionDatabaseAccess({});
        foundation::InstallAppServices(m_previousServices);
        m_seed.Close();
        FunctionTest::TearDown();
    }

    // "Prediction": Close of this bar and the one before in, Close one bar later desired.
    long AddPrediction(int topology, short code, short type = 30, std::int32_t desiredProcessing = 0)
    {
        m_field = AddField(m_series, "Prediction", {.origin = 0x34, .type = type, .processingType = code});
        // One input row with two samples becomes two network inputs. At bar 10 they are the closes
        // of bars 10 and 9, so bar 0 has no complete input.
        AddInput(m_field, 1, m_close, {.samples = 2});
        // The order of -1 sets the desired value apart from the inputs. Its processing size of 1
        // is the distance to the target, the same 1 that the analysis rows show as their offset.
        AddInput(m_field, -1, m_close, {.processing = desiredProcessing, .processingSize = 1});
        CUDBFieldTrainingSet training(&m_db);
        training.Open();
        training.AddNew();
        training.m_fieldID = static_cast<std::int32_t>(m_field);
        training.m_topology = static_cast<short>(topology);
        // Twelve epochs in two passes: a training started anew announces 12 * 2 = 24 steps for its
        // sub-task.
        training.m_epochs = kEpochs;
        training.m_passes = kPasses;
        training.m_seedTraining = 7;
        // A time-lagged network learns from exemplars of several bars.
        training.m_weightUpdateSamples = topology == kTimeLagged ? kBarsPerExemplar : 0;
        training.Update();
        // The seed's components of the topology with a small hidden layer.
        predtest::StoreSeedComponents(m_db, m_seed, m_field, topology, kHiddenElements, kMemoryTaps);
        return m_field;
    }

    // The function and its lists, as the driver creates and binds them.
    CPredictionFunction& Bind()
    {
        CUDBFieldsSet row(&m_db);
        row.SetFilterId(CUDBFieldsTable::kFieldID, m_field);
        row.Open();
        m_function = engine::CreateFieldFunction(m_db, row, false);
        // EXPECT instead of ASSERT, because an ASSERT macro returns void and cannot be used in a
        // method that returns a reference.
        EXPECT_TRUE(m_function && m_function->IsPrediction());
        // Stands for the task the driver gives its worker. The operations put sub-tasks in its
        // place while they run, and tests check that this one is back afterwards.
        m_function->SetTask(kWorkerTask);
        // Inputs before outputs: binding the outputs takes the bound input list as an argument.
        engine::BindFunctionInputs(m_db, row, m_function.get(), m_inputs);
        engine::BindFunctionOutputs(m_db, row, m_function.get(), m_inputs, m_outputs);
        // The cast rests on IsPrediction above. The object stays owned by m_function, so the
        // reference ends with the next Bind or reset; a test that binds twice must not use the
        // first one again.
        return static_cast<CPredictionFunction&>(*m_function);
    }

    // The field trades with a style of its own (long only, scored by profit) or the given market.
    void AddTradingStyle(short marketType = 0)
    {
        CUDBTradingStyleData style;
        style.m_name = "Prediction Style";
        style.m_fitnessFlags = 0;
        style.m_commissionMinimum = 0.0;
        style.m_flags = kTradeLong;
        // A market type of 0 leaves the style's own default. Otherwise both market members are
        // set, so that the stored one agrees with the one in use.
        if (marketType != 0)
            style.m_marketType = style.m_storedMarketType = marketType;
        // An ASSERT in a helper leaves the helper only; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(m_db.SaveTradingStyle(style, true));
        ASSERT_TRUE(m_db.SetFieldTradingStyle(m_field, 0, style, false, true));
    }
    void AddGeneticSettings(short type, std::uint32_t flags, std::int32_t seed = 11)
    {
        predtest::AddGeneticSettings(m_db, m_field, type, flags, seed);
    }
    std::array<double, 4> StoredPostprocessing()
    {
        CUDBFieldPostprocessingSet row(&m_db);
        row.SetFilterId("[Field ID]", m_field);
        row.Open(kDaoReadOnly);
        // Zeros are returned when the field has no row. Four zeros therefore read as nothing
        // stored, which is how a test tells whether a search has saved its thresholds.
        std::array<double, 4> values{};
        if (!row.IsEOF())
            for (int v = 0; v < 4; ++v)
                values[static_cast<std::size_t>(v)] = row.m_values[v];
        return values;
    }

    short ProcessingCode()
    {
        // Reads the code from the database on each call, so a test sees what an operation stored
        // and not what a bound function may still hold.
        CUDBFieldsSet row(&m_db);
        row.SetFilterId(CUDBFieldsTable::kFieldID, m_field);
        row.Open();
        return row.m_processingType;
    }

    int CountMessages(const std::string& text, int type)
    {
        int n = 0;
        // Counts exact matches of both text and type, so a message of the right wording but
        // another severity does not count.
        for (const auto& m : m_app.Messages())
            n += (m.text == text && m.type == type) ? 1 : 0;
        return n;
    }

    static constexpr int kBars = 40;
    static constexpr int kEpochs = 12;
    static constexpr int kPasses = 2;
    static constexpr int kHiddenElements = 4;
    static constexpr int kTimeLagged = 0x3203;
    // Used for the time-lagged topology alone; for any other AddPrediction stores 0.
    static constexpr short kBarsPerExemplar = 5;
    static constexpr int kMemoryTaps = 4;
    // Chosen apart from the named tasks' 77 and from field tasks, which count up from 1, so a
    // report on the worker's own task can be told from one on a sub-task.
    static constexpr foundation::TaskHandle kWorkerTask = 99;
    Services m_app;
    foundation::AppServices* m_previousServices = nullptr;
    SeedDatabase m_seed;
    long m_series = 0;
    long m_close = 0;
    long m_field = 0;
    std::vector<double> m_closes;
    std::unique_ptr<CFunction> m_function;
    CFunctionInputPtrList m_inputs;
    CFunctionOutputPtrList m_outputs;
};

// Training anew, its pre-analysis, and the analysis of a perfect prediction written into the
// output's column: error 0, correlation 1 and every direction right.
TEST_F(PredictionFieldOperations, TrainingLeavesRangesAnalysisRowsAndACurveThatTheAnalysisFills)
{
    AddPrediction(0x0210, kProcessTrain);
    CPredictionFunction& function = Bind();
    // The last argument, false, trains anew; the test of continuing passes true. The result 0
    // means success, and other results leave the processing code pending.
    ASSERT_EQ(prediction::TrainPredictionField(m_db, &function, m_inputs, m_outputs, false), 0) << MessageTexts();
    EXPECT_EQ(ProcessingCode(), kProcessRecalculate) << "training done, the recalculation follows";
    EXPECT_TRUE(std::filesystem::exists(function.GetWeightFilePath()));
    // Checked before back() is called, which is undefined on an empty vector.
    ASSERT_FALSE(m_app.m_tasks.empty());
    EXPECT_EQ(m_app.m_tasks.back(), std::make_pair(32, kEpochs * kPasses)) << "the training's sub-task";
    // The whole list is compared: exactly one percentage is reported, on the task added last,
    // whose handle equals the number of tasks.
    EXPECT_EQ(m_app.m_percents, (std::vector<std::pair<foundation::TaskHandle, int>>{
                                    {static_cast<foundation::TaskHandle>(m_app.m_tasks.size()), 100}}))
        << "a finished training shows 100 %";
    EXPECT_EQ(function.GetTask(), kWorkerTask) << "the worker's task back";

    // Has to come between training and analysis: it writes the rows that AnalyzePredictionField
    // fills in, and the learning curve read below.
    prediction::PreAnalyzePredictionField(m_db, &function, m_outputs, true);
    const auto& samples = function.GetSamples(0);
    CUDBFieldAnalysisSet rows(&m_db);
    rows.SetFilterId(CUDBFieldAnalysisSet::kFieldId, m_field);
    rows.SetSortOrder(CUDBFieldAnalysisSet::kSubset);
    rows.Open();
    int count = 0;
    // The counter doubles as the expected subset, which works because the rows are sorted by
    // subset: 0, 1 and 2, one row each.
    for (; !rows.IsEOF(); rows.MoveNext(), ++count) {
        EXPECT_EQ(rows.m_subset, count);
        EXPECT_EQ(rows.m_desiredFieldId, m_close);
        EXPECT_EQ(rows.m_offset, 1);
        EXPECT_EQ(rows.m_passesCompleted, kPasses);
    }
    rows.Close();
    EXPECT_EQ(count, 3);
    CUDBFieldProgressSet curve(&m_db, m_field, CUDBFieldProgressTable::kLearningSuffix);
    // Sorting by index puts the summary row, index -1, ahead of the points of the curve. The loop
    // over the costs relies on that when it starts with MoveNext.
    curve.SetSortOrder(CUDBFieldProgressTable::kIndex);
    curve.Open();
    ASSERT_FALSE(curve.IsEOF());
    EXPECT_EQ(curve.m_index, -1);
    // In the summary row this column holds the number of epochs trained; in the rows after it, it
    // is the cross-validation cost.
    EXPECT_EQ(curve.m_value2, function.GetEpochsTrained());
    std::vector<double> costs;
    for (curve.MoveNext(); !curve.IsEOF(); curve.MoveNext()) {
        costs.push_back(curve.m_value1);
        EXPECT_EQ(curve.m_value2, kMissingValue) << "no cross validation";
    }
    EXPECT_EQ(costs, function.GetCostHistory());
    curve.Close();

    // A perfect prediction: each bar holds the next bar's Close.
    for (int t = 0; t + 1 < kBars; ++t)
        m_db.Execute("UPDATE " + kdb::Bracketed(CUDBSeriesTable::TableNameFor(m_series, 0)) +
                         " SET [Prediction] = ? WHERE [Date] = ?",
                     {foundation::DbValue(m_closes[static_cast<std::size_t>(t + 1)]), foundation::DbValue(Day(t))});
    // The training above leaves the analysis requested already: false then only says so.
    (void)m_db.SetFieldProcessingCode(m_field, kProcessAnalyzePrediction, true, foundation::DateTime::Null(),
                                      foundation::DateTime::Null(), 0, foundation::DateTime::Null());
    // The analysis compares the stored Prediction column with the target, so the values written
    // above are what it judges, not anything the network computed.
    ASSERT_EQ(prediction::AnalyzePredictionField(m_db, &function, m_outputs, false), 0) << MessageTexts();
    // The same record set opened again with a narrower filter. It was closed above, as the filter
    // takes effect on Open. Subset 0 is the training set.
    rows.SetFilterTwoIds(CUDBFieldAnalysisSet::kFieldId, m_field, CUDBFieldAnalysisSet::kSubset, 0);
    rows.Open();
    ASSERT_FALSE(rows.IsEOF());
    // The training period's first bar to its last: the bars whose next bar is in the period too.
    int expected = 0;
    // A bar counts when it and its target are both inside the period. If the period ran from bar 1
    // to bar 38, bars 1 to 37 would count, 37 in all: bar 38 has its target at bar 39, outside.
    for (int t = 0; t + 1 < kBars; ++t)
        expected += Day(t).Value() >= samples.firstDate.Value() && Day(t + 1).Value() <= samples.lastDate.Value();
    EXPECT_EQ(rows.m_samples[0], expected);
    // Exactly zero, since prediction and target are the same doubles. The correlation passes
    // through sums and a square root, so it gets a tolerance.
    EXPECT_EQ(rows.m_error[0], 0.0);
    EXPECT_NEAR(rows.m_correlation[0], 1.0, 1e-12);
    EXPECT_EQ(rows.m_correctDirection[0], 1.0);
    // Without enough bars the perfect figures above would prove little.
    EXPECT_GT(expected, 20);
    rows.Close();
    EXPECT_NE(ProcessingCode(), kProcessAnalyzePrediction) << "analysed: the code is cleared";
}

// The driver takes a field asking for training through recall to the analysis in one call; the
// analysis rows equal the figures computed here from the recalled column and the target. Both a
// static network (0210) and a time-lagged one (3203).
class DriverRun : public PredictionFieldOperations, public ::testing::WithParamInterface<int> {};

// The second value equals kTimeLagged, so AddPrediction gives that run exemplars of five bars.
INSTANTIATE_TEST_SUITE_P(Topologies, DriverRun, ::testing::Values(0x0210, 0x3203));

TEST_P(DriverRun, TheDriverTrainsRecallsAndAnalysesTheField)
{
    AddPrediction(GetParam(), kProcessTrain);
    std::int32_t wait = 0;
    // No Bind here: the driver creates the function and binds the lists itself, and goes through
    // the stages until no code is left.
    const int result = engine::ProcessField(m_db, static_cast<std::int32_t>(m_field), kWorkerTask, wait);
    ASSERT_EQ(result, 0) << MessageTexts();
    EXPECT_EQ(ProcessingCode(), 0) << "every stage done";
    for (const auto& m : m_app.Messages())
        EXPECT_NE(m.type, foundation::kMessageError) << m.text;

    // The recalled column and the target one bar later, over the training period's bars.
    const auto readRecalled = [&] {
        // Starts out as missing, so a bar the series has no row for stays missing and is skipped
        // below instead of counting as a zero.
        std::vector<double> values(kBars, kMissingValue);
        CUDBSeriesSet series(&m_db, m_series, 0, 0);
        series.m_stepping = true;
        const short column = series.SelectColumn("Prediction");
        EXPECT_EQ(series.OpenRange(0, Day(0), Day(kBars - 1), 0, 0), CUDBSeriesSet::kOpened);
        for (int t = 0; !series.IsEOF() && t < kBars; series.MoveNext(), ++t)
            values[static_cast<std::size_t>(t)] = series.GetValueAt(column + 1, true);
        series.Close();
        return values;
    };
    const std::vector<double> recalled = readRecalled();
    CUDBFieldAnalysisSet row(&m_db);
    row.SetFilterTwoIds(CUDBFieldAnalysisSet::kFieldId, m_field, CUDBFieldAnalysisSet::kSubset, 0);
    row.Open();
    ASSERT_FALSE(row.IsEOF());
    std::vector<double> p, d, b;
    for (int t = 0; t + 1 < kBars; ++t) {
        // The same rule as in the analysis: the bar not before the period, its target not after
        // it, and a recalled value present. p, d and b grow together, so one index means one bar
        // in each of them.
        if (Day(t).Value() < row.m_startDate.Value() || Day(t + 1).Value() > row.m_endDate.Value() ||
            recalled[static_cast<std::size_t>(t)] == kMissingValue)
            continue;
        p.push_back(recalled[static_cast<std::size_t>(t)]);
        d.push_back(m_closes[static_cast<std::size_t>(t + 1)]);
        b.push_back(m_closes[static_cast<std::size_t>(t)]);
    }
    // Also guards the divisions below against an empty sample.
    ASSERT_GT(p.size(), 20u) << "state " << row.m_stateFlags << " " << MessageTexts();
    // The expected error is the squared error of the network divided by that of a naive forecast
    // which takes the current close as the next one. With a current close of 103, a prediction of
    // 104 and a target of 105 it is 1 / 4 = 0.25; a value of 1 would mean no better than the naive
    // forecast.
    double errors = 0, baseErrors = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        errors += (p[i] - d[i]) * (p[i] - d[i]);
        baseErrors += (b[i] - d[i]) * (b[i] - d[i]);
    }
    EXPECT_EQ(row.m_samples[0], static_cast<std::int32_t>(p.size()));
    EXPECT_NEAR(row.m_error[0], errors / baseErrors, 1e-9);
    // Each term is divided by the count while adding, so mp and md are already the means when the
    // loop ends.
    double mp = 0, md = 0;
    for (std::size_t i = 0; i < p.size(); ++i)
        mp += p[i] / p.size(), md += d[i] / d.size();
    // Sums of products of the deviations from the means. Their quotient below is the Pearson
    // correlation; the count cancels out, so it is left out of all three.
    double spd = 0, spp = 0, sdd = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        spd += (p[i] - mp) * (d[i] - md);
        spp += (p[i] - mp) * (p[i] - mp);
        sdd += (d[i] - md) * (d[i] - md);
    }
    EXPECT_NEAR(row.m_correlation[0], spd / std::sqrt(spp * sdd), 1e-9);
    row.Close();

    // A later recall of the whole series by a new function object, with the column emptied and
    // the recall state forgotten first, gives the same values from the saved weights.
    m_db.Execute("UPDATE " + kdb::Bracketed(CUDBSeriesTable::TableNameFor(m_series, 0)) + " SET [Prediction] = NULL");
    // Must precede the new request. The check is that values are computed again from the weight
    // file, so neither the old column nor the old recall state may be left to lean on.
    ASSERT_TRUE(engine::ClearFieldFunctionState(m_db, static_cast<std::int32_t>(m_field), true));
    ASSERT_TRUE(m_db.SetFieldProcessingCode(m_field, kProcessRecalculate, true, foundation::DateTime::Null(),
                                            foundation::DateTime::Null(), 0, foundation::DateTime::Null()));
    ASSERT_EQ(engine::ProcessField(m_db, static_cast<std::int32_t>(m_field), kWorkerTask, wait), 0) << MessageTexts();
    const std::vector<double> again = readRecalled();
    // Compares each bar of the series, not just the training period used for the figures above.
    for (int t = 0; t < kBars; ++t)
        EXPECT_NEAR(again[static_cast<std::size_t>(t)], recalled[static_cast<std::size_t>(t)], 1e-12) << "bar " << t;
}

// Continuing an interrupted training counts only the epochs left and keeps the earlier analysis
// and learning curve; reuse drops them and hands the field on.
TEST_F(PredictionFieldOperations, ContinuingAndReusingATraining)
{
    AddPrediction(0x0210, kProcessTrainVariant);
    CPredictionFunction& first = Bind();
    // A complete training and its pre-analysis come first, so that there are rows and a curve for
    // the continued run to keep.
    ASSERT_EQ(prediction::TrainPredictionField(m_db, &first, m_inputs, m_outputs, false), 0) << MessageTexts();
    prediction::PreAnalyzePredictionField(m_db, &first, m_outputs, true);
    constexpr int kTrainedBefore = 5;
    {
        // Makes the finished training look interrupted: the summary row of the learning curve says
        // how many epochs were done, and it is set back to 5. The block closes the record set
        // before the next training reads the table.
        CUDBFieldProgressSet summary(&m_db, m_field, CUDBFieldProgressTable::kLearningSuffix);
        summary.SetFilterId(CUDBFieldProgressTable::kIndex, -1);
        summary.Open();
        ASSERT_FALSE(summary.IsEOF());
        summary.Edit();
        summary.m_value2 = kTrainedBefore;
        summary.Update();
    }
    m_function.reset();
    m_inputs.clear();
    m_outputs.clear();
    // Asked for again, because the first training moved the field on to its next stage.
    ASSERT_TRUE(m_db.SetFieldProcessingCode(m_field, kProcessTrainVariant, true, foundation::DateTime::Null(),
                                            foundation::DateTime::Null(), 0, foundation::DateTime::Null()));
    CPredictionFunction& second = Bind();
    // Emptied so that the last entry below can only come from the second training.
    m_app.m_tasks.clear();
    ASSERT_EQ(prediction::TrainPredictionField(m_db, &second, m_inputs, m_outputs, true), 0) << MessageTexts();
    ASSERT_FALSE(m_app.m_tasks.empty());
    // 12 - 5 = 7 steps. The passes do not multiply here, unlike the 24 steps of a training started
    // anew.
    EXPECT_EQ(m_app.m_tasks.back(), std::make_pair(32, kEpochs - kTrainedBefore));
    EXPECT_NE(ProcessingCode(), kProcessTrainVariant);
    CUDBFieldAnalysisSet rows(&m_db);
    rows.SetFilterId(CUDBFieldAnalysisSet::kFieldId, m_field);
    rows.Open();
    EXPECT_FALSE(rows.IsEOF()) << "continuing keeps the analysis rows";
    rows.Close();
    EXPECT_TRUE(m_db.TableExists(CUDBFieldProgressTable::TableName(m_field, CUDBFieldProgressTable::kLearningSuffix)));

    m_function.reset();
    m_inputs.clear();
    m_outputs.clear();
    ASSERT_TRUE(m_db.SetFieldProcessingCode(m_field, kProcessReuseTraining, true, foundation::DateTime::Null(),
                                            foundation::DateTime::Null(), 0, foundation::DateTime::Null()));
    CPredictionFunction& reused = Bind();
    ASSERT_EQ(prediction::ReuseFieldTraining(m_db, &reused, m_inputs, m_outputs), 0) << MessageTexts();
    EXPECT_NE(ProcessingCode(), kProcessReuseTraining);
    // Runs the same filter again after the reuse, so it shows the table as it is now.
    rows.Open();
    EXPECT_TRUE(rows.IsEOF()) << "reuse starts the analysis afresh";
    EXPECT_FALSE(m_db.TableExists(CUDBFieldProgressTable::TableName(m_field, CUDBFieldProgressTable::kLearningSuffix)));
}

// Samples lost to missing values are reported with their share of the samples offered.
TEST_F(PredictionFieldOperations, PreAnalysisReportsTheShareOfRemovedSamples)
{
    AddPrediction(0x0210, kProcessTrain);
    CPredictionFunction& function = Bind();
    // These four calls do by hand what training does before it gathers samples, in the order the
    // function needs: lists, settings, split, then a store of the right size. The network itself
    // is never trained.
    function.Initialize(m_inputs, m_outputs, false);
    ASSERT_TRUE(function.LoadNetworkSettings(false));
    function.SetTrainingSplit(0, 0, 0);
    constexpr int kSamples = 100;
    ASSERT_TRUE(function.AllocateSampleStore(kSamples, false));
    for (int bar = 0; bar < kSamples; ++bar) {
        CNumericVector inputs(static_cast<int>(m_inputs.size()));
        // Bars 4, 13, 22 and so on to 94 lack their inputs: 11 of 100, so about 11 % of the
        // samples are lost. The targets are present for every bar.
        for (int i = 0; i < inputs.Size(); ++i)
            inputs[i] = bar % 9 == 4 ? kMissingValue : 50.0 + bar;
        CNumericVector desired(1);
        desired[0] = 51.0 + bar;
        function.AddTrainingSample(inputs, desired, false, Day(bar), false);
    }
    // The counters of set 0. The share is worked out from them rather than from the 11 bars above,
    // so the expected text also holds if samples are refused for some further reason.
    const auto& counters = function.GetSamples(0).counters;
    int offered = 0;
    // Accepted and refused samples together make up the samples offered.
    for (int i = 0; i < 6; ++i)
        offered += counters[static_cast<std::size_t>(i)];
    const double removed = 1.0 - static_cast<double>(counters[CPredictionFunction::kSamplesAccepted]) / offered;
    // Confirms that the set-up really loses a noticeable share before the message is looked for.
    ASSERT_GE(removed, 0.1);
    prediction::PreAnalyzePredictionField(m_db, &function, m_outputs, true);
    // Adding 0.5 before floor rounds to the nearest whole percent: 0.114 gives 11.4, then 11.9,
    // then 11.
    const std::string expected = std::to_string(static_cast<int>(std::floor(removed * 100.0 + 0.5))) +
                                 "% of the training set was removed due to null values or other conditions.";
    EXPECT_EQ(CountMessages(expected, foundation::kMessageWarning), 1) << MessageTexts();
    m_app.ClearMessages();
    prediction::PreAnalyzePredictionField(m_db, &function, m_outputs, false);
    EXPECT_TRUE(m_app.Messages().empty()) << "after a reuse nothing is reported";
}

// A signal prediction whose optimisation also searches its trading signal, traded as FOREX without
// data-trading settings: 18, told as such, and no optimisation sub-task.
TEST_F(PredictionFieldOperations, SignalOptimisationWithoutDataTradingSettings)
{
    AddPrediction(0x0210, kProcessOptimize, 40);
    // The second flag draws the trading signal into the optimisation, and with it the need for
    // market settings.
    AddGeneticSettings(10, CPredictionFunction::kOptimizeElements | CPredictionFunction::kOptimizePostprocessing);
    AddTradingStyle(kMarketForexSpot);
    CPredictionFunction& function = Bind();
    EXPECT_EQ(prediction::OptimizeField(m_db, &function, m_inputs, m_outputs), 18);
    EXPECT_EQ(CountMessages("The data trading settings have not been set for this data.", 0), 1) << MessageTexts();
    // The failure has to come before the search is set up; a sub-task of kind 19 would mean it had
    // already begun.
    for (const auto& task : m_app.m_tasks)
        EXPECT_NE(task.first, 19) << "no optimisation sub-task";
    // The code stays, so the field still asks for its optimisation once the settings are there.
    EXPECT_EQ(ProcessingCode(), kProcessOptimize);
}

// The trading signal searched with the network: every candidate searches its thresholds over the
// trading values of the series; the best candidate's thresholds are the field's, with the signal
// search's progress table beside the network's.
TEST_F(PredictionFieldOperations, SignalOptimisationKeepsTheBestCandidatesThresholds)
{
    AddPrediction(0x0210, kProcessOptimize, 40, kSearchedThresholds);
    // Two settings rows for one field: type 10 steers the search over networks, type 20, added
    // next, the search for thresholds that runs within each candidate.
    AddGeneticSettings(10, CPredictionFunction::kOptimizeElements | CPredictionFunction::kOptimizePostprocessing |
                               std::uint32_t{kGeneticTraining});
    AddGeneticSettings(20, kGeneticConstants | kGeneticTraining);
    AddTradingStyle();
    CPredictionFunction& function = Bind();
    ASSERT_EQ(prediction::OptimizeField(m_db, &function, m_inputs, m_outputs), 0) << MessageTexts();
    ASSERT_FALSE(m_app.m_tasks.empty());
    EXPECT_EQ(m_app.m_tasks.back().first, 19) << "the signal optimisation's sub-task";
    EXPECT_EQ(ProcessingCode(), kProcessRecalculate);
    const auto& best = function.GetBestOfAllGenerations();
    // Four genes, one for each stored value; the loop below indexes the genome on the strength of
    // this check.
    ASSERT_EQ(best.postprocessingGenome.size(), 4u);
    const std::array<double, 4> stored = StoredPostprocessing();
    for (std::size_t j = 0; j < 4; ++j)
        EXPECT_EQ(stored[j], static_cast<double>(best.postprocessingGenome[j])) << "threshold " << j;
    // Two progress tables exist after the run, told apart by suffix, so neither search overwrites
    // the other's rows.
    EXPECT_TRUE(m_db.TableExists(CUDBFieldProgressTable::TableName(m_field, CUDBFieldProgressTable::kSignalSuffix)));
    EXPECT_TRUE(m_db.TableExists(CUDBFieldProgressTable::TableName(m_field, CUDBFieldProgressTable::kTestingSuffix)));
}

// A stop asked for before the search starts: no sub-task, the partial weights go, result 9.
TEST_F(PredictionFieldOperations, AStoppedOptimisationLeavesNoWeights)
{
    AddPrediction(0x0210, kProcessOptimize);
    CPredictionFunction& function = Bind();
    {
        // The inner block closes the stream, so the file is complete on disk before the
        // optimisation starts.
        std::ofstream partial(function.GetWeightFilePath());
        partial << "partial";
    }
    // The stop is set on the worker's own handle, which exists from the start, so it is already in
    // force when the optimisation first asks.
    m_app.m_stopped = kWorkerTask;
    EXPECT_EQ(prediction::OptimizeField(m_db, &function, m_inputs, m_outputs), 9);
    EXPECT_FALSE(std::filesystem::exists(function.GetWeightFilePath()));
    for (const auto& task : m_app.m_tasks)
        EXPECT_NE(task.first, 17) << "no optimisation sub-task";
    EXPECT_EQ(ProcessingCode(), kProcessOptimize) << "left for a later pass";
}

// A training stopped by the user leaves the weights the field had before; without earlier weights
// it leaves none.
TEST_F(PredictionFieldOperations, AStoppedTrainingKeepsThePreviousWeights)
{
    AddPrediction(0x0210, kProcessTrain);
    CPredictionFunction& function = Bind();
    const std::string path = function.GetWeightFilePath();
    {
        std::ofstream old(path);
        old << "earlier weights";
    }
    // Stops by kind, so the worker's task goes on and the stop is seen only after the training has
    // made its sub-task. That is the case in which earlier weights have to be brought back.
    m_app.m_stoppedKind = 32;
    EXPECT_EQ(prediction::TrainPredictionField(m_db, &function, m_inputs, m_outputs, false), 9);
    std::ifstream kept(path);
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "earlier weights");
    // No copy under this name may remain beside the restored file.
    EXPECT_FALSE(std::filesystem::exists(path + ".previous"));
    EXPECT_EQ(ProcessingCode(), kProcessTrain) << "the training is asked for again";

    // The second half repeats the stop without a weight file. m_stoppedKind is still set, so the
    // new function is stopped at the same point.
    std::filesystem::remove(path);
    m_function.reset();
    m_inputs.clear();
    m_outputs.clear();
    CPredictionFunction& again = Bind();
    EXPECT_EQ(prediction::TrainPredictionField(m_db, &again, m_inputs, m_outputs, false), 9);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A library that cannot be loaded ends differently from a stop by the user: the result is 2
// instead of 9, and the earlier weight file is removed instead of restored. In both cases the code
// stays, so the training is tried again later.
TEST_F(PredictionFieldOperations, AMissingLibraryFailsAfterItsTriesAndTheWeightsGo)
{
    AddPrediction(0x0210, kProcessTrain);
    // Names a folder that is never created, so no engine library can be found there.
    m_app.m_topologies = m_dir.string() + "/no-topologies/";
    CPredictionFunction& function = Bind();
    {
        std::ofstream old(function.GetWeightFilePath());
        old << "old";
    }
    EXPECT_EQ(prediction::TrainPredictionField(m_db, &function, m_inputs, m_outputs, false), 2);
    bool reported = false;
    for (const auto& m : m_app.Messages())
        reported = reported || (m.text.rfind("Neural network failed to initialize. (rc=", 0) == 0 && m.type == 0);
    EXPECT_TRUE(reported) << MessageTexts();
    EXPECT_FALSE(std::filesystem::exists(function.GetWeightFilePath()));
    EXPECT_EQ(ProcessingCode(), kProcessTrain) << "the code stays pending";
}

// Sets the status by hand and checks which message each one yields, so no failure has to be
// provoked in a real network. Pre-analysis and recall read the same status but answer to different
// values: 0x0203 gives a message in the first and none in the second.
TEST_F(PredictionFieldOperations, FailureMessagesOfPreAnalysisAndRecall)
{
    AddPrediction(0x0210, kProcessTrain);
    CPredictionFunction& function = Bind();
    function.Initialize(m_inputs, m_outputs, false);
    // One status, the message it must give and that message's type. The last entry is a status
    // without a text of its own, which gets the general message.
    struct Case {
        std::uint16_t status;
        const char* text;
        int type;
    } cases[] = {
        {0x0203,
         "The training samples could not be divided into exemplars based on the samples per exemplar setting. One "
         "or more input fields or desired output fields did not contain data.",
         1},
        {0x0002, "The training weights could not be saved.", 0},
        {0x0300, "The learning rates resulted in the cost evaluating to infinity.", 1},
        {0x0100, "Internal error. This prediction failed for an unknown reason.", 0},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the count of one below belongs to this status alone.
        m_app.ClearMessages();
        function.SetStatus(c.status);
        prediction::PreAnalyzePredictionField(m_db, &function, m_outputs, true);
        ASSERT_EQ(m_app.Messages().size(), 1u) << c.status;
        EXPECT_EQ(m_app.Messages()[0].text, c.text);
        EXPECT_EQ(m_app.Messages()[0].type, c.type);
    }
    m_app.ClearMessages();
    // With no failure status and no report asked for, the pre-analysis has nothing to say.
    function.SetStatus(0);
    prediction::PreAnalyzePredictionField(m_db, &function, m_outputs, false);
    EXPECT_TRUE(m_app.Messages().empty()) << "after a reuse nothing is reported";

    // Recall: training failures say nothing; a recall failure is told even after a failed run.
    struct Recall {
        // The result is what the recall returned. It is 2 for the weights that could not be
        // loaded; the other failures are told with a result of 0, so the message follows from the
        // status.
        std::uint16_t status;
        int result;
        const char* text;
    } recalls[] = {{0x0203, 0, nullptr},
                   {0x4000, 0, "Recall failed. Unknown reason."},
                   {0x2000, 2, "Recall failed. Neural network weights could not be loaded."},
                   {0x1000, 0, "Recall failed. Neural network could not be initialized."},
                   {0x8000, 0, "Recall failed. Neural network returned infinity."}};
    for (const Recall& r : recalls) {
        m_app.ClearMessages();
        function.SetStatus(r.status);
        prediction::ReportRecallFailure(m_db, function, m_inputs, true, true, r.result);
        // A null text marks a status that must stay silent. It has to be handled before the
        // comparison below, which would read through the pointer.
        if (!r.text) {
            EXPECT_TRUE(m_app.Messages().empty());
            continue;
        }
        ASSERT_EQ(m_app.Messages().size(), 1u);
        EXPECT_EQ(m_app.Messages()[0].text, r.text);
        EXPECT_EQ(m_app.Messages()[0].type, 0);
    }
}

// Without the rows the pre-analysis makes, the analysis fails and the code stays for later.
TEST_F(PredictionFieldOperations, AnalysisWithoutItsRowsFailsAndKeepsTheCode)
{
    // The code asks for the analysis from the start, but no training or pre-analysis has run, so
    // the field has no analysis rows.
    AddPrediction(0x0210, kProcessAnalyzePrediction);
    CPredictionFunction& function = Bind();
    EXPECT_EQ(prediction::AnalyzePredictionField(m_db, &function, m_outputs, false), 2);
    EXPECT_EQ(ProcessingCode(), kProcessAnalyzePrediction);
    ASSERT_FALSE(m_app.m_completed.empty());
    // The second member of an entry is the failed flag. Even a failed analysis completes the task
    // it added.
    EXPECT_TRUE(m_app.m_completed.back().second) << "the analysis task ends as failed";
    EXPECT_EQ(function.GetTask(), kWorkerTask);
    // An empty output list and a null function end with the same result 2 as the absent rows.
    CFunctionOutputPtrList none;
    EXPECT_EQ(prediction::AnalyzePredictionField(m_db, &function, none, false), 2);
    EXPECT_EQ(prediction::AnalyzePredictionField(m_db, nullptr, m_outputs, false), 2);
}

// External series whose current value was missing are named once each, in list order, and only
// after a recalculation that succeeded.
TEST_F(PredictionFieldOperations, MissingExternalValuesNameTheirSeriesOnce)
{
    AddPrediction(0x0210, 0);
    CPredictionFunction& function = Bind();
    const long first = AddSeries();
    const long second = AddSeries();
    CFunctionInputPtrList inputs;
    // The first series comes twice, to show that a name is not repeated. The last entry is the
    // field's own series, which is not external and so must not appear in the names.
    for (long series : {first, second, first, m_series}) {
        auto input = std::make_unique<CFunctionInput>();
        input->m_dataId = static_cast<std::int32_t>(series);
        input->m_sourceFieldId = static_cast<std::int32_t>(m_close);
        input->m_resolved = true;
        // This state marks an input whose current value was missing and was replaced by the last
        // known one.
        input->m_dataState = 3;
        inputs.AddTail(std::move(input));
    }
    // Expected order is that of the list, joined by a comma without a space.
    const std::string names =
        m_db.GetSeriesOrGroupName(first, 0, false, false) + "," + m_db.GetSeriesOrGroupName(second, 0, false, false);
    m_app.ClearMessages();
    prediction::ReportRecallFailure(m_db, function, inputs, true, false, 0);
    ASSERT_EQ(m_app.Messages().size(), 1u) << MessageTexts();
    EXPECT_EQ(m_app.Messages()[0].text, "Current value of external data missing, using last known value for " + names);
    EXPECT_EQ(m_app.Messages()[0].type, foundation::kMessageWarning);

    m_app.ClearMessages();
    // Only the result differs from the call above: 2 instead of 0.
    prediction::ReportRecallFailure(m_db, function, inputs, true, false, 2);
    EXPECT_TRUE(m_app.Messages().empty()) << "a failed recalculation says nothing about its inputs";
    // Here the flag for new bars is false, with a successful result, so the silence can only come
    // from that flag.
    prediction::ReportRecallFailure(m_db, function, inputs, false, false, 0);
    EXPECT_TRUE(m_app.Messages().empty()) << "no new bars, nothing to say";
}

// The export refuses what is not a prediction field, gathers the samples under a read lock and
// writes a header and one line for each sample. A stop is honoured between the two steps.
TEST_F(PredictionFieldOperations, ExportWritesTheSamplesOfAPredictionOnly)
{
    AddPrediction(0x0210, 0);
    const std::string base = m_dir.string() + "/export.txt";
    // Three ids that cannot be exported: zero, a negative one, and the Close field, which exists
    // but is no prediction. None of them may leave a file behind.
    EXPECT_EQ(prediction::ExportPredictionData(m_db, 0, base), prediction::kExportNotPossible);
    EXPECT_EQ(prediction::ExportPredictionData(m_db, -3, base), prediction::kExportNotPossible);
    EXPECT_EQ(prediction::ExportPredictionData(m_db, static_cast<std::int32_t>(m_close), base),
              prediction::kExportNotPossible);
    EXPECT_FALSE(std::filesystem::exists(base));
    ASSERT_EQ(prediction::ExportPredictionData(m_db, static_cast<std::int32_t>(m_field), base),
              prediction::kExportWritten)
        << MessageTexts();
    std::ifstream file(base);
    std::string header;
    std::getline(file, header);
    int lines = 0;
    // Empty lines are not counted, so a trailing line break does not raise the number.
    for (std::string line; std::getline(file, line);)
        lines += line.empty() ? 0 : 1;
    EXPECT_FALSE(header.empty());
    // Of 40 bars the first has no previous close and the last no next one, which leaves 38
    // complete samples. The bound of 37 allows for one less.
    EXPECT_GE(lines, kBars - 3) << "one line per training sample";
    // The export must have given back each read lock it took on the series.
    EXPECT_EQ(m_app.HeldReadLocks(), 0);
    // Exactly one task of this kind, name and count. Its two steps are the gathering and the
    // writing.
    EXPECT_EQ(
        std::count(m_app.m_named.begin(), m_app.m_named.end(), std::make_tuple(10, std::string("Selected Data"), 2)), 1)
        << "one task of the export's own";

    // Stopped between gathering and writing: nothing is written.
    const std::string other = m_dir.string() + "/stopped.txt";
    // Named tasks share this handle, so the stop reaches the export's own task but not the field
    // tasks made while gathering.
    m_app.m_stopped = Services::kNamedTask;
    EXPECT_EQ(prediction::ExportPredictionData(m_db, static_cast<std::int32_t>(m_field), other),
              prediction::kExportStopped);
    EXPECT_FALSE(std::filesystem::exists(other));
}

// An export into a folder that is not there: every task it added is completed, and the export's
// own tasks as failed.
TEST_F(PredictionFieldOperations, AnExportThatCannotWriteItsFilesCompletesEveryTaskItsOwnAsFailed)
{
    AddPrediction(0x0210, 0);
    const std::string base = (m_dir / "no such folder" / "export.txt").string();
    // Emptied so that the counts below cover this export alone. Clearing m_tasks also restarts the
    // field tasks' handles at 1, which the last loop depends on.
    m_app.m_named.clear();
    m_app.m_tasks.clear();
    m_app.m_completed.clear();
    EXPECT_EQ(prediction::ExportPredictionData(m_db, static_cast<std::int32_t>(m_field), base),
              prediction::kExportFailed)
        << MessageTexts();
    ASSERT_GE(m_app.m_named.size(), 2u) << "the export's task and its files' task";
    // The named tasks cannot be told apart by handle, so completions are counted and compared with
    // the number added.
    std::size_t named = 0;
    for (const auto& [task, failed] : m_app.m_completed)
        if (task == Services::kNamedTask) {
            ++named;
            EXPECT_TRUE(failed);
        }
    EXPECT_EQ(named, m_app.m_named.size()) << "every task the export added is completed";
    // Field tasks do have handles of their own, 1 to the size of the list. Each must be completed
    // exactly once: neither left open nor ended twice.
    for (std::size_t task = 1; task <= m_app.m_tasks.size(); ++task)
        EXPECT_EQ(
            std::count_if(m_app.m_completed.begin(), m_app.m_completed.end(),
                          [&](const auto& ended) { return ended.first == static_cast<foundation::TaskHandle>(task); }),
            1)
            << "the gathering's task " << task;
}

// Four candidates over three generations: the best candidate's weights stay and the code clears.
TEST_F(PredictionFieldOperations, OptimisationKeepsTheBestCandidate)
{
    AddPrediction(0x0210, kProcessOptimize);
    AddGeneticSettings(10, CPredictionFunction::kOptimizeElements);
    CPredictionFunction& function = Bind();
    ASSERT_EQ(prediction::OptimizeField(m_db, &function, m_inputs, m_outputs), 0) << MessageTexts();
    EXPECT_EQ(ProcessingCode(), kProcessRecalculate);
    EXPECT_TRUE(std::filesystem::exists(function.GetWeightFilePath()));
    ASSERT_FALSE(m_app.m_tasks.empty());
    // Kind 17 with 12 steps: 4 candidates in each of 3 generations.
    EXPECT_EQ(m_app.m_tasks.back(), std::make_pair(17, 12));
    // The learning curve spans the generations and one more; a finished run shows 100 %.
    const auto optimisationTask = static_cast<foundation::TaskHandle>(m_app.m_tasks.size());
    // Three generations plus the start make a target of 4, matching the progress rows 0 to 3 read
    // at the end.
    EXPECT_EQ(m_app.m_targets, (std::vector<std::pair<foundation::TaskHandle, int>>{{optimisationTask, 4}}));
    ASSERT_FALSE(m_app.m_percents.empty());
    EXPECT_EQ(m_app.m_percents.back(), std::make_pair(optimisationTask, 100));

    // The best candidate's set-up is the field's own now: its components rows hold the hidden
    // sizes of the network the optimisation kept.
    std::vector<int> stored;
    std::vector<int> kept;
    {
        // The order matters for the comparison: the rows must come back in the sequence of the
        // function's components.
        CUDBFieldComponentsSet rows(&m_db);
        rows.SetFilterId(CUDBFieldComponentsSet::kFieldId, m_field);
        rows.SetSortOrder(CUDBFieldComponentsSet::kParameterOrder);
        rows.Open(kDaoReadOnly);
        for (; !rows.IsEOF(); rows.MoveNext())
            stored.push_back(rows.m_pes);
    }
    // The sizes the function holds after the optimisation, which are those of the network it kept.
    for (const auto& component : function.GetComponents())
        kept.push_back(component->GetPEs());
    EXPECT_EQ(stored, kept);
    EXPECT_EQ(stored.size(), kept.size());
    {
        CUDBFieldTrainingSet training(&m_db);
        training.SetFilterId(CUDBFieldTrainingTable::kFieldID, m_field);
        training.Open(kDaoReadOnly);
        ASSERT_FALSE(training.IsEOF());
        // The search was over element counts only, so topology and epochs must be as AddPrediction
        // stored them.
        EXPECT_EQ(training.m_topology, 0x0210);
        EXPECT_EQ(training.m_epochs, kEpochs);
    }
    // The progress table: the summary, the start and one row per generation.
    CUDBFieldProgressSet progress(&m_db, m_field, CUDBFieldProgressTable::kTestingSuffix);
    progress.SetSortOrder(CUDBFieldProgressTable::kIndex);
    progress.Open(kDaoReadOnly);
    std::vector<long> indexes;
    for (; !progress.IsEOF(); progress.MoveNext()) {
        // Index -1 is the summary, where this column holds the generations run instead of a
        // fitness figure.
        if (progress.m_index == -1) {
            EXPECT_EQ(progress.m_value2, 3.0) << "generations run";
        }
        indexes.push_back(progress.m_index);
    }
    EXPECT_EQ(indexes, (std::vector<long>{-1, 0, 1, 2, 3}));
}

// Task bookkeeping for workers running at once. Every task belongs to the thread that made it and
// to the tree of its worker's task; every report joins that tree's log, with the task numbered in
// the order the tree made them (0 the worker's own), so two runs' logs compare whatever the handles.
class TaskRecorder : public Services {
public:
    using Entry = std::tuple<int, std::string, double, double, double>;

    // The worker's own task, as the driver hands it to the calling thread.
    void Own(foundation::TaskHandle worker)
    {
        // Call it on the worker's own thread and before any work under the handle. The thread is
        // noted here, and a task whose parent is unknown is refused. The worker's task is its own
        // root and has number 0.
        std::lock_guard lock(m_mutex);
        m_tasks[worker] = {std::this_thread::get_id(), worker, 0};
    }
    foundation::TaskHandle AddTask(foundation::TaskHandle parent, int kind, const std::string&, int steps) override
    {
        return add(parent, kind, steps);
    }
    foundation::TaskHandle AddFieldTask(foundation::TaskHandle parent, int kind, long long, int steps) override
    {
        return add(parent, kind, steps);
    }
    void AdvanceTaskProgress(foundation::TaskHandle task, int steps) override { record(task, "step", steps); }
    void SetTaskStepCount(foundation::TaskHandle task, long long steps) override
    {
        record(task, "steps", static_cast<double>(steps));
    }
    void SetTaskIterationInfo(foundation::TaskHandle task, int iteration, int count) override
    {
        record(task, "iteration", iteration, count);
    }
    void AddTaskLearningCurvePoint(foundation::TaskHandle task, double first, double second, double third) override
    {
        record(task, "curve", first, second, third);
    }
    // The flag is stored as a number: 0 for a task that succeeded, 1 for one that failed.
    void CompleteTask(foundation::TaskHandle task, bool failed) override { record(task, "complete", failed); }
    bool IsTaskStopRequested(foundation::TaskHandle) const override { return false; }
    int LockSeriesForRead(long long dataId) override
    {
        // The base keeps its lock counts in plain members, so calls from two workers are put in
        // sequence here. The call to the base is qualified, because an unqualified one would come
        // back to this override and lock the mutex twice.
        std::lock_guard lock(m_mutex);
        return Services::LockSeriesForRead(dataId);
    }
    void UnlockSeriesForRead(long long dataId) override
    {
        std::lock_guard lock(m_mutex);
        Services::UnlockSeriesForRead(dataId);
    }

    std::vector<Entry> LogOf(foundation::TaskHandle worker)
    {
        // Returns a copy made under the lock, so the caller can compare it freely. A worker
        // without entries gives an empty log.
        std::lock_guard lock(m_mutex);
        return m_logs[worker];
    }
    // Reports on a task nobody made (a cleared or stale handle): progress lost.
    int Unknown()
    {
        std::lock_guard lock(m_mutex);
        return m_unknown;
    }

private:
    // Which thread made the task, which worker's tree it belongs to, and its place in that tree.
    // The number goes into the logs, while the handle does not.
    struct Task {
        std::thread::id thread;
        foundation::TaskHandle root = 0;
        int number = 0;
    };
    foundation::TaskHandle add(foundation::TaskHandle parent, int kind, int steps)
    {
        std::lock_guard lock(m_mutex);
        const auto owner = m_tasks.find(parent);
        if (owner == m_tasks.end()) {
            // A parent nobody made is counted, not reported at once, and the caller gets 0.
            // Reports on that 0 are then counted as well, so one lost parent can raise the number
            // several times.
            ++m_unknown;
            return 0;
        }
        EXPECT_EQ(owner->second.thread, std::this_thread::get_id()) << "a task made under another worker's";
        const foundation::TaskHandle root = owner->second.root;
        // Tasks are never removed, so the size of the map keeps growing and each handle is new.
        // With one worker known, the first task made is 1001. Under two workers the handles depend
        // on timing, which is why the logs leave them out.
        const foundation::TaskHandle task = kFirstMadeTask + static_cast<foundation::TaskHandle>(m_tasks.size());
        // The counter is raised here and read again in the next line, so the task and its log
        // entry carry the same number. The first task under worker 99 is logged as number 1,
        // "add", parent 0, followed by its kind and steps.
        m_tasks[task] = {std::this_thread::get_id(), root, ++m_made[root]};
        m_logs[root].emplace_back(m_made[root], "add", owner->second.number, kind, steps);
        return task;
    }
    void record(foundation::TaskHandle task, const char* what, double a = 0, double b = 0, double c = 0)
    {
        std::lock_guard lock(m_mutex);
        const auto owner = m_tasks.find(task);
        if (owner == m_tasks.end()) {
            ++m_unknown;
            return;
        }
        // A report from another thread is the mix-up this recorder is there to catch. It is still
        // logged to the task's own tree, so the comparison of the logs shows it too.
        EXPECT_EQ(owner->second.thread, std::this_thread::get_id()) << "task " << task << " told by another worker";
        m_logs[owner->second.root].emplace_back(owner->second.number, what, a, b, c);
    }
    static constexpr foundation::TaskHandle kFirstMadeTask = 1000;
    std::mutex m_mutex;
    // Hides the list of the same name in Services. The overrides here for adding tasks and for
    // stop requests replace the base methods that use that list.
    std::map<foundation::TaskHandle, Task> m_tasks;
    std::map<foundation::TaskHandle, int> m_made;
    std::map<foundation::TaskHandle, std::vector<Entry>> m_logs;
    int m_unknown = 0;
};

// What one optimisation leaves: its result, the best candidate's fitness, the field's stored
// hidden sizes, its "_T" progress rows (the summary's duration left out) and its weights file.
struct OptimisationRun {
    // Starts at -1, so a worker that gives up early is seen as a failure when the result is
    // compared with 0.
    int result = -1;
    float bestFitness = 0.0f;
    std::vector<int> storedElements;
    std::vector<std::array<double, 4>> progress;
    std::string weights;
};

// Two networks optimised at the same time on two workers, each with its own portfolio object and
// task, against the same two set-ups (other fields, same settings) optimised one after the other:
// every progress step, iteration and learning-curve point reaches only its own worker's task, and
// each field's progress table, stored settings and weights are those of its run alone with the
// same seed.
TEST_F(PredictionFieldOperations, TwoOptimisationsOnTwoWorkersKeepTheirProgressApart)
{
    constexpr std::array<std::int32_t, 2> kSeeds{11, 23};
    constexpr int kOptimisationTaskKind = 17;
    // Also the step count by which the optimisation's task is found in the logs.
    constexpr int kCandidates = 4 * 3; // population 4, 3 generations
    // Fields 0 and 1 run alone, 2 and 3 (the same set-ups) together.
    std::array<long, 4> fields{};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // AddPrediction sets m_field, so the settings added next belong to this field. Seeds
        // alternate: fields 0 and 2 take 11, fields 1 and 3 take 23, which pairs each run alone
        // with a run together.
        fields[i] = AddPrediction(0x0210, kProcessOptimize);
        AddGeneticSettings(10, CPredictionFunction::kOptimizeElements, kSeeds[i % 2]);
    }
    TaskRecorder recorder;
    recorder.SetWorkDirectory(m_app.GetWorkDirectory());
    // Installed before the first thread starts and replaced after the last one is joined, so the
    // services do not change while a worker runs.
    foundation::InstallAppServices(&recorder);
    // Each worker reads the function database through its own connection, as the program's do.
    engine::SetFunctionDatabaseAccess({[](const std::string&) -> CKDBDatabase* { return new SeedDatabase; },
                                       [](const std::string&, CKDBDatabase* database) { delete database; }});

    std::array<OptimisationRun, 4> runs;
    // The lambda captures by reference. Workers do not get in each other's way because each one
    // writes only its own element of runs and reads its own entry of fields.
    const auto worker = [&](std::size_t i) {
        // Handles 99 to 102, one for each field, all below the 1000 at which the recorder's own
        // numbering begins.
        const foundation::TaskHandle task = kWorkerTask + static_cast<foundation::TaskHandle>(i);
        recorder.Own(task);
        CUDBDatabase portfolio;
        portfolio.OpenFile();
        // The lambda returns void, so an ASSERT can be used here; it ends this worker only and
        // leaves the run's result at -1.
        ASSERT_EQ(portfolio.GetStatus(), kKDBOpen) << portfolio.GetFailureReason();
        CUDBFieldsSet row(&portfolio);
        row.SetFilterId(CUDBFieldsTable::kFieldID, fields[i]);
        row.Open();
        std::unique_ptr<CFunction> function = engine::CreateFieldFunction(portfolio, row, false);
        ASSERT_TRUE(function && function->IsPrediction());
        auto& prediction = static_cast<CPredictionFunction&>(*function);
        prediction.SetTask(task);
        CFunctionInputPtrList inputs;
        CFunctionOutputPtrList outputs;
        engine::BindFunctionInputs(portfolio, row, function.get(), inputs);
        engine::BindFunctionOutputs(portfolio, row, function.get(), inputs, outputs);
        row.Close();
        OptimisationRun& run = runs[i];
        run.result = prediction::OptimizeField(portfolio, &prediction, inputs, outputs);
        run.bestFitness = prediction.GetBestOfAllGenerations().fitness;
        CUDBFieldComponentsSet components(&portfolio);
        components.SetFilterId(CUDBFieldComponentsSet::kFieldId, fields[i]);
        components.SetSortOrder(CUDBFieldComponentsSet::kParameterOrder);
        components.Open(kDaoReadOnly);
        for (; !components.IsEOF(); components.MoveNext())
            run.storedElements.push_back(components.m_pes);
        components.Close();
        CUDBFieldProgressSet progress(&portfolio, fields[i], CUDBFieldProgressTable::kTestingSuffix);
        progress.SetSortOrder(CUDBFieldProgressTable::kIndex);
        progress.Open(kDaoReadOnly);
        // The third value of the summary row is a duration, different in each run, so it is
        // replaced by 0 to keep the rows comparable.
        for (; !progress.IsEOF(); progress.MoveNext())
            run.progress.push_back({static_cast<double>(progress.m_index), progress.m_value1, progress.m_value2,
                                    progress.m_index == -1 ? 0.0 : progress.m_value3});
        progress.Close();
        // Read as raw bytes, so that two weight files are the same only if they agree in full.
        std::ifstream file(prediction.GetWeightFilePath(), std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        run.weights = bytes.str();
        // Released before its portfolio is closed, as it was created from that portfolio.
        function.reset();
        portfolio.Close();
    };
    // Joined at once, so these two run one after the other. They still get a thread each, so the
    // recorder's check of threads applies to them as it does to the pair that runs together.
    for (std::size_t i : {0u, 1u})
        std::thread(worker, i).join();
    {
        // Both are started before either is joined, which is what lets the two optimisations
        // overlap.
        std::thread first(worker, 2u);
        std::thread second(worker, 3u);
        first.join();
        second.join();
    }
    // Put back while the recorder still exists; it is local to this test, and TearDown goes on
    // using the installed services.
    foundation::InstallAppServices(&m_app);

    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("field " + std::to_string(i));
        EXPECT_EQ(runs[i].result, 0) << MessageTexts();
        EXPECT_FALSE(runs[i].weights.empty());
        EXPECT_EQ(runs[i].progress.size(), 5u) << "summary, start and three generations";
    }
    // Covers the reports that belong to no tree and would not show up in any of the logs compared
    // below.
    EXPECT_EQ(recorder.Unknown(), 0) << "no report on a task nobody made";
    std::array<std::vector<TaskRecorder::Entry>, 4> logs;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("field " + std::to_string(i));
        logs[i] = recorder.LogOf(kWorkerTask + static_cast<foundation::TaskHandle>(i));
        const auto has = [&](const TaskRecorder::Entry& entry) {
            return std::find(logs[i].begin(), logs[i].end(), entry) != logs[i].end();
        };
        const auto optimisation = std::find_if(logs[i].begin(), logs[i].end(), [&](const TaskRecorder::Entry& entry) {
            // The entry's own number is put into the pattern, so the number is left open while the
            // parent 0, kind 17 and 12 steps must match.
            return entry == TaskRecorder::Entry{std::get<0>(entry), "add", 0, kOptimisationTaskKind, kCandidates};
        });
        ASSERT_NE(optimisation, logs[i].end()) << "the optimisation task, made under its own worker's";
        const int number = std::get<0>(*optimisation);
        // Each kind of report has to appear at least once under the optimisation's own number; the
        // exact sequence is compared further down.
        for (const char* what : {"step", "iteration", "curve"})
            EXPECT_TRUE(std::any_of(logs[i].begin(), logs[i].end(), [&](const TaskRecorder::Entry& entry) {
                return std::get<0>(entry) == number && std::get<1>(entry) == what;
            })) << what;
        EXPECT_TRUE(has({number, "complete", 0, 0, 0}));
    }
    for (std::size_t i : {0u, 1u}) {
        SCOPED_TRACE("set-up " + std::to_string(i));
        // Run 0 is compared with run 2 and run 1 with run 3, the pairs that share a seed.
        const std::size_t together = i + 2;
        EXPECT_EQ(runs[together].bestFitness, runs[i].bestFitness);
        EXPECT_EQ(runs[together].storedElements, runs[i].storedElements);
        EXPECT_EQ(runs[together].progress, runs[i].progress);
        // Compared inside EXPECT_TRUE, so a difference does not print the binary contents into the
        // test's output.
        EXPECT_TRUE(runs[together].weights == runs[i].weights) << "the same weights";
        // Works because entries hold numbers within a tree and not handles, which differ between
        // the runs.
        EXPECT_EQ(logs[together], logs[i]) << "the same tasks and reports, in order";
    }
    // The two seeds lead to different searches, so a mix-up could not go unseen.
    EXPECT_NE(runs[0].progress, runs[1].progress);
    EXPECT_NE(logs[0], logs[1]);
}

// Training without a task (headless work) is never told to stop: it runs every epoch.
TEST_F(PredictionFieldOperations, TrainingWithoutATaskRunsAllItsEpochs)
{
    AddPrediction(0x0210, kProcessTrain);
    m_app.m_noTasks = true;
    CPredictionFunction& function = Bind();
    // Together with m_noTasks this leaves 0 as the handle everywhere, and the services never
    // report a stop for 0: it is no position in m_tasks and differs from the default m_stopped.
    function.SetTask(0);
    ASSERT_EQ(prediction::TrainPredictionField(m_db, &function, m_inputs, m_outputs, false), 0) << MessageTexts();
    EXPECT_EQ(function.GetPassesRun(), kPasses);
    // The count is of epochs in a pass, 12, not the 24 of both passes together.
    EXPECT_EQ(function.GetEpochsTrained(), kEpochs);
}

// A value prediction asked to recalculate before its analysis goes through the post-processing
// stage to the end; its output's searched thresholds are stored, in order.
TEST_F(PredictionFieldOperations, PostprocessingOfAPredictionEndsTheChain)
{
    AddPrediction(0x0210, kProcessTrain, 30, kSearchedThresholds);
    AddGeneticSettings(20, kGeneticConstants | kGeneticTraining);
    AddTradingStyle();
    std::int32_t wait = 0;
    // The whole chain runs once first, so the field has weights and analysis rows when the second
    // request comes.
    ASSERT_EQ(engine::ProcessField(m_db, static_cast<std::int32_t>(m_field), kWorkerTask, wait), 0) << MessageTexts();
    // Removes the thresholds of the first run, so any found at the end must come from the second.
    // The task list is emptied for the same reason.
    m_db.Execute("DELETE FROM [Field Postprocessing]");
    m_app.m_tasks.clear();
    ASSERT_TRUE(m_db.SetFieldProcessingCode(m_field, kProcessRecalculateBeforeAnalysis, true,
                                            foundation::DateTime::Null(), foundation::DateTime::Null(), 0,
                                            foundation::DateTime::Null()));
    EXPECT_EQ(engine::ProcessField(m_db, static_cast<std::int32_t>(m_field), kWorkerTask, wait), 0) << MessageTexts();
    EXPECT_EQ(ProcessingCode(), 0);
    // Kind 16 is the threshold search. Exactly one shows that the stage ran and was not repeated
    // on the way to the end.
    EXPECT_EQ(std::count_if(m_app.m_tasks.begin(), m_app.m_tasks.end(), [](const auto& t) { return t.first == 16; }), 1)
        << "one threshold search";
    const std::array<double, 4> stored = StoredPostprocessing();
    EXPECT_NE(stored, (std::array<double, 4>{})) << "the thresholds are stored";
    // Ascending when read backwards means descending when read forwards, and equal neighbours are
    // allowed: 0.8, 0.5, 0.5, 0.2 would pass.
    EXPECT_TRUE(std::is_sorted(stored.rbegin(), stored.rend())) << "upper to lower";
    EXPECT_TRUE(m_db.TableExists(CUDBFieldProgressTable::TableName(m_field, CUDBFieldProgressTable::kSignalSuffix)));
}

} // namespace
