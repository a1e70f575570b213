// The optimisable function: subsets and periods of the optimisation range, the constants of a
// calculation searched by a seeded genetic algorithm against a trading fitness.

#include "CalculationTestFixture.h"

#include "database/portfolio/tables/UDBFieldProgressTable.h"
#include "engine/functions/GeneticAlgorithmSearch.h"
#include "prediction/GenerationalGeneticAlgorithm.h"

#include "database/common/MarketType.h"
#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "database/portfolio/tables/UDBTradingFieldsTable.h"
#include "database/portfolio/tables/UDBTradingFitnessTable.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "database/portfolio/tables/UDBTradingStylesTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"

#include <cfloat>
#include <climits>

using namespace calctest;

namespace {

using Search = engine::GeneticAlgorithmSearch<CGenerationalGeneticAlgorithm, CGenome>;

constexpr int kConstantSignal = 20101; // the value of input 2, whatever input 1 is
constexpr int kLagAndLead = 20102;     // five bars back, one ahead
constexpr int kTwoConstants = 20103;   // input 1 scaled by input 2 plus input 3
constexpr int kBelowThreshold = 20104; // long while input 1 is below input 2, else out

class OptimizableFunctionTest : public CalculationTest {
protected:
    void SetUp() override
    {
        CalculationTest::SetUp();
        // Where the field's trading style is kept.
        CUDBTradingStylesTable styles(&m_db);
        CUDBTradingFieldsTable styleFields(&m_db);
        CUDBTradingFitnessTable styleFitness(&m_db);
        CUDBTradingUsageTable usage(&m_db);
        CUDBDataTradingTable dataTrading(&m_db);
        CreateTables({&styles, &styleFields, &styleFitness, &usage, &dataTrading});
        AddDefinition(kConstantSignal, engine::kDefinitionFunction, 2);
        AddStep(kConstantSignal, Primitive::Identity, {In(2)});
        AddDefinition(kLagAndLead, engine::kDefinitionFunction, 1);
        AddStep(kLagAndLead, Primitive::Sum, {In(1), C(6)});
        AddStep(kLagAndLead, Primitive::ValueBarsAhead, {In(1), C(1)});
        AddStep(kLagAndLead, Primitive::Add, {StepValue(1), StepValue(2)});
        AddDefinition(kTwoConstants, engine::kDefinitionFunction, 3);
        AddStep(kTwoConstants, Primitive::Multiply, {In(1), In(2)});
        AddStep(kTwoConstants, Primitive::Add, {StepValue(1), In(3)});
        AddDefinition(kBelowThreshold, engine::kDefinitionFunction, 2);
        AddDefInput(kBelowThreshold, 1, engine::kInputSeries);
        AddDefInput(kBelowThreshold, 2, engine::kInputInteger);
        AddStep(kBelowThreshold, Primitive::IsLess, {In(1), In(2)});
        AddStep(kBelowThreshold, Primitive::IfThenElse, {StepValue(1), C(1.0), C(-0.3)});

        m_series = AddSeries({"Close", "Sig", "F"});
        for (int i = 0; i < 30; ++i)
            m_closes.push_back(100.0 + 2.0 * i);
        m_close = AddField(m_series, "Close");
        AddCloses(m_series, m_closes);
    }

    // An optimisable constant input of the field: its value and search range.
    void AddOptimizedConstant(long field, short order, double value, double minimum, double maximum)
    {
        AddInput(field, order, 0, {.value = value, .processing = kInputOptimize});
        m_db.Execute("UPDATE [Field Inputs] SET [Optimization Minimum] = ?, [Optimization Maximum] = ? "
                     "WHERE [Primary Output Field ID] = ? AND [Order] = ?",
                     {DbValue(minimum), DbValue(maximum), DbValue(static_cast<std::int32_t>(field)),
                      DbValue(static_cast<std::int32_t>(order))});
    }

    // "F" on the close scaled by an optimisable constant (1 to 3) plus another (5, 0 to 10).
    long AddTwoConstantsField(double scale = 2.0)
    {
        const long field = AddCalculation(m_series, "F", kTwoConstants);
        AddInput(field, 1, m_close);
        AddOptimizedConstant(field, 2, scale, 1.0, 3.0);
        AddOptimizedConstant(field, 3, 5.0, 0.0, 10.0);
        return field;
    }

