// The prediction function: its network built from the field's settings with a real engine
// library, recall against the same network fed with columns computed here, the saved state, the
// post-processing bands and their genes, and the failure when the library is missing.

#include "prediction/PredictionFunction.h"

#include "PredictionTestFixture.h"
#include "database/functiondb/MDBComponentsTable.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/portfolio/tables/UDBFieldAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldComponentsTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationRangeTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationTable.h"
#include "database/portfolio/tables/UDBFieldPostprocessingTable.h"
#include "database/portfolio/tables/UDBFieldTrainingTable.h"
#include "engine/FunctionTestFixture.h"
#include "engine/functions/CalculationFunction.h"
#include "engine/functions/FieldFunctionFactory.h"
#include "engine/functions/FunctionInput.h"
#include "engine/functions/FunctionOutput.h"
#include "engine/functions/ThreadCallbackContext.h"
#include "foundation/numeric/NumericVector.h"
#include "foundation/text/StringHelpers.h"
#include "prediction/GenerationalGeneticAlgorithm.h"
#include "prediction/PQNetwork.h"
#include "prediction/PredictionServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using foundation::kMissingValue;

using predtest::InputSetup;
using predtest::PredictionFunctionTest;

// Close over three bars, the one-bar change of Close, an "only when" condition and the desired
// output (Close itself, with no change): four network columns, the condition last.
const std::vector<InputSetup> kInputs = {
    {.order = 1, .samples = 3},
    {.order = 2, .samples = 1, .processing = kInputChange, .processingSize = 1},
    {.order = 3, .samples = 1, .processing = kInputCondition},
    {.order = -1, .samples = 1},
};

TEST_F(PredictionFunctionTest, RecallFeedsTheNetworkTheColumnsOfTheHistory)
{
    const long field = AddPredictionField(0x0210);
    BuildLists(field, kInputs);
    auto function = MakeFunction(field);
    function->Initialize(m_inputs, m_outputs, false);
    EXPECT_EQ(function->GetNetworkInputCount(), 4);
    EXPECT_EQ(function->GetTotalColumns(), 5);
    EXPECT_EQ(function->GetLag(), 2);
    ASSERT_EQ(function->GetColumns().size(), 5u);
    EXPECT_EQ(function->GetColumns()[4].inputPosition, 2) << "the condition column fills from the back";
    EXPECT_EQ(function->GetColumns()[2].barsBack, 2);

    ASSERT_TRUE(function->LoadNetworkSettings(false));
    EXPECT_FALSE(function->GetComponents().empty()) << "the seed's components of 0210";
    ASSERT_TRUE(function->CreateNetwork()) << MessageTexts();
    ASSERT_EQ(function->GetNetwork()->SaveWeights(function->GetWeightFilePath()), 0);
    CFunctionInputPtrList unusedInputs;
    CFunctionOutputPtrList unusedOutputs;
    function->ClearState(unusedInputs, unusedOutputs);
    ASSERT_TRUE(function->AreWeightsLoaded());

    // The same network in a second object, fed with columns computed here.
    auto reference = MakeFunction(field);
    reference->Initialize(m_inputs, m_outputs, false);
    ASSERT_TRUE(reference->LoadNetworkSettings(false));
    ASSERT_TRUE(reference->CreateNetwork());
    ASSERT_EQ(reference->GetNetwork()->LoadWeights(function->GetWeightFilePath()), 0);

    CNumericVector outputs(1);
    int produced = 0;
    for (int bar = 0; bar < kBars; ++bar) {
        function->Perform(Bar(bar), outputs);
        if (bar < 2) {
            EXPECT_EQ(outputs[0], kMissingValue) << "bar " << bar << " lacks history";
            continue;
        }
        const auto close = [&](int back) { return m_closes[static_cast<std::size_t>(bar - back)]; };
        const auto c = [&](int back) { return static_cast<float>(close(back)); };
        // The change is taken from the prices before they become the network's floats, as the
        // function takes it (in floats it would lose up to an ulp of the price).
        const float columns[] = {c(0), c(1), c(2), static_cast<float>(close(0) - close(1))};
        float expected = 0.0f;
        ASSERT_EQ(reference->GetNetwork()->GetResponse(1, columns, &expected), 0);
        // The network answers in float: a few units in the last place of its output, whatever the
        // random weights make of the size, are the same answer.
        EXPECT_NEAR(outputs[0], expected, 1e-6 * std::max(1.0, std::fabs(static_cast<double>(expected))))
            << "bar " << bar;
        ++produced;
    }
    EXPECT_EQ(produced, kBars - 2);
    EXPECT_EQ(function->GetStatus(), 0);
}

