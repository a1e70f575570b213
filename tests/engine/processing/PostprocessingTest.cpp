// Post-processing through the driver: the genetic search installed at start-up tunes a field's
// threshold against a simulation of its series, stores it with the optimisation periods, clears
// the code and leads on to the recalculation.

#include "CalculationTestFixture.h"

#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "database/portfolio/tables/UDBFieldDependencyTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationRangeTable.h"
#include "database/portfolio/tables/UDBFieldProgressTable.h"
#include "database/portfolio/tables/UDBFieldSignalAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldUpdatesTable.h"
#include "database/portfolio/tables/UDBTradingFieldsTable.h"
#include "database/portfolio/tables/UDBTradingFitnessTable.h"
#include "database/portfolio/tables/UDBTradingStylesTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "engine/functions/OptimizableFunction.h"
#include "engine/processing/FieldProcessing.h"
#include "engine/processing/FieldSignalAnalysis.h"
#include "prediction/PredictionServices.h"

#include <cfloat>

using namespace calctest;

namespace {

constexpr int kBelowThreshold = 20401; // long while input 1 is below input 2, else out
// The threshold that wins over the fixture's cycle bars. The first test proves it by trying all
// nine candidates before the driver runs, so a change to the bars or to the signal values above
// means finding this number again.
constexpr int kBest = 6;

// Starts from one field, "Sig", whose second input is a constant of 1 marked for optimisation
// between 1 and 9, with a genetic search and a trading style stored for it. The processing code is
// left to the tests, because what the driver does with the field depends on it.
class PostprocessingTest : public CalculationTest {
protected:
    void SetUp() override
    {
        CalculationTest::SetUp();
        CUDBFieldDependencyTable dependency(&m_db);
        CUDBFieldUpdatesTable updates(&m_db);
        CUDBFieldOptimizationRangeTable ranges(&m_db);
        CUDBFieldSigAnalTable analysis(&m_db);
        CUDBTradingStylesTable styles(&m_db);
        CUDBTradingFieldsTable tradingFields(&m_db);
        CUDBTradingFitnessTable fitness(&m_db);
        CUDBTradingUsageTable usage(&m_db);
        CUDBDataTradingTable dataTrading(&m_db);
        CreateTables(
            {&dependency, &updates, &ranges, &analysis, &styles, &tradingFields, &fitness, &usage, &dataTrading});
        engine::RegisterCalculationFunction();
        // Supplies the genetic search that the driver calls on. TearDown takes it out again, and
        // one test removes it early, so the removal has to tolerate being called twice.
        prediction::InstallPredictionServices();

        AddDefinition(kBelowThreshold, engine::kDefinitionFunction, 2);
        AddDefInput(kBelowThreshold, 1, engine::kInputSeries);
        AddDefInput(kBelowThreshold, 2, engine::kInputInteger);
        // Step 1 compares the inputs and step 2 turns the answer into a signal. The comparison is
        // strict: at a threshold of 6 an oscillator of 5 gives 1.0, while 6 itself gives -0.3.
        AddStep(kBelowThreshold, Primitive::IsLess, {In(1), In(2)});
        AddStep(kBelowThreshold, Primitive::IfThenElse, {StepValue(1), C(1.0), C(-0.3)});

        const CycleSeries cycle = AddCycleSeries();
        m_series = cycle.id;
        m_field = AddCalculation(m_series, "Sig", kBelowThreshold);
        AddInput(m_field, 1, cycle.osc);
        AddInput(m_field, 2, 0, {.value = 1.0, .processing = kInputOptimize});
        // The range bounds the search and matches the loop from 1 to 9 in the first test. If one
        // changes without the other, the best of the loop and the best of the search are no longer
        // comparable.
        m_db.Execute("UPDATE [Field Inputs] SET [Optimization Minimum] = 1, [Optimization Maximum] = 9 "
                     "WHERE [Primary Output Field ID] = ? AND [Order] = 2",
                     {DbValue(static_cast<std::int32_t>(m_field))});

        CUDBFieldGeneticData g;
        // Up to eight generations of twelve candidates face only nine whole thresholds, so a small
        // population is enough to reach the best. The fixed seed keeps the outcome repeatable from
        // run to run.
        g.m_flags = kGeneticConstants;
        g.m_populationSize = 12;
        g.m_mutation = 0.5;
        g.m_crossover = 0.9;
        g.m_maximumGenerations = 8;
        g.m_seed = 5;
        CUDBFieldGeneticSet set(&m_db);
        set.Open();
        set.AddNew();
        set.m_fieldID = static_cast<std::int32_t>(m_field);
        set.m_type = 20;
        set.StoreData(g);
        set.Update();
        set.Close();

        CUDBTradingStyleData style;
        style.m_name = "Cycle Style";
        style.m_fitnessFlags = 0;
        style.m_commissionMinimum = 0.0;
        style.m_flags = kTradeLong;
        // A fatal failure here skips the test body, though TearDown still runs. Without a stored
        // style for the field there would be nothing to simulate its signals with.
        ASSERT_TRUE(m_db.SaveTradingStyle(style, true));
        ASSERT_TRUE(m_db.SetFieldTradingStyle(m_field, 0, style, false, true));
    }
    void TearDown() override
    {
        prediction::RemovePredictionServices();
        CalculationTest::TearDown();
    }

