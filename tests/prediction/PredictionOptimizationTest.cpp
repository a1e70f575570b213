// The network optimisation's remaining parts: the nested threshold search per candidate with its
// progress tables, the population callback that repairs threshold genomes, the prediction's
// fitness callback while stopping, the raw samples that input selection rebuilds its training
// data from, the periods of the trading fitness and the storing of what the optimisation found.

#include "PredictionTestFixture.h"

#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationRangeTable.h"
#include "database/portfolio/tables/UDBFieldProgressTable.h"
#include "engine/functions/FieldFunctionFactory.h"
#include "engine/functions/GeneticAlgorithmSearch.h"
#include "engine/functions/ThreadCallbackContext.h"
#include "prediction/GenerationalGeneticAlgorithm.h"
#include "prediction/PredictionServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using foundation::kMissingValue;
using predtest::PredictionFunctionTest;
using Search = engine::GeneticAlgorithmSearch<CGenerationalGeneticAlgorithm, CGenome>;

constexpr std::int32_t kSearchedThresholds =
    CPredictionFunction::kPostprocessThresholds | CPredictionFunction::kPostprocessSearched;

class PredictionOptimizationTest : public PredictionFunctionTest {
protected:
    void SetUp() override
    {
        PredictionFunctionTest::SetUp();
        CUDBFieldOptimizationRangeTable ranges(&m_db);
        ASSERT_TRUE(ranges.OpenOrCreate(true, 0));
        ranges.Close();
    }

    // A prediction of the next bar's Close from Close over two bars, its thresholds searched.
    std::unique_ptr<CPredictionFunction> ThresholdPrediction(long field)
    {
        BuildLists(field, {{.order = 1, .samples = 2}, {.order = -1, .processing = kSearchedThresholds}});
        auto function = MakeFunction(field);
        function->SetTask(1);
        function->Initialize(m_inputs, m_outputs, false);
        EXPECT_TRUE(function->LoadNetworkSettings(false));
        return function;
    }

    // Every bar as a training sample of the next bar's Close, and as a kept vector of the
    // threshold search (Close in both history columns, the date last).
    void AddSamples(CPredictionFunction& function)
    {
        function.SetTrainingSplit(0, 0, 0);
        ASSERT_TRUE(function.AllocateSampleStore(kBars - 1, false));
        std::vector<std::unique_ptr<CNumericVector>> kept;
        for (int bar = 0; bar + 1 < kBars; ++bar) {
            CNumericVector desired(1);
            desired[0] = m_closes[static_cast<std::size_t>(bar + 1)];
            function.AddTrainingSample(Bar(bar), desired, false, Day(bar), false);
            kept.push_back(std::make_unique<CNumericVector>(Bar(bar), Day(bar).Value()));
        }
        function.SetInputVectors(std::move(kept));
    }

    // Long-only trading on Close, scored by its profit.
    static CSignalAnalysisTradingValuesList TradingValues(const std::vector<double>& closes)
    {
        CSignalAnalysisTradingValuesList list;
        for (int i = 0; i + 1 < static_cast<int>(closes.size()); ++i) {
            CSignalAnalysisTradingValues v;
            v.m_barNumber = i + 1;
            v.m_date = Day(i);
            v.m_tradingValue = v.m_limitBasis = v.m_trailBasis = v.m_equityBasis = closes[i];
            v.m_tradingHigh = v.m_tradingLow = v.m_tradingOpen = closes[i];
            list.push_back(v);
        }
        return list;
    }

    int ProgressRows(std::int32_t fieldId, const char* suffix)
    {
        CUDBFieldProgressSet rows(&m_db, fieldId, suffix);
        rows.Open(kDaoReadOnly);
        int count = 0;
        for (; !rows.IsEOF(); rows.MoveNext())
            ++count;
        return count;
    }
};