    // A function of the field's row and inputs on the series, initialised for optimisation.
    std::unique_ptr<CCalculationFunction> Initialized(long field, long dataId, CFunctionInputPtrList& inputs,
                                                      CFunctionOutputPtrList& outputs)
    {
        LoadInputs(inputs, field, dataId);
        LoadOutputs(outputs, field);
        auto f = MakeFunction(field);
        f->Initialize(inputs, outputs, true);
        return f;
    }

    // A function initialised for optimisation with its input vectors collected.
    std::unique_ptr<CCalculationFunction> Prepare(long field, CFunctionInputPtrList& inputs,
                                                  CFunctionOutputPtrList& outputs)
    {
        auto f = Initialized(field, m_series, inputs, outputs);
        EXPECT_FALSE(f->HasDefinitionError()) << MessageTexts();
        EXPECT_EQ(f->CollectInputVectors(&m_db, inputs, outputs, false), 0);
        return f;
    }

    // The bars the simulator trades on: every price is the close.
    CSignalAnalysisTradingValuesList TradingValues() const { return TradingValues(m_closes); }
    static CSignalAnalysisTradingValuesList TradingValues(const std::vector<double>& closes)
    {
        CSignalAnalysisTradingValuesList list;
        for (int i = 0; i < static_cast<int>(closes.size()); ++i) {
            CSignalAnalysisTradingValues v;
            v.m_barNumber = i + 1;
            v.m_date = Day(i);
            v.m_tradingValue = v.m_limitBasis = v.m_trailBasis = v.m_equityBasis = closes[i];
            v.m_tradingHigh = v.m_tradingLow = v.m_tradingOpen = closes[i];
            list.push_back(v);
        }
        return list;
    }

    static CUDBFieldGeneticData Settings(std::uint32_t flags, std::int32_t seed)
    {
        CUDBFieldGeneticData g;
        g.m_flags = flags;
        g.m_populationSize = 12;
        g.m_mutation = 0.5;
        g.m_crossover = 0.9;
        g.m_maximumGenerations = 6;
        g.m_seed = seed;
        return g;
    }

    // "Sig", long while the oscillator of a cycle series is below its optimisable threshold (1,
    // searched from 1 to 9).
    struct ThresholdField {
        std::vector<double> prices;
        long cycle = 0;
        long field = 0;
    };
    ThresholdField AddThresholdField()
    {
        ThresholdField t;
        CycleSeries cycle = AddCycleSeries();
        t.prices = std::move(cycle.prices);
        t.cycle = cycle.id;
        t.field = AddCalculation(t.cycle, "Sig", kBelowThreshold);
        AddInput(t.field, 1, cycle.osc);
        AddOptimizedConstant(t.field, 2, 1.0, 1.0, 9.0);
        return t;
    }

    void AddGeneticSettings(long field, const CUDBFieldGeneticData& settings)
    {
        CUDBFieldGeneticSet set(&m_db);
        set.Open();
        set.AddNew();
        set.m_fieldID = static_cast<std::int32_t>(field);
        set.m_type = 20;
        set.StoreData(settings);
        set.Update();
    }

    // A shared style scored by its profits alone, without commission.
    CUDBTradingStyleData ProfitStyle(const std::string& name)
    {
        CUDBTradingStyleData style;
        style.m_name = name;
        style.m_fitnessFlags = 0;
        style.m_commissionMinimum = 0.0;
        style.m_flags = kTradeLong;
        EXPECT_TRUE(m_db.SaveTradingStyle(style, true));
        return style;
    }

    double StoredValue(long field, short order)
    {
        CUDBFieldInputsSet rows(&m_db);
        rows.SetFilterTwoIds(CUDBFieldInputsTable::kPrimaryOutputFieldID, field, CUDBFieldInputsTable::kOrder, order);
        rows.Open();
        EXPECT_FALSE(rows.IsEOF());
        EXPECT_EQ(rows.m_inputFieldID, 0);
        return rows.IsEOF() ? M : rows.m_numericValue;
    }