    // Reads the stored constant back from the table, so it shows what the driver saved. A missing
    // row gives 0.0, which is outside the range 1 to 9 and therefore fails any expectation of 6 or
    // 1.
    double Threshold()
    {
        CUDBFieldInputsSet rows(&m_db);
        rows.SetFilterTwoIds(CUDBFieldInputsTable::kPrimaryOutputFieldID, m_field, CUDBFieldInputsTable::kOrder, 2);
        rows.Open();
        return rows.IsEOF() ? 0.0 : rows.m_numericValue;
    }
    // Opens the row anew on each call to see the code the driver left there. It does not check for
    // an empty result, so the field must exist.
    short Code()
    {
        CUDBFieldsSet row(&m_db);
        row.SetFilterId(CUDBFieldsTable::kFieldID, m_field);
        row.Open();
        return row.m_processingType;
    }

    long m_series = 0;
    long m_field = 0;
};

TEST_F(PostprocessingTest, ThresholdIsOptimisedAndTheFieldRecalculated)
{
    // Every threshold tried against the bars the driver loads: the best is the top of the climb.
    {
        // The inner scope ends this row, the function and its lists before the driver processes
        // the same field below.
        CUDBFieldsSet row(&m_db);
        row.SetFilterId(CUDBFieldsTable::kFieldID, m_field);
        row.Open();
        CCalculationFunction f(row, static_cast<std::int32_t>(m_field));
        CFunctionInputPtrList inputs;
        CFunctionOutputPtrList outputs;
        LoadInputs(inputs, m_field, m_series);
        LoadOutputs(outputs, m_field);
        f.SetPeriodFlags(kPeriodDaily);
        f.Initialize(inputs, outputs, true);
        ASSERT_EQ(f.CollectInputVectors(&m_db, inputs, outputs, false), 0);
        f.LoadGeneticSettings(m_field);
        ASSERT_TRUE(f.PrepareOptimization(&m_db, nullptr, 0, m_field));
        ASSERT_EQ(engine::LoadSignalAnalysisTradingValues(m_db, m_series, f.GetTradingStyle(),
                                                          f.GetFirstTradingValues(), 0, 0),
                  0);
        f.SplitSecondPeriod();
        // Starting from the lowest float lets the first threshold win even when its fitness is
        // negative. The strict comparison below keeps the smaller threshold when two score the
        // same.
        float best = -FLT_MAX;
        int bestThreshold = 0;
        for (int t = 1; t <= 9; ++t) {
            // The genome has one element because a single input is marked for optimisation.
            ASSERT_TRUE(f.ApplyGenome(std::vector<float>{static_cast<float>(t)}));
            const float fitness = f.EvaluateFitness(false);
            if (fitness > best)
                best = fitness, bestThreshold = t;
        }
        // Stops the test here if the bars or the simulation have changed, so that a wrong
        // threshold further down points to the search itself.
        ASSERT_EQ(bestThreshold, kBest);
    }

    m_db.Execute(
        "UPDATE [Fields] SET [Processing Type] = ? WHERE [Field ID] = ?",
        {DbValue(static_cast<int>(kProcessPostprocessAfterAnalysis)), DbValue(static_cast<std::int32_t>(m_field))});
    std::int32_t wait = 0;
    // One call has to carry the field through optimisation, storage and recalculation, which is
    // why the code is expected to be 0 straight afterwards.
    ASSERT_EQ(engine::ProcessField(m_db, static_cast<std::int32_t>(m_field), kTask, wait), engine::kProcessDone);
    EXPECT_EQ(Threshold(), kBest);
    EXPECT_EQ(Code(), 0) << "post-processing led on to the recalculation, which completed";

    // The recalculation used the optimised threshold.
    CUDBSeriesSet series(&m_db, m_series, 0, 0);
    series.m_stepping = true;
    // Value 0 of a row is its date, so a selected column is read at its position plus one in the
    // loop below.
    const short sig = series.SelectColumn("Sig");
    const short osc = series.SelectColumn("Osc");
    ASSERT_EQ(series.OpenLocked(kScan, 0), CUDBSeriesSet::kOpened);
    // The count guards the loop: with no rows the comparisons would pass without having checked
    // anything.
    int rows = 0;
    for (; !series.IsEOF(); series.MoveNext(), ++rows)
        EXPECT_EQ(series.GetValueAt(sig + 1, true), series.GetValueAt(osc + 1, true) < kBest ? 1.0 : -0.3);
    series.Close();
    EXPECT_EQ(rows, 40);

    CUDBFieldOptimizationRangeSet ranges(&m_db);
    ranges.SetFilterId(CUDBFieldOptimizationRangeTable::kFieldID, m_field);
    ranges.Open();
    int subsets = 0;
    for (; !ranges.IsEOF(); ranges.MoveNext())
        ++subsets;
    EXPECT_EQ(subsets, 3);
    CUDBFieldProgressSet progress(&m_db, m_field, "_S");
    progress.Open();
    EXPECT_FALSE(progress.IsEOF()) << "the generations are recorded";
}

// Without a genetic search installed the optimisation cannot start: 13, the code stays.
TEST_F(PostprocessingTest, WithoutAGeneticSearchTheCodeStays)
{
    // The search must be gone before the driver is called, while the mark, the range and the
    // genetic settings from SetUp stay in place. The missing search is thus the one reason to
    // fail.
    prediction::RemovePredictionServices();
    m_db.Execute("UPDATE [Fields] SET [Processing Type] = ? WHERE [Field ID] = ?",
                 {DbValue(static_cast<int>(kProcessPostprocess)), DbValue(static_cast<std::int32_t>(m_field))});
    std::int32_t wait = 0;
    EXPECT_EQ(engine::ProcessField(m_db, static_cast<std::int32_t>(m_field), kTask, wait),
              engine::kProcessGeneticFailed);
    EXPECT_EQ(Code(), kProcessPostprocess);
    // A search that could not start leaves the input at the value SetUp gave it.
    EXPECT_EQ(Threshold(), 1.0);
}

} // namespace