// Flag 0x100: every candidate network gets its own threshold search over the stored samples and
// is scored by the trading fitness of the thresholds found; the best candidate comes back with its
// network, its weights and its thresholds, and its search's progress becomes the field's.
TEST_F(PredictionOptimizationTest, EachCandidateSearchesItsThresholdsAndTheBestIsRestored)
{
    prediction::InstallPredictionServices();
    const long field = AddPredictionField(0x0210);
    struct Result {
        float fitness = 0.0f;
        std::vector<float> genome;
        std::array<double, 4> thresholds{};
    };
    const auto run = [&] {
        Result result;
        auto function = ThresholdPrediction(field);
        function->SetTrainingSettings(15, 1, 0);
        AddSamples(*function);
        CUDBFieldGeneticData search;
        search.m_flags = kGeneticConstants | kGeneticTraining;
        search.m_populationSize = 4;
        search.m_maximumGenerations = 3;
        search.m_mutation = 0.5;
        search.m_crossover = 0.9;
        search.m_seed = 5;
        function->SetGeneticSettings(search);
        EXPECT_TRUE(function->PrepareOptimization(&m_db, nullptr, 0, static_cast<std::int32_t>(field)));
        CUDBTradingStyleData& style = function->GetTradingStyle();
        style.m_fitnessFlags = 0;
        style.m_commissionMinimum = 0.0;
        style.m_flags = kTradeLong;
        function->GetFirstTradingValues() = TradingValues(m_closes);

        CUDBFieldGeneticData settings;
        settings.m_flags = CPredictionFunction::kOptimizePostprocessing | std::uint32_t{kGeneticTraining} |
                           CPredictionFunction::kOptimizeElements;
        settings.m_populationSize = 4;
        settings.m_maximumGenerations = 3;
        settings.m_mutation = 1.0;
        settings.m_crossover = 0.8;
        settings.m_seed = 11;
        function->SetNetworkOptimizationSettings(settings);
        EXPECT_TRUE(function->IsMaximizing());
        CGenerationalGeneticAlgorithm algorithm(&prediction::EvaluateNetworkGenome);
        engine::ThreadCallbackScope scope(1, function.get());
        function->SetUpGeneticOptimization(algorithm);
        EXPECT_EQ(algorithm.Run(), 0);
        EXPECT_TRUE(function->RestoreBestGeneticResult());
        EXPECT_TRUE(function->SaveBestAllGenerationsWeights());
        function->WriteGeneticProgressTable(&m_db);

        const auto& best = function->GetBestOfAllGenerations();
        result.fitness = best.fitness;
        result.genome = best.postprocessingGenome;
        result.thresholds = function->GetOutputs().at(0).postprocessing;
        EXPECT_GT(best.fitness, function->GetWorstFitness());
        EXPECT_EQ(best.postprocessingGenome.size(), 4u) << "four thresholds searched";
        for (std::size_t j = 0; j < result.genome.size(); ++j)
            EXPECT_EQ(result.thresholds[j], static_cast<double>(result.genome[j])) << "the kept thresholds " << j;
        // The best network's outputs through its thresholds trade to the recorded fitness.
        EXPECT_TRUE(function->ComputeOutputRanges());
        EXPECT_FLOAT_EQ(function->EvaluateFitness(false), best.fitness);

        EXPECT_EQ(ProgressRows(static_cast<std::int32_t>(field), "_T"), 3 + 2) << "summary, start, 3 generations";
        EXPECT_EQ(ProgressRows(static_cast<std::int32_t>(field), "_S"), 3 + 2) << "the best candidate's search";
        {
            CUDBFieldProgressSet summary(&m_db, static_cast<std::int32_t>(field), "_T");
            summary.SetFilterId("[Index]", -1);
            summary.Open(kDaoReadOnly);
            EXPECT_FALSE(summary.IsEOF());
            EXPECT_EQ(summary.m_value1, best.generation) << "the generation of the best";
            EXPECT_EQ(summary.m_value2, 3.0) << "generations run";
        }
        // The nested searches report their generations as part of a network optimisation.
        EXPECT_NE(std::find(m_prediction.m_iterations.begin(), m_prediction.m_iterations.end(), -1),
                  m_prediction.m_iterations.end());
        EXPECT_EQ(ProgressRows(CPredictionFunction::kNestedProgressField, "_S"), 0) << "emptied at generation end";
        return result;
    };
    const Result first = run();
    const Result second = run();
    prediction::RemovePredictionServices();
    EXPECT_EQ(first.fitness, second.fitness) << "the same seeds repeat the run";
    EXPECT_EQ(first.genome, second.genome);
}