TEST_F(PredictionFunctionTest, SavedStateContinuesWhereTheRunStopped)
{
    const long field = AddPredictionField(0x3203);
    BuildLists(field, kInputs);
    auto first = MakeFunction(field);
    first->Initialize(m_inputs, m_outputs, false);
    ASSERT_TRUE(first->LoadNetworkSettings(false));
    ASSERT_TRUE(first->CreateNetwork()) << MessageTexts();
    ASSERT_EQ(first->GetNetwork()->SaveWeights(first->GetWeightFilePath()), 0);
    CFunctionInputPtrList none;
    CFunctionOutputPtrList noOutputs;
    first->ClearState(none, noOutputs);

    constexpr int kStop = 12;
    CNumericVector outputs(1);
    for (int bar = 0; bar < kStop; ++bar)
        first->Perform(Bar(bar), outputs);
    ASSERT_TRUE(first->SaveState(&m_db, false));
    std::vector<double> continued;
    for (int bar = kStop; bar < kBars; ++bar) {
        first->Perform(Bar(bar), outputs);
        continued.push_back(outputs[0]);
    }

    auto second = MakeFunction(field);
    second->Initialize(m_inputs, m_outputs, false);
    ASSERT_TRUE(second->LoadNetworkSettings(false));
    ASSERT_TRUE(second->CreateNetwork());
    ASSERT_TRUE(second->RestoreState(&m_db));
    for (int bar = kStop; bar < kBars; ++bar) {
        second->Perform(Bar(bar), outputs);
        EXPECT_EQ(outputs[0], continued[static_cast<std::size_t>(bar - kStop)]) << "bar " << bar;
    }

    // A layout that no longer matches the stored history does not restore.
    BuildLists(field, {{.order = 1, .samples = 1}, {.order = -1}});
    auto other = MakeFunction(field);
    other->Initialize(m_inputs, m_outputs, false);
    ASSERT_TRUE(other->LoadNetworkSettings(false));
    EXPECT_FALSE(other->RestoreState(&m_db));
}

// The engine library is loaded once by the settings' precision probe and stays loaded while the
// function lives, so creating its networks loads it no more; it goes with the function.
TEST_F(PredictionFunctionTest, TheEngineLibraryStaysLoadedFromTheProbeToTheFunctionsEnd)
{
    const long field = AddPredictionField(0x0210);
    BuildLists(field, kInputs);
    const auto loaded = [](const std::string& path) {
        // RTLD_NOLOAD only looks: a library not loaded already stays unloaded.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            dlclose(handle);
        return handle != nullptr;
    };
    std::string path;
    {
        auto function = MakeFunction(field);
        function->Initialize(m_inputs, m_outputs, false);
        ASSERT_TRUE(function->LoadNetworkSettings(false));
        path = function->GetEngineLibraryPath();
        ASSERT_FALSE(path.empty());
        EXPECT_TRUE(loaded(path)) << "held from the probe on";
        ASSERT_TRUE(function->CreateNetwork());
        ASSERT_TRUE(function->CreateNetwork());
        EXPECT_TRUE(loaded(path));
    }
    EXPECT_FALSE(loaded(path)) << "released with the function";
}

TEST_F(PredictionFunctionTest, AnUntrainedFieldAndAMissingLibraryGiveMissingOutputs)
{
    const long field = AddPredictionField(0x0210);
    BuildLists(field, kInputs);
    {
        CUDBFieldAnalysisSet analysis(&m_db);
        analysis.Open();
        analysis.AddNew();
        analysis.m_fieldId = static_cast<std::int32_t>(field);
        analysis.m_subset = 0;
        analysis.m_stateFlags = 512; // training found no samples
        analysis.Update();
    }
    auto function = MakeFunction(field);
    function->Initialize(m_inputs, m_outputs, false);
    ASSERT_TRUE(function->LoadNetworkSettings(false));
    ASSERT_TRUE(function->CreateNetwork());
    CNumericVector outputs(1);
    for (int bar = 0; bar < 5; ++bar)
        function->Perform(Bar(bar), outputs);
    EXPECT_EQ(outputs[0], kMissingValue);
    EXPECT_EQ(function->GetStatus(), 512);

    // No engine library of that code: six attempts, then the message with the loader's status.
    m_db.Execute("UPDATE [Field Training] SET [Topology] = ? WHERE [Field ID] = ?",
                 {foundation::DbValue(0x0999), foundation::DbValue(static_cast<std::int32_t>(field))});
    auto stale = MakeFunction(field);
    stale->Initialize(m_inputs, m_outputs, false);
    EXPECT_FALSE(stale->LoadNetworkSettings(false)) << "component rows the topology does not have";
    for (const char* table : {"[Field Components]", "[Field Analysis]"})
        m_db.Execute(std::string("DELETE FROM ") + table + " WHERE [Field ID] = ?",
                     {foundation::DbValue(static_cast<std::int32_t>(field))});
    foundation::App().ClearMessages();
    auto missing = MakeFunction(field);
    missing->Initialize(m_inputs, m_outputs, false);
    ASSERT_TRUE(missing->LoadNetworkSettings(false));
    EXPECT_FALSE(missing->CreateNetwork());
    EXPECT_NE(MessageTexts().find("Neural network failed to initialize. (rc=1)"), std::string::npos) << MessageTexts();
    missing->Perform(Bar(0), outputs);
    EXPECT_EQ(outputs[0], kMissingValue);
    EXPECT_EQ(missing->GetStatus(), CPredictionFunction::kStatusNoNetwork);
}