namespace {

// A field left asking for an optimisation with no input marked (as a refused request could leave
// it): nothing to search is refused once, the code goes and the field is recalculated, so that
// later passes neither fail again nor post the error again.
TEST_F(PostprocessingTest, NothingToSearchIsRefusedOnceAndTheFieldGoesOn)
{
    // Takes the optimisation mark off the input but leaves its range and value, so the request has
    // nothing to vary although the search is installed.
    m_db.Execute("UPDATE [Field Inputs] SET [Processing] = 0 WHERE [Primary Output Field ID] = ? AND [Order] = 2",
                 {DbValue(static_cast<std::int32_t>(m_field))});
    m_db.Execute("UPDATE [Fields] SET [Processing Type] = ? WHERE [Field ID] = ?",
                 {DbValue(static_cast<int>(kProcessPostprocess)), DbValue(static_cast<std::int32_t>(m_field))});
    std::int32_t wait = 0;
    // Unlike a missing search, which keeps the code for a later attempt, an empty request must not
    // end in this result. The code of 0 below then shows that the recalculation went through.
    EXPECT_NE(engine::ProcessField(m_db, static_cast<std::int32_t>(m_field), kTask, wait),
              engine::kProcessGeneticFailed);
    EXPECT_EQ(Code(), 0) << "recalculated and done";
    EXPECT_EQ(Threshold(), 1.0) << "the input as it was";
    EXPECT_NE(MessageTexts().find("The genetic optimization failed to initialize."), std::string::npos);
}

} // namespace