// The population callback installed with the search reaches the prediction of the thread, which
// puts every genome's thresholds in order before the generation is judged; the steady-state
// variant is left alone.
TEST_F(PredictionOptimizationTest, ThePopulationCallbackOrdersTheThresholdsOfEveryGenome)
{
    const long field = AddPredictionField(0x0210);
    auto function = ThresholdPrediction(field);
    AddSamples(*function);
    function->GetOutputs().at(0).range = {-10.0, 10.0, 0.0};
    CUDBFieldGeneticData settings;
    settings.m_flags = kGeneticConstants;
    settings.m_populationSize = 2;
    function->SetGeneticSettings(settings);
    Search search;
    ASSERT_TRUE(function->ConfigureGeneticAlgorithm(search));
    EXPECT_NE(search.GetAlgorithm().m_populationCallback, nullptr);

    std::vector<float> crossed = {1.0f, 2.0f, -1.0f, -3.0f};
    std::vector<float> ordered = {4.0f, 1.0f, -1.0f, -2.0f};
    const std::vector<float> orderedBefore = ordered;
    std::vector<std::span<float>> genomes = {crossed, ordered};
    engine::ThreadCallbackScope scope(1, function.get());
    engine::OnGeneticPopulation(genomes);
    EXPECT_EQ(crossed, (std::vector<float>{1.0f, 1.0f, -1.0f, -3.0f}));
    EXPECT_EQ(ordered, orderedBefore);

    settings.m_flags = kGeneticConstants | kGeneticSteadyState;
    function->SetGeneticSettings(settings);
    std::vector<float> steady = {1.0f, 2.0f, -1.0f, -3.0f};
    std::vector<std::span<float>> one = {steady};
    engine::OnGeneticPopulation(one);
    EXPECT_EQ(steady, (std::vector<float>{1.0f, 2.0f, -1.0f, -3.0f}));
}

// A prediction's search keeps evaluating the genome it is given while the task stops: the value
// is dropped by the algorithm, which the abort answer ends. Without a registered prediction the
// callbacks stop at once.
TEST_F(PredictionOptimizationTest, ThePredictionsFitnessCallbackEvaluatesWhileItAborts)
{
    const std::vector<float> genes = {3.0f, 2.0f, 1.0f, 0.0f};
    int abort = 0;
    EXPECT_EQ(engine::EvaluateGenomeCallback(genes, abort), 0.0f);
    EXPECT_EQ(abort, 1);
    EXPECT_EQ(prediction::OnNetworkEpochEnded(nullptr), 1) << "no context: the engine stops training";

    const long field = AddPredictionField(0x0210);
    auto function = ThresholdPrediction(field);
    CUDBFieldGeneticData settings;
    settings.m_flags = kGeneticConstants;
    function->SetGeneticSettings(settings);
    m_prediction.m_stoppedTask = 1;
    engine::ThreadCallbackScope scope(1, function.get());
    abort = 0;
    EXPECT_EQ(engine::EvaluateFunctionGenome(genes, abort), function->GetNoFitnessValue())
        << "no trading values: nothing to score";
    EXPECT_EQ(abort, 1);
    EXPECT_EQ(function->GetOutputs().at(0).postprocessing, (std::array<double, 4>{3.0, 2.0, 1.0, 0.0}))
        << "the genome was applied all the same";
}