    std::uint32_t OriginFlags(long field)
    {
        CUDBFieldsSet row(&m_db);
        row.SetFilterId(CUDBFieldsTable::kFieldID, field);
        row.Open();
        return row.IsEOF() ? 0 : row.m_originFlags;
    }

    std::vector<double> m_closes;
    long m_series = 0;
    long m_close = 0;
};

// Bars are split into training, cross-validation and testing by percentages (integer counts)
// and the placement order.
TEST_F(OptimizableFunctionTest, SubsetsBySizeAndPlacement)
{
    struct Case {
        int n;
        short crossValidation, testing;
        int placement;
        int first[3], last[3];
    };
    const std::vector<Case> cases = {
        {100, 20, 20, 1, {40, 20, 0}, {99, 39, 19}},
        {10, 15, 15, 0, {0, 8, 9}, {7, 8, 9}},
        {10, 20, 10, 4, {0, 8, 7}, {6, 9, 7}},
        {10, 20, 10, 7, {-1, -1, -1}, {-1, -1, -1}},
    };
    const long field = AddCalculation(m_series, "F", kConstantSignal);
    auto f = MakeFunction(field);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placement);
        f->SetOptimizationRange(DateTime(0.0), DateTime(0.0), c.crossValidation, c.testing, c.placement);
        f->SplitDataSetSizes(c.n);
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(f->GetSubsetFirst(s), c.first[s]) << "subset " << s;
            EXPECT_EQ(f->GetSubsetLast(s), c.last[s]) << "subset " << s;
        }
    }
}