TEST_F(PredictionFunctionTest, PostprocessingBandsAndTheirGenes)
{
    const long field = AddPredictionField(0x0210);
    BuildLists(field, {{.order = 1}, {.order = -1, .processing = CPredictionFunction::kPostprocessThresholds}});
    auto function = MakeFunction(field);
    function->Initialize(m_inputs, m_outputs, false);
    auto& output = function->GetOutputs().at(0);
    output.postprocessing = {2.0, 1.0, -1.0, -2.0};
    const struct {
        double x, expected;
    } cases[] = {
        {2.0, 0.5},   {4.0, 1.0},    {1.0, 0.2},   {1.5, 0.35},  {0.0, 0.0},
        {-1.0, -0.2}, {-1.5, -0.35}, {-2.0, -0.5}, {-6.0, -1.5}, {kMissingValue, kMissingValue},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(function->ApplyPostprocessing(c.x, 0), c.expected) << c.x;

    output.postprocessing = {0.0, 0.0, 0.0, 0.0};
    EXPECT_EQ(function->ApplyPostprocessing(0.3, 0), 0.5);
    EXPECT_EQ(function->ApplyPostprocessing(-0.3, 0), -0.5);
    EXPECT_EQ(function->ApplyPostprocessing(0.0, 0), 0.5);

    // Genes out of order are put in order and written back.
    std::vector<float> genes = {9.0f, 1.0f, 3.0f, -1.0f, 0.5f};
    int position = 0;
    EXPECT_EQ(function->ApplyPostprocessingGenes(genes, position), 2);
    EXPECT_EQ(position, 4);
    EXPECT_EQ(genes, (std::vector<float>{9.0f, 3.0f, 3.0f, -1.0f, 0.5f})) << "t1 below t2 becomes t2";
    position = 0;
    EXPECT_EQ(function->ApplyPostprocessingGenes(genes, position), 1) << "already in order";
    position = 2;
    EXPECT_EQ(function->ApplyPostprocessingGenes(genes, position), 0) << "the genome ends first";

    output.desiredFlags = CPredictionFunction::kPostprocessScaling;
    output.postprocessing = {1.0, 0.5, 0.0, 0.0};
    EXPECT_DOUBLE_EQ(function->ApplyPostprocessing(3.0, 0), 2.0);
}

// One bar per sample: Close over two bars in, the next bar's Close (given as the desired vector)
// out; the split of the period decides the subset and testing bars are only counted.
TEST_F(PredictionFunctionTest, SamplesFallIntoTheirSubsetsAndMissingValuesAreCounted)
{
    const long field = AddPredictionField(0x0210);
    BuildLists(field, {{.order = 1, .samples = 2}, {.order = -1, .processing = kInputChange, .processingSize = 1}});
    auto function = MakeFunction(field);
    function->Initialize(m_inputs, m_outputs, false);
    ASSERT_TRUE(function->LoadNetworkSettings(false));
    function->SetTrainingSplit(20, 20, 0);
    constexpr int kPeriod = 100;
    ASSERT_TRUE(function->AllocateSampleStore(kPeriod, false));
    EXPECT_EQ(function->GetSamples(0).capacity, 60);
    EXPECT_EQ(function->GetSamples(1).capacity, 20);
    EXPECT_EQ(function->GetSamples(2).capacity, 0) << "testing samples were not asked for";

    const auto value = [](int bar) { return 50.0 + bar; };
    std::vector<int> subsets;
    for (int bar = 0; bar < kPeriod; ++bar) {
        CNumericVector inputs(2);
        inputs[0] = inputs[1] = value(bar);
        CNumericVector desired(1);
        desired[0] = value(bar + 1);
        subsets.push_back(function->AddTrainingSample(inputs, desired, false, Day(bar), false));
    }
    EXPECT_EQ(subsets[0], -2) << "the first bar lacks its previous bar";
    EXPECT_EQ(subsets[1], 0);
    EXPECT_EQ(subsets[60], 1);
    EXPECT_EQ(subsets[85], -2) << "a testing bar";
    const auto& training = function->GetSamples(0);
    EXPECT_EQ(training.counters[CPredictionFunction::kSamplesAccepted], 59);
    EXPECT_EQ(training.counters[CPredictionFunction::kMissingBeforeFirst], 1);
    EXPECT_EQ(function->GetSamples(1).counters[CPredictionFunction::kSamplesAccepted], 20);
    EXPECT_EQ(function->GetSamples(2).lastDate, Day(kPeriod - 1)) << "testing bars are dated all the same";
    // The first stored sample is bar 1: columns Close(1), Close(0); desired the change to bar 2.
    ASSERT_GE(training.inputFloats.size(), 2u);
    EXPECT_EQ(training.inputFloats[0], static_cast<float>(value(1)));
    EXPECT_EQ(training.inputFloats[1], static_cast<float>(value(0)));
    EXPECT_EQ(training.desiredFloats[0], 1.0f);
}

TEST_F(PredictionFunctionTest, TrainingKeepsTheBestPassAndRecordsItsCurve)
{
    const long field = AddPredictionField(0x0210);
    BuildLists(field, {{.order = 1, .samples = 2}, {.order = -1}});
    auto function = MakeFunction(field);
    function->SetTask(1);
    function->Initialize(m_inputs, m_outputs, false);
    ASSERT_TRUE(function->LoadNetworkSettings(false));
    ASSERT_TRUE(function->CreateNetwork());
    function->SetTrainingSplit(0, 0, 0);

    EXPECT_FALSE(function->Train(false)) << "no samples yet";
    EXPECT_EQ(function->GetStatus(), 512);

    ASSERT_TRUE(function->AllocateSampleStore(kBars - 1, false));
    for (int bar = 0; bar + 1 < kBars; ++bar) {
        CNumericVector desired(1);
        desired[0] = m_closes[static_cast<std::size_t>(bar + 1)];
        function->AddTrainingSample(Bar(bar), desired, false, Day(bar), false);
    }
    constexpr int kEpochs = 25;
    constexpr int kPasses = 2;
    function->SetTrainingSettings(kEpochs, 0, 0);
    EXPECT_TRUE(function->Train(false)) << "no passes: nothing to do";
    EXPECT_FALSE(std::filesystem::exists(function->GetWeightFilePath()));

    function->SetTrainingSettings(kEpochs, kPasses, 0);
    {
        engine::ThreadCallbackScope scope(1, function.get());
        ASSERT_TRUE(function->Train(true)) << function->GetStatus();
    }
    EXPECT_EQ(function->GetPassesRun(), kPasses);
    EXPECT_TRUE(std::filesystem::exists(function->GetWeightFilePath()));
    EXPECT_FALSE(std::filesystem::exists(function->GetWeightFilePath() + "_BestPass"));
    EXPECT_EQ(m_prediction.m_curve.size(), static_cast<std::size_t>(kEpochs * kPasses)) << "a point per epoch";
    ASSERT_EQ(function->GetCostHistory().size(), static_cast<std::size_t>(function->GetEpochsTrained()));
    EXPECT_LT(function->GetCostHistory().back(), function->GetCostHistory().front());
    EXPECT_LT(function->GetFinalTrainingCost(), 3.4e38);

    // Recall loads the trained weights.
    CFunctionInputPtrList none;
    CFunctionOutputPtrList noOutputs;
    function->ClearState(none, noOutputs);
    EXPECT_TRUE(function->AreWeightsLoaded());
}

// The driver's path: the factory creates the function from the field's rows, the bound lists feed
// the gathering over the series, and the desired value is Close one bar later.
TEST_F(PredictionFunctionTest, GatheringReadsTheSeriesThroughTheBoundLists)
{
    prediction::InstallPredictionServices();
    const long field = AddPredictionField(0x0210);
    AddInput(field, 1, m_close, {.samples = 2});
    AddInput(field, -1, m_close, {.processingSize = 1});
    CUDBFieldsSet row(&m_db);
    row.SetFilterId(CUDBFieldsTable::kFieldID, field);
    row.Open();
    std::unique_ptr<CFunction> created = engine::CreateFieldFunction(m_db, row, false);
    prediction::RemovePredictionServices();
    ASSERT_NE(created, nullptr);
    ASSERT_TRUE(created->IsPrediction());
    auto& function = static_cast<CPredictionFunction&>(*created);
    CFunctionInputPtrList inputs;
    CFunctionOutputPtrList outputs;
    engine::BindFunctionInputs(m_db, row, created.get(), inputs);
    engine::BindFunctionOutputs(m_db, row, created.get(), inputs, outputs);
    function.Initialize(inputs, outputs, false);
    ASSERT_TRUE(function.LoadNetworkSettings(false));

    ASSERT_EQ(function.GatherTrainingData(&m_db, inputs, outputs, false), CPredictionFunction::kGatherDone)
        << MessageTexts();
    const auto& training = function.GetSamples(0);
    const int accepted = training.counters[CPredictionFunction::kSamplesAccepted];
    EXPECT_GE(accepted, kBars - 3);
    EXPECT_LE(accepted, kBars - 1);
    // The first sample: Close of bar 1 and bar 0 in, Close of bar 2 desired.
    ASSERT_GE(training.inputFloats.size(), 2u);
    EXPECT_EQ(training.inputFloats[0], static_cast<float>(m_closes[1]));
    EXPECT_EQ(training.inputFloats[1], static_cast<float>(m_closes[0]));
    EXPECT_EQ(training.desiredFloats[0], static_cast<float>(m_closes[2]));
    EXPECT_EQ(m_services.HeldReadLocks(), 0);
}

// The search's generation counter, which only the optimisation advances.
class GenerationProbe : public CPredictionFunction {
public:
    using CPredictionFunction::CPredictionFunction;
    void SetGeneration(int generation) { m_generationCounter = generation; }
    void SetFlags(std::uint32_t flags) { m_geneticSettings.m_flags = flags; }
    using CPredictionFunction::LoadTrainingPeriods;
};

TEST_F(PredictionFunctionTest, ThresholdCandidatesComeFromTheOutputRange)
{
    const long field = AddPredictionField(0x0210);
    BuildLists(field, {{.order = 1}, {.order = -1, .processing = CPredictionFunction::kPostprocessThresholds}});
    auto function = MakeFunction(field);
    function->Initialize(m_inputs, m_outputs, false);
    auto& output = function->GetOutputs().at(0);
    output.range = {-0.5, 0.9, 0.1};
    function->BuildThresholdCandidates();
    const std::array<double, 4> thresholds = {0.5, 0.26, -0.02, -0.2};
    for (std::size_t i = 0; i < thresholds.size(); ++i)
        EXPECT_NEAR(output.postprocessing[i], thresholds[i], 1e-12) << i;

    output.desiredFlags = CPredictionFunction::kPostprocessScaling;
    output.range = {-3.0, 5.0, 2.0};
    function->BuildThresholdCandidates();
    EXPECT_DOUBLE_EQ(output.postprocessing[0], -1.0);
    EXPECT_DOUBLE_EQ(output.postprocessing[1], 0.25);

    EXPECT_FALSE(function->IsCurrentOutputThresholded()) << "not marked as searched";
    output.desiredFlags |= CPredictionFunction::kPostprocessSearched;
    EXPECT_TRUE(function->IsCurrentOutputThresholded());

    // Saving writes the row of a post-processed output and announces the field.
    function->SavePostprocessing(m_outputs);
    CUDBFieldPostprocessingSet row(&m_db);
    row.SetFilterId("[Field ID]", field);
    row.Open();
    ASSERT_FALSE(row.IsEOF());
    EXPECT_DOUBLE_EQ(row.m_values[0], -1.0);
    EXPECT_DOUBLE_EQ(row.m_values[1], 0.25);
    ASSERT_EQ(m_prediction.m_changed.size(), 1u);
    EXPECT_EQ(m_prediction.m_changed[0], (std::pair<long long, int>{field, 0x4000}));
}

TEST_F(PredictionFunctionTest, OutputRangesCoverTheRecalledSamples)
{
    const long field = AddPredictionField(0x0210);
    BuildLists(field,
               {{.order = 1, .samples = 2}, {.order = -1, .processing = CPredictionFunction::kPostprocessThresholds}});
    CUDBFieldsSet row(&m_db);
    row.SetFilterId(CUDBFieldsTable::kFieldID, field);
    row.Open();
    GenerationProbe function(row, static_cast<std::int32_t>(field), CUDBDatabase::GetNetworkFileName(field, false));
    function.Initialize(m_inputs, m_outputs, false);
    ASSERT_TRUE(function.LoadNetworkSettings(false));
    ASSERT_TRUE(function.CreateNetwork());
    ASSERT_EQ(function.GetNetwork()->SaveWeights(function.GetWeightFilePath()), 0);
    function.SetFlags(0x1000); // every sample counts
    EXPECT_FALSE(function.ComputeOutputRanges()) << "no stored samples";

    std::vector<std::unique_ptr<CNumericVector>> samples;
    for (int bar = 0; bar < kBars; ++bar) {
        CNumericVector values(1);
        values[0] = m_closes[static_cast<std::size_t>(bar)];
        samples.push_back(std::make_unique<CNumericVector>(values, Day(bar).Value()));
    }
    function.SetInputVectors(std::move(samples));
    ASSERT_TRUE(function.ComputeOutputRanges()) << function.GetStatus();
    EXPECT_FALSE(function.IsRawOutputs()) << "restored";
    double minimum = 1e300, maximum = -1e300, sum = 0.0;
    int count = 0;
    for (int i = 0; i < kBars; ++i) {
        const CNumericVector* kept = function.GetSampleOutputs(i);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ((*kept)[1], Day(i).Value()) << "the date follows the outputs";
        if ((*kept)[0] == kMissingValue)
            continue;
        minimum = std::min(minimum, (*kept)[0]);
        maximum = std::max(maximum, (*kept)[0]);
        sum += (*kept)[0];
        ++count;
    }
    EXPECT_EQ(count, kBars - 1) << "the first sample lacks its previous bar";
    const auto& range = function.GetOutputs().at(0).range;
    EXPECT_EQ(range[0], minimum);
    EXPECT_EQ(range[1], maximum);
    EXPECT_NEAR(range[2], sum / count, 1e-12);

    // A stored bar is its kept output through the current thresholds.
    function.GetOutputs().at(0).postprocessing = {maximum, range[2], range[2], minimum};
    CNumericVector out(1);
    function.PerformStoredBar(5, out);
    EXPECT_EQ(out[0], function.ApplyPostprocessing((*function.GetSampleOutputs(5))[0], 0));

    // Progress every 50 generations of a generational search.
    for (int g : {0, 48, 49, 98, 99})
        function.SetGeneration(g), function.OnOptimizationGenerationEnd();
    EXPECT_EQ(m_prediction.m_iterations, (std::vector<int>{1, 50, 100}));
}

// The topology gene chooses among the "Topologies" rows whose bit is set in the topology set,
// reading the code from [Flags]: the brief default set offers the ten one-hidden-layer networks.
TEST_F(PredictionFunctionTest, TheTopologyGeneChoosesAmongTheRowsOfTheTopologySet)
{
    const long field = AddPredictionField(0x0110);
    BuildLists(field, {{.order = 1, .samples = 2}, {.order = -1}});
    auto function = MakeFunction(field);
    function->Initialize(m_inputs, m_outputs, false);
    ASSERT_TRUE(function->LoadNetworkSettings(false));
    CUDBFieldGeneticData settings;
    settings.m_flags = CPredictionFunction::kOptimizeTopology;
    settings.m_topologyMask[0] = 0x7E000066u; // bits 1, 2, 5, 6, 25 to 30
    function->SetNetworkOptimizationSettings(settings);
    predtest::GeneRecorder algorithm;
    function->AddNetworkGenes(algorithm);
    EXPECT_EQ(function->GetTopologyCandidates(),
              (std::vector<int>{0x0100, 0x0110, 0x1100, 0x1110, 0x3101, 0x3102, 0x3103, 0x3111, 0x3112, 0x3113}));
    ASSERT_EQ(algorithm.Genes().size(), 1u);
    EXPECT_EQ(algorithm.Genes()[0].maximum, 9.0f);
    EXPECT_EQ(algorithm.Genes()[0].initial, 1.0f) << "the current topology's place";

    const float choice[] = {5.0f};
    ASSERT_TRUE(function->ApplyNetworkGenome(choice));
    EXPECT_EQ(function->GetTopologyCode(), 0x3102);
    EXPECT_NE(function->GetEngineLibraryPath().find("VQB_3102.so"), std::string::npos);
    EXPECT_FALSE(function->GetComponents().empty());

    // A set whose bits name no row leaves the current topology as the only candidate.
    settings.m_topologyMask[0] = 0;
    settings.m_topologyMask[1] = 0x10000000u; // bit 60
    function->SetNetworkOptimizationSettings(settings);
    predtest::GeneRecorder single;
    function->AddNetworkGenes(single);
    EXPECT_EQ(function->GetTopologyCandidates(), std::vector<int>{0x3102});
}

TEST_F(PredictionFunctionTest, OutOfRangeGenesAndNoInputInUseMakeTheCandidateUnusable)
{
    const long field = AddPredictionField(0x0210);
    BuildLists(field, {{.order = 1, .samples = 2, .processing = kInputOptimize},
                       {.order = 2, .samples = 1, .processing = kInputOptimize},
                       {.order = -1}});
    auto function = MakeFunction(field);
    function->Initialize(m_inputs, m_outputs, false);
    ASSERT_TRUE(function->LoadNetworkSettings(false));
    CUDBFieldGeneticData settings;
    settings.m_flags = CPredictionFunction::kOptimizeElements | CPredictionFunction::kOptimizeInputs;
    function->SetNetworkOptimizationSettings(settings);
    predtest::GeneRecorder algorithm;
    function->AddNetworkGenes(algorithm);
    ASSERT_EQ(algorithm.Genes().size(), 4u) << "two hidden layers, two inputs";
    EXPECT_EQ(algorithm.Genes()[0].initial, static_cast<float>(kHiddenElements));

    const float good[] = {3, 7, 0, 1};
    EXPECT_TRUE(function->ApplyNetworkGenome(good));
    EXPECT_FALSE(m_inputs[0]->IsDisabled());
    EXPECT_TRUE(m_inputs[1]->IsDisabled());
    const float tooMany[] = {16, 7, 0, 0};
    EXPECT_FALSE(function->ApplyNetworkGenome(tooMany));
    const float noInput[] = {3, 7, 1, 1};
    EXPECT_FALSE(function->ApplyNetworkGenome(noInput));
    const float shortGenome[] = {3};
    EXPECT_FALSE(function->ApplyNetworkGenome(shortGenome));

    settings.m_flags = CPredictionFunction::kOptimizeStepSize;
    function->SetNetworkOptimizationSettings(settings);
    predtest::GeneRecorder rates;
    function->AddNetworkGenes(rates);
    std::vector<float> steps(rates.Genes().size(), 0.1f);
    EXPECT_TRUE(function->ApplyNetworkGenome(steps));
    steps.back() = 1.5f;
    EXPECT_FALSE(function->ApplyNetworkGenome(steps));
}

TEST_F(PredictionFunctionTest, DataDrivenSizingSetsTheWeightUpdateSamplesByFamily)
{
    const struct {
        int topology;
        std::int32_t expected;
    } cases[] = {{0x3203, 10}, {0x0210, 0}};
    for (const auto& c : cases) {
        const long field = AddPredictionField(c.topology);
        BuildLists(field, {{.order = 1, .samples = 2}, {.order = -1}});
        auto function = MakeFunction(field);
        function->Initialize(m_inputs, m_outputs, false);
        ASSERT_TRUE(function->LoadNetworkSettings(false));
        function->SetTrainingSplit(0, 0, 0);
        function->SplitDataSetSizes(300);
        function->SizeHiddenLayersForData(5);
        EXPECT_EQ(function->GetWeightUpdateSamplesInUse(), c.expected) << std::hex << c.topology;
        // Samples per weight end near the target ratio of 10, not far below it.
        const double perWeight = 300.0 / std::max(function->CountNetworkWeights(), 1);
        EXPECT_GT(perWeight, 5.0) << std::hex << c.topology;
    }
}

// A small network optimisation: four candidates over three generations searching the hidden
// layers' sizes by the best training cost; the best set-up comes back with its weights, and the
// same seeds repeat the run.
TEST_F(PredictionFunctionTest, NetworkOptimisationRestoresTheBestCandidateAndRepeatsWithItsSeed)
{
    const long field = AddPredictionField(0x0210);
    BuildLists(field, {{.order = 1, .samples = 2}, {.order = -1}});
    const auto run = [&](std::vector<float>& bestGenome) {
        auto function = MakeFunction(field);
        function->SetTask(1);
        function->Initialize(m_inputs, m_outputs, false);
        EXPECT_TRUE(function->LoadNetworkSettings(false));
        function->SetTrainingSplit(0, 0, 0);
        function->SetTrainingSettings(15, 1, 0);
        EXPECT_TRUE(function->AllocateSampleStore(kBars - 1, false));
        for (int bar = 0; bar + 1 < kBars; ++bar) {
            CNumericVector desired(1);
            desired[0] = m_closes[static_cast<std::size_t>(bar + 1)];
            function->AddTrainingSample(Bar(bar), desired, false, Day(bar), false);
        }
        CUDBFieldGeneticData settings;
        settings.m_flags = CPredictionFunction::kOptimizeElements;
        settings.m_populationSize = 4;
        settings.m_maximumGenerations = 3;
        settings.m_mutation = 1.0;
        settings.m_crossover = 0.8;
        settings.m_seed = 11;
        function->SetNetworkOptimizationSettings(settings);
        CGenerationalGeneticAlgorithm algorithm(&prediction::EvaluateNetworkGenome);
        engine::ThreadCallbackScope scope(1, function.get());
        function->SetUpGeneticOptimization(algorithm);
        EXPECT_EQ(function->GetMaxGeneticEvaluations(), 12);
        EXPECT_EQ(algorithm.Run(), 0);
        EXPECT_TRUE(function->RestoreBestGeneticResult());
        EXPECT_TRUE(function->SaveBestAllGenerationsWeights());
        bestGenome = algorithm.GetBestGenome(false).m_genes;
        const float best = function->GetBestOfAllGenerations().fitness;
        EXPECT_LT(best, 1.0f) << "a cost better than the worst";
        EXPECT_FLOAT_EQ(static_cast<float>(function->GetFinalTrainingCost()), best);
        EXPECT_TRUE(std::filesystem::exists(function->GetWeightFilePath()));
        EXPECT_TRUE(std::filesystem::exists(function->GetWeightFilePath() + "_BestAllGens"));
        return best;
    };
    std::vector<float> first, second;
    const float a = run(first);
    EXPECT_FALSE(std::filesystem::exists(CUDBDatabase::GetNetworkFileName(field, false) + "_BestAllGens"))
        << "the copies go with the function";
    const float b = run(second);
    EXPECT_EQ(a, b);
    EXPECT_EQ(first, second);
    ASSERT_EQ(first.size(), 2u);
}

// The subsets of a prediction's optimisation come from the stored date range of each subset.
TEST_F(PredictionFunctionTest, TrainingPeriodsComeFromTheStoredSubsetDates)
{
    const long field = AddPredictionField(0x0210);
    BuildLists(field, {{.order = 1}, {.order = -1}});
    CUDBFieldOptimizationRangeTable table(&m_db);
    ASSERT_TRUE(table.OpenOrCreate(true, 0));
    table.Close();
    {
        CUDBFieldOptimizationRangeSet rows(&m_db);
        rows.Open();
        const struct {
            short subset;
            int first, last;
        } ranges[] = {{0, 5, 19}, {1, 20, 25}};
        for (const auto& r : ranges) {
            rows.AddNew();
            rows.m_fieldID = static_cast<std::int32_t>(field);
            rows.m_subset = r.subset;
            rows.m_start = Day(r.first);
            rows.m_end = Day(r.last);
            rows.Update();
        }
    }
    CUDBFieldsSet row(&m_db);
    row.SetFilterId(CUDBFieldsTable::kFieldID, field);
    row.Open();
    GenerationProbe function(row, static_cast<std::int32_t>(field), CUDBDatabase::GetNetworkFileName(field, false));
    std::vector<std::unique_ptr<CNumericVector>> bars;
    for (int bar = 0; bar < kBars; ++bar)
        bars.push_back(std::make_unique<CNumericVector>(CNumericVector(1), Day(bar).Value()));
    function.SetInputVectors(std::move(bars));
    function.SetOptimizationRange(Day(3), Day(27), 0, 0, 0);
    function.LoadTrainingPeriods();
    EXPECT_EQ(function.GetFirstBar(), 3);
    EXPECT_EQ(function.GetSubsetFirst(0), 2);
    EXPECT_EQ(function.GetSubsetLast(0), 16);
    EXPECT_EQ(function.GetSubsetFirst(1), 17);
    EXPECT_EQ(function.GetSubsetLast(1), 22);
    EXPECT_EQ(function.GetSubsetFirst(2), -1) << "no testing range stored";
    EXPECT_EQ(function.GetSubsetStart(1), Day(20));
}

TEST_F(PredictionFunctionTest, ExportWritesNamedColumnsAndOneLinePerSample)
{
    EXPECT_EQ(CPredictionFunction::ExportFilePaths("/data/net.txt"),
              (std::array<std::string, 3>{"/data/net.txt", "/data/net_CrossVal.txt", "/data/net_Testing.txt"}));
    EXPECT_EQ(CPredictionFunction::ExportFilePaths("/data/net")[2], "/data/net_Testing.");

    const long field = AddPredictionField(0x0210);
    BuildLists(field, {{.order = 1, .samples = 3},
                       {.order = 2, .samples = 1},
                       {.order = 3, .samples = 2, .lead = -2, .name = "Volume, day"},
                       {.order = 4, .samples = 1, .processing = kInputCondition, .name = "Cond"},
                       {.order = 5, .samples = 1, .processing = kInputChange, .processingSize = 1},
                       {.order = 6, .samples = 1, .processing = kInputDisabled, .name = "Off"},
                       {.order = -1, .samples = 1}});
    auto function = MakeFunction(field);
    function->Initialize(m_inputs, m_outputs, false);
    ASSERT_TRUE(function->LoadNetworkSettings(false));
    function->SetTrainingSplit(0, 0, 0);
    ASSERT_TRUE(function->AllocateSampleStore(kBars, true));
    for (int bar = 0; bar < kBars; ++bar) {
        CNumericVector inputs = Bar(bar);
        inputs[3] = 1.0; // the condition holds
        CNumericVector desired(1);
        desired[0] = 0.25 * bar;
        function->AddTrainingSample(inputs, desired, false, Day(bar), true);
    }
    const int samples = function->GetSamples(0).counters[CPredictionFunction::kSamplesAccepted];
    ASSERT_GT(samples, 0);

    const std::string base = (m_dir / "net.txt").string();
    {
        std::ofstream(m_dir / "net_Testing.txt") << "old";
    }
    ASSERT_EQ(function->ExportNetworkDataFiles(base), 0);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "net_Testing.txt")) << "an empty subset removes its old file";
    std::ifstream in(base, std::ios::binary);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header, "Close,Close_Lag_1,Close_Lag_2,Close_2,Volume__day_Lag_2,Volume__day_Lag_3,C/Close,"
                      "Desired_Close\r");
    int lines = 0;
    std::string line, last;
    while (std::getline(in, line)) {
        ++lines;
        last = line;
    }
    EXPECT_EQ(lines, samples);
    // The last sample: bar 29's columns (the lead of -2 reads 2 and 3 bars back), the disabled
    // input left out, the desired value last.
    const auto c = [&](int bar) { return foundation::FormatDoubleFull(static_cast<float>(m_closes[bar])); };
    const std::string change = foundation::FormatDoubleFull(static_cast<float>(m_closes[29] - m_closes[28]));
    EXPECT_EQ(last,
              c(29) + "," + c(28) + "," + c(27) + "," + c(29) + "," + c(27) + "," + c(26) + "," + change + ",7.25\r");
}

} // namespace