// Input selection with the exclude-disabled flag: every bar is kept raw with all its input
// values, and a candidate that switches an input off gets its training samples rebuilt from them
// with the columns of the inputs still in use.
TEST_F(PredictionOptimizationTest, RawSamplesRebuildTheTrainingDataForTheSelectedInputs)
{
    prediction::InstallPredictionServices();
    const long field = AddPredictionField(0x0210, 0x34 | CPredictionFunction::kOriginExcludeDisabledInputs);
    AddInput(field, 1, m_close, {.samples = 2});
    AddInput(field, 2, m_close, {.processing = kInputOptimize});
    AddInput(field, -1, m_close, {.processingSize = 1});
    CUDBFieldsSet row(&m_db);
    row.SetFilterId(CUDBFieldsTable::kFieldID, field);
    row.Open();
    std::unique_ptr<CFunction> created = engine::CreateFieldFunction(m_db, row, false);
    prediction::RemovePredictionServices();
    ASSERT_NE(created, nullptr);
    auto& function = static_cast<CPredictionFunction&>(*created);
    CFunctionInputPtrList inputs;
    CFunctionOutputPtrList outputs;
    engine::BindFunctionInputs(m_db, row, created.get(), inputs);
    engine::BindFunctionOutputs(m_db, row, created.get(), inputs, outputs);
    function.Initialize(inputs, outputs, false);
    ASSERT_TRUE(function.LoadNetworkSettings(false));
    EXPECT_FALSE(function.RebuildSamplesForSelectedInputs()) << "nothing raw to rebuild from";

    ASSERT_EQ(function.GatherOptimizationData(&m_db, inputs, outputs), CPredictionFunction::kGatherDone)
        << MessageTexts();
    ASSERT_GE(function.GetRawSampleCount(), kBars - 1);
    for (int i = 0; i < function.GetRawSampleCount(); ++i) {
        const CNumericVector* raw = function.GetRawInputs(i);
        ASSERT_NE(raw, nullptr);
        ASSERT_EQ(raw->Size(), 4) << "three inputs and the date";
        int bar = 0;
        while (bar < kBars && Day(bar).Value() != (*raw)[3])
            ++bar;
        ASSERT_LT(bar, kBars);
        EXPECT_EQ((*raw)[0], m_closes[static_cast<std::size_t>(bar)]);
        EXPECT_EQ((*raw)[1], m_closes[static_cast<std::size_t>(bar)]);
    }
    ASSERT_EQ(function.GetNetworkInputCount(), 3);
    const auto before = function.GetSamples(0);
    const int accepted = before.counters[CPredictionFunction::kSamplesAccepted];
    ASSERT_GT(accepted, 0);

    inputs[1]->m_processingFlags |= kInputDisabled;
    ASSERT_TRUE(function.BuildInputLayout());
    ASSERT_EQ(function.GetNetworkInputCount(), 2);
    ASSERT_TRUE(function.RebuildSamplesForSelectedInputs());
    const auto& after = function.GetSamples(0);
    EXPECT_EQ(after.counters[CPredictionFunction::kSamplesAccepted], accepted);
    ASSERT_EQ(after.inputFloats.size(), static_cast<std::size_t>(after.capacity) * 2);
    for (int s = 0; s < accepted; ++s) {
        // Close and the bar before stay; the switched-off column is gone.
        EXPECT_EQ(after.inputFloats[static_cast<std::size_t>(2 * s)],
                  before.inputFloats[static_cast<std::size_t>(3 * s)]);
        EXPECT_EQ(after.inputFloats[static_cast<std::size_t>(2 * s + 1)],
                  before.inputFloats[static_cast<std::size_t>(3 * s + 1)]);
        EXPECT_EQ(after.desiredFloats[static_cast<std::size_t>(s)], before.desiredFloats[static_cast<std::size_t>(s)]);
    }
}

// In check mode the trading values of the cross-validation samples' dates are the check list; the
// bar ranges follow the sample subsets.
TEST_F(PredictionOptimizationTest, CheckModeTakesTheCrossValidationDatesForTheCheckFitness)
{
    const long field = AddPredictionField(0x0210);
    auto function = ThresholdPrediction(field);
    function->SetTrainingSplit(20, 0, 0);
    ASSERT_TRUE(function->AllocateSampleStore(kBars, false));
    for (int bar = 0; bar < kBars; ++bar) {
        CNumericVector desired(1);
        desired[0] = m_closes[static_cast<std::size_t>(bar)];
        function->AddTrainingSample(Bar(bar), desired, false, Day(bar), false);
    }
    std::vector<std::unique_ptr<CNumericVector>> kept;
    for (int bar = 0; bar < kBars; ++bar)
        kept.push_back(std::make_unique<CNumericVector>(Bar(bar), Day(bar).Value()));
    function->SetInputVectors(std::move(kept));
    CUDBFieldGeneticData settings;
    settings.m_flags = CPredictionFunction::kOptimizePostprocessing | std::uint32_t{kGeneticTraining};
    function->SetNetworkOptimizationSettings(settings);
    function->GetNetworkTradingValues(false) = TradingValues(m_closes);
    function->SelectSamplesInOptimizationPeriod();
    EXPECT_TRUE(function->GetNetworkTradingValues(true).empty()) << "not in check mode";
    function->ComputeOptimizationPeriod();
    EXPECT_EQ(function->GetNetworkPeriodFrom(false), 0);
    EXPECT_EQ(function->GetNetworkPeriodTo(false), 23) << "the training subset's bars";

    settings.m_flags |= CPredictionFunction::kNetworkCheckMode;
    function->SetNetworkOptimizationSettings(settings);
    function->SelectSamplesInOptimizationPeriod();
    const auto& check = function->GetNetworkTradingValues(true);
    ASSERT_EQ(check.size(), 5u) << "bars 24 to 28 trade; bar 29 has no trading value";
    EXPECT_EQ(check.front().m_date, Day(24));
    EXPECT_EQ(function->GetNetworkTradingValues(false).size(), 24u);
    EXPECT_EQ(function->GetNetworkPeriodFrom(true), 24);
    EXPECT_EQ(function->GetNetworkPeriodTo(true), 29);
    EXPECT_EQ(function->GetNetworkPeriodTo(false), 23);
}