// The first period covers the subsets the flags select, within the optimisation range; without
// a range, or with a placement that gives no subset, it covers every kept bar. With second
// fitness checking the trading values of the cross-validation dates move to the second list.
TEST_F(OptimizableFunctionTest, PeriodsFollowTheRangeAndTheFlags)
{
    const long field = AddCalculation(m_series, "F", kConstantSignal);
    AddInput(field, 1, m_close);
    AddOptimizedConstant(field, 2, 0.0, -1.0, 1.0);
    CFunctionInputPtrList inputs;
    CFunctionOutputPtrList outputs;
    auto f = Prepare(field, inputs, outputs);
    ASSERT_EQ(f->GetBarCount(), 30);

    struct Case {
        const char* name;
        DateTime start, end;
        int placement;
        std::uint32_t flags;
        int from, to; // first period
    };
    const std::vector<Case> cases = {
        {"training of days 10-29", Day(10), Day(29), 0, kGeneticTraining | kGeneticConstants, 10, 25},
        {"training and testing", Day(10), Day(29), 0, kGeneticTraining | kGeneticTesting | kGeneticConstants, 10, 29},
        {"no range", DateTime(0.0), Day(29), 0, kGeneticTraining | kGeneticConstants, 0, 29},
        {"placement without subsets", Day(10), Day(29), 7, kGeneticTraining | kGeneticConstants, 0, 29},
        {"no period flags", Day(10), Day(29), 0, kGeneticConstants, 0, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f->SetOptimizationRange(c.start, c.end, 10, 10, c.placement);
        f->SetGeneticSettings(Settings(c.flags, 1));
        ASSERT_TRUE(f->PrepareOptimization(&m_db, nullptr, 0, 0));
        EXPECT_EQ(f->GetFirstPeriodFrom(), c.from);
        EXPECT_EQ(f->GetFirstPeriodTo(), c.to);
    }
    // Without both dates nothing is split and the subset dates stay null.
    f->SetOptimizationRange(DateTime(0.0), Day(29), 10, 10, 0);
    f->SplitByPercentages();
    EXPECT_EQ(f->GetSubsetStart(COptimizableFunction::kCrossValidation).GetStatus(), DateTime::Status::Null);

    // 20 bars from day 10: 16 training (days 10-25), 2 cross-validation (26-27), 2 testing.
    f->SetOptimizationRange(Day(10), Day(29), 10, 10, 0);
    f->SetGeneticSettings(Settings(kGeneticTraining | kGeneticSecondFitness | kGeneticConstants, 1));
    ASSERT_TRUE(f->PrepareOptimization(&m_db, nullptr, 0, 0));
    EXPECT_EQ(f->GetSubsetStart(COptimizableFunction::kCrossValidation).Value(), Day(26).Value());
    EXPECT_EQ(f->GetSubsetEnd(COptimizableFunction::kCrossValidation).Value(), Day(27).Value());
    f->GetFirstTradingValues() = TradingValues();
    f->SplitSecondPeriod();
    EXPECT_EQ(f->GetFirstTradingValues().size(), 28u);
    ASSERT_EQ(f->GetSecondTradingValues().size(), 2u);
    EXPECT_EQ(f->GetSecondTradingValues()[0].m_date.Value(), Day(26).Value());
    EXPECT_EQ(f->GetFirstPeriodFrom(), 10);
    EXPECT_EQ(f->GetFirstPeriodTo(), 25);
    EXPECT_EQ(f->GetSecondPeriodFrom(), 26);
    EXPECT_EQ(f->GetSecondPeriodTo(), 27);
}

// The calculation moves the start of training and testing back by its lag and lead so that the
// first bar of a period has its history; an unset start stays unset.
TEST_F(OptimizableFunctionTest, PeriodStartsMakeRoomForTheHistory)
{
    const long field = AddCalculation(m_series, "F", kLagAndLead);
    AddInput(field, 1, m_close);
    CFunctionInputPtrList inputs;
    CFunctionOutputPtrList outputs;
    auto f = Prepare(field, inputs, outputs);
    ASSERT_EQ(f->GetLag(), 5);
    ASSERT_EQ(f->GetLead(), 1);
    f->SetSubsetRange(COptimizableFunction::kTraining, 4, 20);
    f->SetSubsetRange(COptimizableFunction::kTestingSubset, -1, -1);
    f->SetSubsetRange(COptimizableFunction::kCrossValidation, 21, 25);
    f->PrepareOptimizationHook();
    EXPECT_EQ(f->GetSubsetFirst(COptimizableFunction::kTraining), 0);
    EXPECT_EQ(f->GetSubsetFirst(COptimizableFunction::kTestingSubset), -1);
    EXPECT_EQ(f->GetSubsetFirst(COptimizableFunction::kCrossValidation), 21) << "not moved";
    f->SetSubsetRange(COptimizableFunction::kTraining, 10, 20);
    f->PrepareOptimizationHook();
    EXPECT_EQ(f->GetSubsetFirst(COptimizableFunction::kTraining), 4);
}

// Genes: one per optimisable constant; a genome too short is unusable, and an unusable candidate
// scores the no-fitness value of the flags.
TEST_F(OptimizableFunctionTest, GenesOfTheConstants)
{
    const long field = AddTwoConstantsField();
    CFunctionInputPtrList inputs;
    CFunctionOutputPtrList outputs;
    auto f = Prepare(field, inputs, outputs);
    const CNumericVector* constants = f->GetOptimizationConstants();
    ASSERT_TRUE(constants);
    EXPECT_EQ((*constants)[0], M);
    EXPECT_EQ((*constants)[1], 2.0);
    EXPECT_EQ((*constants)[2], 5.0);

    const std::vector<float> one{1.5f};
    int position = 0;
    EXPECT_FALSE(f->ApplyGenes(one, position));
    const std::vector<float> two{1.5f, 4.0f};
    position = 0;
    ASSERT_TRUE(f->ApplyGenes(two, position));
    EXPECT_EQ(position, 2);

    // The stored bar is computed with the genome's constants: close * 1.5 + 4.
    CNumericVector out(1);
    f->BeginPeriod(3);
    f->PerformStoredBar(3, out);
    EXPECT_DOUBLE_EQ(out[0], m_closes[3] * 1.5 + 4.0);

    f->SetGeneticSettings(Settings(0, 1));
    EXPECT_EQ(f->GetNoFitnessValue(), -FLT_MAX);
    f->SetGeneticSettings(Settings(kGeneticConstants, 1));
    EXPECT_EQ(f->GetNoFitnessValue(), -1e38f);
    EXPECT_EQ(f->EvaluateGenome(one), -1e38f);

    f->WriteConstantsToInputs(inputs);
    EXPECT_EQ(inputs[1]->m_numericValue, 1.5);
    EXPECT_EQ(inputs[2]->m_numericValue, 4.0);
    EXPECT_EQ(inputs[0]->m_sourceFieldId, m_close) << "a field input stays bound";
}

// An optimised constant without a value takes no gene, so the genes that follow stay in line
// with what ApplyGenes reads. Without stored genetic settings the built-in ones apply.
TEST_F(OptimizableFunctionTest, ValuelessConstantTakesNoGene)
{
    const long field = AddTwoConstantsField(M);
    CFunctionInputPtrList inputs;
    CFunctionOutputPtrList outputs;
    auto f = Prepare(field, inputs, outputs);
    f->LoadGeneticSettings(field);
    EXPECT_EQ(f->GetGeneticFlags(), 2059u) << "the built-in settings of a calculation";
    f->SetGeneticSettings(Settings(kGeneticConstants, 1));
    Search search;
    ASSERT_TRUE(f->PrepareOptimization(&m_db, &search, 0, 0));
    EXPECT_EQ(search.GeneCount(), 1);
    ASSERT_TRUE(f->ApplyGenome(std::vector<float>{7.0f}));
    EXPECT_EQ((*f->GetOptimizationConstants())[2], 7.0);
}

// The stored seed is passed on; INT_MAX asks for a fresh one, which must be a valid seed.
TEST_F(OptimizableFunctionTest, SeedIsStoredOrDrawnInRange)
{
    struct RecordingSearch : Search {
        void Seed(std::int32_t seed) override
        {
            seeds.push_back(seed);
            Search::Seed(seed);
        }
        std::vector<std::int32_t> seeds;
    };
    const long field = AddTwoConstantsField();
    CFunctionInputPtrList inputs;
    CFunctionOutputPtrList outputs;
    auto f = Prepare(field, inputs, outputs);
    RecordingSearch search;
    f->SetGeneticSettings(Settings(kGeneticConstants, 17));
    ASSERT_TRUE(f->PrepareOptimization(&m_db, &search, 0, 0));
    f->SetGeneticSettings(Settings(kGeneticConstants, INT_MAX));
    ASSERT_TRUE(f->ConfigureGeneticAlgorithm(search));
    ASSERT_EQ(search.seeds.size(), 2u);
    EXPECT_EQ(search.seeds[0], 17);
    EXPECT_GE(search.seeds[1], 0);
    EXPECT_LT(search.seeds[1], INT_MAX);
}

// The style's genes: modes as integer genes, values as integer genes only for a style counting in
// points; a genome writes them back into the style, and one too short is unusable.
TEST_F(OptimizableFunctionTest, StyleGenesFollowTheStyle)
{
    const long field = AddCalculation(m_series, "F", kConstantSignal);
    auto f = MakeFunction(field);
    CUDBTradingStyleData& style = f->GetTradingStyle();
    style.m_flags = kTradeLong | kLimitOrders;
    style.m_limit = -0.5;
    style.m_optimizationFlags = kOptLimitUse | kOptLimitValue;
    const CUDBTradingStyleData start = style;
    {
        Search search;
        f->AddStyleGenes(search);
        const auto& genes = search.GetAlgorithm().m_genes;
        ASSERT_EQ(genes.size(), 2u);
        EXPECT_EQ(genes[0].kind, CGeneticAlgorithm::IntegerGene);
        EXPECT_EQ(genes[0].initial, 2.0f) << "limit orders on, limit below the price";
        EXPECT_EQ(genes[1].kind, CGeneticAlgorithm::RealGene);
        EXPECT_EQ(genes[1].initial, 0.5f);
    }
    struct Case {
        std::vector<float> genome;
        bool limitOrders;
        double sign; // of the limit: the gene sets its size
    };
    for (const Case& c : std::vector<Case>{{{1.0f, 0.8f}, true, 1.0}, {{0.0f, 0.8f}, false, -1.0}}) {
        style.Assign(start, true);
        int position = 0;
        ASSERT_TRUE(f->ApplyStyleGenes(c.genome, position));
        EXPECT_EQ(position, 2);
        EXPECT_EQ((style.m_flags & kLimitOrders) != 0, c.limitOrders);
        EXPECT_DOUBLE_EQ(style.m_limit, c.sign * 0.8f);
    }
    int position = 0;
    EXPECT_FALSE(f->ApplyStyleGenes(std::vector<float>{1.0f}, position));

    // Values in points are whole numbers.
    style.Assign(start, true);
    style.m_optimizationFlags = kOptLimitValue | kOptStopLossValue | kOptStopProfitValue;
    style.m_flags |= kFixedStopLoss | kProfitStop;
    for (const bool points : {true, false}) {
        style.m_marketType = points ? kMarketForexSpot : kMarketStockEtf;
        style.m_flags = points ? (style.m_flags | kOffsetsInPoints) : (style.m_flags & ~kOffsetsInPoints);
        Search search;
        f->AddStyleGenes(search);
        ASSERT_EQ(search.GeneCount(), 3);
        for (const auto& gene : search.GetAlgorithm().m_genes)
            EXPECT_EQ(gene.kind, points ? CGeneticAlgorithm::IntegerGene : CGeneticAlgorithm::RealGene);
    }
}

// End to end: a threshold field on a cyclic series, with its genetic settings and trading style
// stored in the portfolio, is searched from a poor start to the threshold that scores best of all
// (found by trying each), the threshold is written into its input row and the field marked; the
// same seed repeats the search exactly.
TEST_F(OptimizableFunctionTest, SearchFindsTheBestThresholdAndStoresIt)
{
    const auto [prices, cycle, field] = AddThresholdField();
    CUDBFieldGeneticData settings = Settings(kGeneticConstants, 5);
    settings.m_maximumGenerations = 8;
    AddGeneticSettings(field, settings);
    CUDBTradingStyleData style = ProfitStyle("Cycle Style");
    ASSERT_TRUE(m_db.SetFieldTradingStyle(field, 0, style, false, true));

    // Copies of the bindings: clang 14 cannot capture structured bindings.
    auto prepare = [&, prices = prices, cycle = cycle, field = field](CFunctionInputPtrList& inputs,
                                                                      CFunctionOutputPtrList& outputs, Search* search) {
        auto f = Initialized(field, cycle, inputs, outputs);
        EXPECT_FALSE(f->HasDefinitionError()) << MessageTexts();
        EXPECT_EQ(f->CollectInputVectors(&m_db, inputs, outputs, false), 0);
        f->LoadGeneticSettings(field);
        EXPECT_EQ(f->GetGeneticSettings().m_populationSize, 12);
        EXPECT_TRUE(f->PrepareOptimization(&m_db, search, 0, field));
        EXPECT_EQ(f->GetTradingStyle().m_tradingStyleId, style.m_tradingStyleId) << "the field's own style";
        f->GetFirstTradingValues() = TradingValues(prices);
        f->SplitSecondPeriod();
        return f;
    };

    // Every threshold tried: the best one is the known optimum.
    float best = -FLT_MAX, start = 0.0f;
    int bestThreshold = 0;
    {
        CFunctionInputPtrList inputs;
        CFunctionOutputPtrList outputs;
        auto f = prepare(inputs, outputs, nullptr);
        for (int t = 1; t <= 9; ++t) {
            ASSERT_TRUE(f->ApplyGenome(std::vector<float>{static_cast<float>(t)}));
            const float fitness = f->EvaluateFitness(false);
            if (t == 1)
                start = fitness;
            if (fitness > best)
                best = fitness, bestThreshold = t;
        }
    }
    ASSERT_EQ(bestThreshold, 6) << "the climb is held to its top";
    ASSERT_GT(best, start);

    struct Result {
        double threshold;
        float fitness, initial;
    };
    auto optimise = [&] {
        CFunctionInputPtrList inputs;
        CFunctionOutputPtrList outputs;
        Search search;
        auto f = prepare(inputs, outputs, &search);
        EXPECT_EQ(search.GeneCount(), 1);
        EXPECT_EQ(f->RunOptimization(search, 0), 0);
        EXPECT_EQ(f->GetGenerationCounter(), 8);
        f->StoreOptimizedSettings(inputs);
        return Result{inputs[1]->m_numericValue, f->GetBestFitness(), f->GetInitialFitness()};
    };
    const Result first = optimise();
    EXPECT_EQ(first.threshold, bestThreshold);
    EXPECT_EQ(first.fitness, best);
    EXPECT_LT(first.initial, first.fitness);
    EXPECT_EQ(StoredValue(field, 2), bestThreshold);
    EXPECT_TRUE(OriginFlags(field) & 0x400000) << "optimised settings stored";

    // From the same start the same seed gives the same search.
    m_db.Execute("UPDATE [Field Inputs] SET [Numeric Value] = 1 WHERE [Primary Output Field ID] = ? AND [Order] = 2",
                 {DbValue(static_cast<std::int32_t>(field))});
    const Result again = optimise();
    EXPECT_EQ(again.threshold, first.threshold);
    EXPECT_EQ(again.fitness, first.fitness);
    EXPECT_EQ(again.initial, first.initial);

    // The progress rows: the header row, the initial fitness and one row per generation.
    CUDBFieldProgressSet rows(&m_db, field, "_S");
    rows.Open();
    int count = 0;
    for (; !rows.IsEOF(); rows.MoveNext())
        ++count;
    EXPECT_EQ(count, 2 + 8);
}

// With second-fitness checking the search stops once the fitness on the cross-validation bars has
// not improved for the improvement generations.
TEST_F(OptimizableFunctionTest, SearchStopsWhenTheSecondFitnessNoLongerImproves)
{
    const auto [prices, cycle, field] = AddThresholdField();
    CUDBTradingStyleData style = ProfitStyle("Cycle Style");
    ASSERT_TRUE(m_db.SetFieldTradingStyle(field, 0, style, false, true));

    CFunctionInputPtrList inputs;
    CFunctionOutputPtrList outputs;
    auto f = Initialized(field, cycle, inputs, outputs);
    ASSERT_EQ(f->CollectInputVectors(&m_db, inputs, outputs, false), 0);
    f->SetPeriodFlags(kPeriodDaily); // as the driver does when it binds the outputs
    CUDBFieldGeneticData settings = Settings(kGeneticTraining | kGeneticSecondFitness | kGeneticConstants, 5);
    settings.m_maximumGenerations = 200;
    settings.m_improvementGenerations = 3;
    f->SetGeneticSettings(settings);
    f->SetOptimizationRange(Day(0), Day(39), 20, 20, 0);
    Search search;
    ASSERT_TRUE(f->PrepareOptimization(&m_db, &search, 0, field));
    f->GetFirstTradingValues() = TradingValues(prices);
    f->SplitSecondPeriod();
    ASSERT_EQ(f->GetSecondTradingValues().size(), 8u) << "the cross-validation bars";
    f->RunOptimization(search, 0);
    EXPECT_TRUE(f->IsStopRequested());
    EXPECT_LT(f->GetGenerationCounter(), 20);
    EXPECT_GT(f->GetBestFitness(), f->GetInitialFitness());
}

// The style a field trades with: its own row for the usage; without one the default of its
// series' market type (inherited), and for analysis the trading style.
TEST_F(OptimizableFunctionTest, FieldStyleFallsBackToTheDefaults)
{
    const long field = AddCalculation(m_series, "F", kConstantSignal);
    CUDBTradingStyleData style;
    m_db.GetFieldTradingStyle(field, 0, style, 0, true);
    EXPECT_EQ(style.m_tradingStyleId, 0) << "no style stored at all";
    m_db.CreateDefaultTradingStyles();
    const long marketDefault = m_db.GetDefaultTradingStyleId(kMarketStockEtf, true, true);
    ASSERT_GT(marketDefault, 0);
    m_db.GetFieldTradingStyle(field, 0, style, 0, true);
    EXPECT_EQ(style.m_tradingStyleId, marketDefault);
    EXPECT_TRUE(style.m_inherited);
    m_db.GetFieldTradingStyle(field, 0, style, 0, false);
    EXPECT_EQ(style.m_tradingStyleId, 0) << "without defaults only the field's own row counts";

    CUDBTradingStyleData own = ProfitStyle("Own Style");
    ASSERT_TRUE(m_db.SetFieldTradingStyle(field, 0, own, false, true));
    for (short usage : {0, 1}) {
        m_db.GetFieldTradingStyle(field, usage, style, 0, true);
        EXPECT_EQ(style.m_tradingStyleId, own.m_tradingStyleId) << "usage " << usage;
        EXPECT_FALSE(style.m_inherited);
    }
}

// With the style optimised too, the field gets a private copy of its style with the genes found,
// used for trading and analysis alike; the shared style it started from is left as it was.
TEST_F(OptimizableFunctionTest, OptimisedStyleBecomesTheFieldsOwn)
{
    const auto [prices, cycle, field] = AddThresholdField();
    CUDBTradingStyleData shared = ProfitStyle("Shared Style");
    shared.m_optimizationFlags = kOptDirection;
    ASSERT_TRUE(m_db.SaveTradingStyle(shared, true));
    ASSERT_TRUE(m_db.SetFieldTradingStyle(field, 0, shared, false, true));

    CFunctionInputPtrList inputs;
    CFunctionOutputPtrList outputs;
    auto f = Initialized(field, cycle, inputs, outputs);
    ASSERT_EQ(f->CollectInputVectors(&m_db, inputs, outputs, false), 0);
    f->SetGeneticSettings(Settings(kGeneticConstants | kGeneticStyle, 3));
    Search search;
    ASSERT_TRUE(f->PrepareOptimization(&m_db, &search, 0, field));
    EXPECT_EQ(search.GeneCount(), 2) << "the threshold and the trade directions";
    f->GetFirstTradingValues() = TradingValues(prices);
    ASSERT_EQ(f->RunOptimization(search, 0), 0);
    f->StoreOptimizedSettings(inputs);

    for (short usage : {0, 1}) {
        SCOPED_TRACE(usage);
        CUDBTradingStyleData own;
        m_db.GetFieldTradingStyle(field, usage, own, 0, false);
        EXPECT_GT(own.m_tradingStyleId, 0);
        EXPECT_NE(own.m_tradingStyleId, shared.m_tradingStyleId);
        EXPECT_EQ(own.m_parentFieldId, field);
        EXPECT_EQ(own.m_flags & kTradeDirectionMask, f->GetTradingStyle().m_flags & kTradeDirectionMask);
    }
    CUDBTradingStyleData before;
    before.m_tradingStyleId = shared.m_tradingStyleId;
    ASSERT_TRUE(m_db.LoadTradingStyle(before, 0, 0, false));
    EXPECT_EQ(before.m_flags & kTradeDirectionMask, kTradeLong);

    // A second optimisation updates the private style in place.
    const std::int32_t privateId = f->GetTradingStyle().m_tradingStyleId;
    f->StoreOptimizedSettings(inputs);
    CUDBTradingStyleData own;
    m_db.GetFieldTradingStyle(field, 0, own, 0, false);
    EXPECT_EQ(own.m_tradingStyleId, privateId);
}

// Storing constants edits the rows of matching order and appends an input whose row is gone.
TEST_F(OptimizableFunctionTest, StoringConstantsEditsRowsAndAppendsTheMissingOne)
{
    const long field = AddTwoConstantsField();
    CFunctionInputPtrList inputs;
    CFunctionOutputPtrList outputs;
    auto f = Prepare(field, inputs, outputs);
    m_db.Execute("DELETE FROM [Field Inputs] WHERE [Primary Output Field ID] = ? AND [Order] = 3",
                 {DbValue(static_cast<std::int32_t>(field))});
    f->SetGeneticSettings(Settings(kGeneticConstants, 1));
    const std::vector<float> genes{2.5f, 7.0f};
    int position = 0;
    ASSERT_TRUE(f->ApplyGenes(genes, position));
    f->StoreOptimizedSettings(inputs);
    EXPECT_EQ(StoredValue(field, 2), 2.5);
    EXPECT_EQ(StoredValue(field, 3), 7.0);
    EXPECT_TRUE(OriginFlags(field) & 0x400000);
}

} // namespace