// What an optimisation found goes back into the field's rows; without the weight file the answer
// is false, everything else written all the same.
TEST_F(PredictionOptimizationTest, StoringTheOptimisedSetUpWritesTrainingComponentsAndInputs)
{
    const long field = AddPredictionField(0x0210);
    AddInput(field, 1, m_close, {.samples = 2});
    AddInput(field, 2, m_close, {.processing = kInputOptimize});
    AddInput(field, -1, m_close, {.processingSize = 1});
    prediction::InstallPredictionServices();
    CUDBFieldsSet row(&m_db);
    row.SetFilterId(CUDBFieldsTable::kFieldID, field);
    row.Open();
    std::unique_ptr<CFunction> created = engine::CreateFieldFunction(m_db, row, false);
    prediction::RemovePredictionServices();
    ASSERT_NE(created, nullptr);
    auto& function = static_cast<CPredictionFunction&>(*created);
    CFunctionInputPtrList inputs;
    CFunctionOutputPtrList outputs;
    engine::BindFunctionInputs(m_db, row, created.get(), inputs);
    engine::BindFunctionOutputs(m_db, row, created.get(), inputs, outputs);
    function.Initialize(inputs, outputs, false);
    ASSERT_TRUE(function.LoadNetworkSettings(false));

    CUDBFieldGeneticData settings;
    settings.m_flags = CPredictionFunction::kOptimizeElements | CPredictionFunction::kOptimizeInputs;
    function.SetNetworkOptimizationSettings(settings);
    const float genome[] = {5, 6, 1}; // two hidden layers, the second input switched off
    ASSERT_TRUE(function.ApplyNetworkGenome(genome));
    EXPECT_FALSE(function.StoreOptimizedSettings()) << "no weight file yet";

    std::vector<short> elements;
    {
        CUDBFieldComponentsSet rows(&m_db);
        rows.SetFilterId(CUDBFieldComponentsSet::kFieldId, field);
        rows.SetSortOrder(CUDBFieldComponentsSet::kParameterOrder);
        rows.Open(kDaoReadOnly);
        int count = 0;
        for (; !rows.IsEOF(); rows.MoveNext(), ++count)
            if (rows.m_pes > 0)
                elements.push_back(rows.m_pes);
        EXPECT_EQ(count, static_cast<int>(function.GetComponents().size()));
    }
    EXPECT_EQ(elements, (std::vector<short>{5, 6}));
    {
        CUDBFieldInputsSet rows(&m_db);
        rows.SetFilterTwoIds(CUDBFieldInputsTable::kPrimaryOutputFieldID, field, CUDBFieldInputsTable::kOrder, 2);
        rows.Open(kDaoReadOnly);
        ASSERT_FALSE(rows.IsEOF());
        EXPECT_EQ(rows.m_processing, kInputOptimize | kInputDisabled);
    }
    {
        CUDBFieldTrainingSet training(&m_db);
        training.SetFilterId(CUDBFieldTrainingTable::kFieldID, field);
        training.Open(kDaoReadOnly);
        ASSERT_FALSE(training.IsEOF());
        EXPECT_EQ(training.m_topology, 0x0210);
        EXPECT_EQ(training.m_klvdllPathName, "?");
        EXPECT_EQ(training.m_epochs, 10);
    }
    {
        CUDBFieldsSet fields(&m_db);
        fields.SetFilterId(CUDBFieldsTable::kFieldID, field);
        fields.Open(kDaoReadOnly);
        EXPECT_TRUE(fields.m_originFlags & kOriginSuppliedWeights);
    }
    std::ofstream(function.GetWeightFilePath()) << "weights";
    EXPECT_TRUE(function.StoreOptimizedSettings());
}

} // namespace
