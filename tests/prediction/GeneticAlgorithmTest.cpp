/*
 * Checks the genetic algorithm in its generational and steady-state forms, from setters, gene
 * operators, selection and sorting up to whole runs, mostly by minimising a sum of squares.
 * Fitness functions and callbacks are plain functions without a context argument, so they report
 * through globals: the fixture resets the evaluation log and the abort number, and tests reset the
 * other globals they use. Several tests bypass evaluation by writing fitness values straight into
 * the genomes; they then have to set the evaluated flags or clear the sorted flag themselves,
 * because a direct write updates neither.
 */
#include "prediction/GenerationalGeneticAlgorithm.h"
#include "prediction/SteadyStateGeneticAlgorithm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

std::vector<float> g_evaluated; // every fitness value in evaluation order
// Counted from zero: 3 aborts the fourth evaluation, when three values are already logged. The
// default -1 matches no log size and so switches aborting off.
int g_abortAt = -1;             // evaluation number that asks to abort

// Sum of the squared genes, with its minimum 0 where all genes are 0. The abort test runs before
// the value is logged, so an aborted call leaves the log unchanged, and further calls abort too
// until the log is cleared or the number changes.
float Sphere(CGenome& genome, int& abort)
{
    if (static_cast<int>(g_evaluated.size()) == g_abortAt) {
        abort = 1;
        return 0.0f;
    }
    float sum = 0.0f;
    for (float gene : genome.m_genes)
        sum += gene * gene;
    g_evaluated.push_back(sum);
    return sum;
}

// A flat landscape for the convergence tests: the best and the average fitness cannot move. It
// logs nothing, so g_evaluated says nothing about runs that use it.
float Constant(CGenome&, int&)
{
    return 1.0f;
}

class GeneticAlgorithmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_evaluated.clear();
        g_abortAt = -1;
    }

    // Each gene ranges over -5..5 and starts at 4, which adds 16 to the fitness of the first
    // genome, well away from the optimum. A failed assertion here returns from this helper only;
    // the calling test goes on.
    static void AddSphereGenes(CGeneticAlgorithm& ga, int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(ga.AddRealGene(-5.0f, 5.0f, 4.0f, CGeneticAlgorithm::GaussianMutation), 0);
    }
};

// Lets one test body run both forms through the base class. A steady-state generation evaluates a
// single genome, so callers give that form a much higher generation limit.
std::unique_ptr<CGeneticAlgorithm> MakeAlgorithm(bool steadyState, CGenomePopulation::FitnessFunction fitness)
{
    if (steadyState)
        return std::make_unique<CSteadyStateGeneticAlgorithm>(fitness);
    return std::make_unique<CGenerationalGeneticAlgorithm>(fitness);
}

TEST_F(GeneticAlgorithmTest, SameSeedRepeatsTheRun)
{
    for (bool steadyState : {false, true}) {
        std::vector<std::vector<float>> runs;
        std::vector<std::vector<float>> bests;
        // The first two runs share a seed and must agree; the third guards against a generator
        // that ignores its seed, which would pass the equality checks as well.
        for (int seed : {17, 17, 18}) {
            // The log is emptied per run, otherwise each recorded run would contain the ones
            // before it.
            g_evaluated.clear();
            auto ga = MakeAlgorithm(steadyState, &Sphere);
            ga->m_random.Seed(seed);
            AddSphereGenes(*ga, 4);
            ga->SetMaxGenerations(steadyState ? 400 : 20);
            ga->SetMutationRate(0.2f);
            ASSERT_EQ(ga->Run(), 0);
            // The whole evaluation log is compared, not just the outcome, so a difference in a
            // single draw along the way shows even if both runs end at the same best genome.
            runs.push_back(g_evaluated);
            bests.push_back(ga->GetBestGenome(false).m_genes);
        }
        EXPECT_EQ(runs[0], runs[1]) << "steady state " << steadyState;
        EXPECT_EQ(bests[0], bests[1]);
        EXPECT_NE(runs[0], runs[2]);
    }
}

TEST_F(GeneticAlgorithmTest, SolvesTheSphereWithinItsBudget)
{
    for (bool steadyState : {false, true}) {
        g_evaluated.clear();
        auto ga = MakeAlgorithm(steadyState, &Sphere);
        ga->m_random.Seed(3);
        AddSphereGenes(*ga, 5);
        ga->SetSelection(CGeneticAlgorithm::TournamentSelection);
        ga->SetCrossover(CGeneticAlgorithm::ArithmeticCrossover);
        ga->SetMutationRate(0.1f);
        ga->SetMaxGenerations(steadyState ? 8000 : 300);
        ga->SetTerminationFlags(CGeneticAlgorithm::TerminateOnTarget);
        // The starting genome scores 5 * 16 = 80. To get below 0.01 with five genes, their
        // magnitude must average out at under about 0.045 (the root of 0.01 / 5).
        ga->m_fitnessTarget = 0.01f;
        ASSERT_EQ(ga->Run(), 0);
        const CGenome& best = ga->GetBestGenome(false);
        EXPECT_LT(best.m_fitness, 0.01f) << "steady state " << steadyState;
        EXPECT_TRUE(ga->m_bestValid);
        EXPECT_LT(ga->m_generation, ga->m_maxGenerations) << "the target ends the run early";
        // The steady-state bound is the first population of 50 plus one evaluation for each of
        // 8000 steps; the generational bound is 300 full populations of 50.
        EXPECT_LE(static_cast<int>(g_evaluated.size()), steadyState ? 8050 : 300 * 50);
    }
}

// 0 means accepted and 1 means out of range or unfit for the gene type. 2 marks a custom function
// that was not supplied or, for the population size, a value equal to the current one.
TEST_F(GeneticAlgorithmTest, SettersAnswerTheirCodes)
{
    CGenerationalGeneticAlgorithm ga(&Sphere);
    struct Case {
        const char* what;
        int result;
        int expected;
    };
    auto customMutation = [](CGenome&, int) {};
    // The initialisers of a braced list run from left to right, so the rows are a script on one
    // object and their order matters. "size unchanged" needs the default of 50 still in place,
    // "size back" follows 9999, and the two removals rely on exactly one gene having been accepted
    // before them. NaN needs a row of its own because comparisons with it are false, so a plain
    // test for below 0 or above 1 would let it through.
    const Case cases[] = {
        {"size 10000", ga.SetPopulationSize(10000), 1},
        {"size 0", ga.SetPopulationSize(0), 1},
        {"size unchanged", ga.SetPopulationSize(50), 2},
        {"size 9999", ga.SetPopulationSize(9999), 0},
        {"size back", ga.SetPopulationSize(50), 0},
        {"maximize 2", ga.SetMaximize(2), 1},
        {"maximize 1", ga.SetMaximize(1), 0},
        {"selection 6", ga.SetSelection(6), 1},
        {"custom selection missing", ga.SetSelection(5), 2},
        {"selection best", ga.SetSelection(3), 0},
        {"crossover -1", ga.SetCrossover(-1), 1},
        {"custom crossover missing", ga.SetCrossover(5), 2},
        {"crossover heuristic", ga.SetCrossover(4), 0},
        {"crossover rate 1.5", ga.SetCrossoverRate(1.5f), 1},
        {"crossover rate NaN", ga.SetCrossoverRate(NAN), 1},
        {"crossover rate 0", ga.SetCrossoverRate(0.0f), 0},
        {"mutation rate -0.1", ga.SetMutationRate(-0.1f), 1},
        {"mutation rate 1", ga.SetMutationRate(1.0f), 0},
        {"retries 0", ga.SetMutationRetries(0), 1},
        {"retries 1000", ga.SetMutationRetries(1000), 1},
        {"retries 999", ga.SetMutationRetries(999), 0},
        {"flags 32", ga.SetTerminationFlags(32), 1},
        {"flags 31", ga.SetTerminationFlags(31), 0},
        {"generations 0", ga.SetMaxGenerations(0), 1},
        {"seconds 8640000", ga.SetMaxSeconds(8640000), 1},
        {"seconds 8639999", ga.SetMaxSeconds(8639999), 0},
        {"interval -1", ga.SetStatisticsInterval(-1), 1},
        {"binary gene with gaussian", ga.AddBinaryGene(0.0f, CGeneticAlgorithm::GaussianMutation), 1},
        {"integer gene with flip", ga.AddIntegerGene(0, 5, 1, CGeneticAlgorithm::FlipMutation), 1},
        {"real gene custom missing", ga.AddRealGene(0, 5, 1, CGeneticAlgorithm::CustomMutationKind), 2},
        {"real gene custom", ga.AddRealGene(0, 5, 1, CGeneticAlgorithm::CustomMutationKind, customMutation), 0},
        {"remove gene 1", ga.RemoveGene(1), 1},
        {"remove gene 0", ga.RemoveGene(0), 0},
    };
    // All setters have already run by now; the loop only compares the collected answers.
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
    // The one accepted gene was removed by the last row, so a count of 0 also shows that the
    // refused additions left nothing behind.
    EXPECT_EQ(ga.GeneCount(), 0);
}

// Gives fitness functions and callbacks access to the algorithm that is calling them. It points at
// a local object of the test and must be set before Run.
CGeneticAlgorithm* g_ga = nullptr;
std::vector<int> g_codes;

// Called from inside Run, so each call below meets a running algorithm. The list is evaluated left
// to right and overwritten on each evaluation, which leaves the answers of the last one for the
// test to read.
float TriesSettersWhileRunning(CGenome&, int&)
{
    g_codes = {g_ga->SetPopulationSize(10), g_ga->SetMutationRate(0.5f),    g_ga->AddRealGene(0, 1, 0, 2),
               g_ga->RemoveGene(0),         g_ga->SetStatisticsInterval(1), g_ga->Run()};
    return 0.0f;
}

TEST_F(GeneticAlgorithmTest, SettersAreRefusedWhileRunning)
{
    CGenerationalGeneticAlgorithm ga(&TriesSettersWhileRunning);
    g_ga = &ga;
    ga.AddRealGene(0, 1, 0, 2);
    ga.SetMaxGenerations(1);
    ASSERT_EQ(ga.Run(), 0);
    // While running, the population size, the mutation rate and adding a gene answer 3, removing a
    // gene and the statistics interval answer 2, and a nested Run answers 4. The code for
    // "running" therefore differs between methods, and 2 means something else in
    // SetPopulationSize.
    EXPECT_EQ(g_codes, (std::vector<int>{3, 3, 3, 2, 2, 4}));
    EXPECT_EQ(ga.m_running, 0);
    // The lock ends with the run: the same call that was refused above is accepted now.
    EXPECT_EQ(ga.SetMutationRate(0.5f), 0);
}

TEST_F(GeneticAlgorithmTest, GenesAreNormalisedOnDefinition)
{
    CGenerationalGeneticAlgorithm ga(&Sphere);
    ga.m_random.Seed(1);
    // Reversed bounds are swapped and then made whole: 10.4 and 1.6 become the range 2..10. The
    // initial value 20 lies above it and is pulled down to 10.
    ASSERT_EQ(ga.AddIntegerGene(10.4f, 1.6f, 20.0f, CGeneticAlgorithm::UniformMutation), 0);
    ASSERT_EQ(ga.AddBinaryGene(0.7f, CGeneticAlgorithm::FlipMutation), 0);
    // Only the bounds need swapping here; -1.25 lies inside -3..3 and a real gene keeps its
    // fraction.
    ASSERT_EQ(ga.AddRealGene(3.0f, -3.0f, -1.25f, CGeneticAlgorithm::NonUniformMutation), 0);
    // FLT_MAX here and INFINITY below are not kept as initial values. The checks ask only for some
    // value inside the range, and a whole one for the integer gene, because the exact result is
    // not fixed.
    ASSERT_EQ(ga.AddIntegerGene(0, 100, FLT_MAX, CGeneticAlgorithm::BoundaryMutation), 0);
    ASSERT_EQ(ga.AddRealGene(-1, 1, INFINITY, CGeneticAlgorithm::GaussianMutation), 0);

    const auto& genes = ga.m_genes;
    EXPECT_EQ(genes[0].minimum, 2.0f);
    EXPECT_EQ(genes[0].maximum, 10.0f);
    EXPECT_EQ(genes[0].initial, 10.0f);
    EXPECT_EQ(genes[1].initial, 1.0f);
    EXPECT_EQ(genes[2].minimum, -3.0f);
    EXPECT_EQ(genes[2].initial, -1.25f);
    EXPECT_EQ(genes[3].initial, std::round(genes[3].initial));
    EXPECT_GE(genes[3].initial, 0.0f);
    EXPECT_LE(genes[3].initial, 100.0f);
    EXPECT_GE(genes[4].initial, -1.0f);
    EXPECT_LE(genes[4].initial, 1.0f);

    // Evaluating with -1 covers the whole population and also builds it, as Initialize has not
    // been called before this.
    ASSERT_EQ(ga.m_population->Evaluate(-1), 0);
    const auto& population = *ga.m_population;
    ASSERT_EQ(population.m_genomes.size(), 50u);
    // The first genome of the evaluation order is the one built from the initial values.
    std::vector<float> initial;
    for (const auto& gene : genes)
        initial.push_back(gene.initial);
    // The genome is looked up by its genes rather than expected in slot 0, so the check does not
    // depend on where evaluation leaves it.
    bool found = false;
    for (const auto& genome : population.m_genomes) {
        found = found || genome->m_genes == initial;
        EXPECT_GE(genome->m_genes[0], 2.0f);
        EXPECT_LE(genome->m_genes[0], 10.0f);
        EXPECT_TRUE(genome->m_genes[1] == 0.0f || genome->m_genes[1] == 1.0f);
    }
    EXPECT_TRUE(found);
}

TEST_F(GeneticAlgorithmTest, FirstGenomeCarriesTheInitialValues)
{
    CGenerationalGeneticAlgorithm ga(&Sphere);
    ga.AddRealGene(-5, 5, 1.5f, 2);
    ga.AddIntegerGene(-5, 5, -2, 2);
    // Initialize builds the genomes without evaluating them, so the one with the initial values
    // can be read from slot 0.
    ASSERT_EQ(ga.m_population->Initialize(), 0);
    EXPECT_EQ(ga.m_population->m_genomes[0]->m_genes, (std::vector<float>{1.5f, -2.0f}));
    // A gene added to a built population: the first genome takes its initial value, all are unevaluated.
    ga.m_population->m_genomes[3]->m_evaluated = 1;
    ga.AddBinaryGene(1.0f, 0);
    EXPECT_EQ(ga.m_population->m_genomes[0]->m_genes, (std::vector<float>{1.5f, -2.0f, 1.0f}));
    // Genome 3 was marked as evaluated by hand just before the gene was added, so this loop shows
    // the flag being dropped and not merely never set.
    for (const auto& genome : ga.m_population->m_genomes) {
        EXPECT_EQ(genome->GeneCount(), 3);
        EXPECT_FALSE(genome->m_evaluated);
    }
    // Removing a gene closes the gap: {1.5, -2, 1} becomes {-2, 1} in genomes that already exist.
    ga.RemoveGene(0);
    EXPECT_EQ(ga.m_population->m_genomes[0]->m_genes, (std::vector<float>{-2.0f, 1.0f}));
}

// Filled by the callbacks below. The fixture does not reset these, so the test that uses them has
// to do it before its run.
int g_pairs = 0, g_singles = 0, g_selections = 0;
std::vector<float> g_parentBest;
std::vector<std::vector<float>> g_bredFirst;

// Picks the last genome whatever its fitness, so the number of calls is the only thing that
// matters. The pointer still belongs to the population.
CGenome* CountingSelection(CGenomePopulation& population)
{
    ++g_selections;
    return population.m_genomes.back().get();
}

// A null second child marks the single breeding that fills an odd place. Both children copy the
// first parent (the end index of CopyGenes is inclusive), so only mutation can make them differ
// from it.
void CountingCrossover(const CGenome& p1, const CGenome&, CGenome* c1, CGenome* c2)
{
    (c2 ? g_pairs : g_singles)++;
    c1->CopyGenes(p1, 0, p1.GeneCount() - 1);
    if (c2)
        c2->CopyGenes(p1, 0, p1.GeneCount() - 1);
}

// Runs at the end of each generation but keeps only the first result, since the vector is no
// longer empty afterwards. That is the best of the parents from which the next population is bred.
void RecordsBest()
{
    if (g_parentBest.empty())
        g_parentBest = g_ga->m_population->GetBest(false).m_genes;
}

// Keeps slot 0 of the population seen while the generation counter is 1, before later generations
// can overwrite it.
void RecordsNewPopulation(CGenomePopulation& population)
{
    if (g_ga->m_generation == 1)
        g_bredFirst.push_back(population.m_genomes[0]->m_genes);
}

TEST_F(GeneticAlgorithmTest, ElitismKeepsTheBestAndBreedsTheRest)
{
    CGenerationalGeneticAlgorithm ga(&Sphere);
    g_ga = &ga;
    g_pairs = g_singles = g_selections = 0;
    g_parentBest.clear();
    g_bredFirst.clear();
    ga.m_random.Seed(11);
    for (int i = 0; i < 3; ++i)
        ga.AddIntegerGene(-50, 50, FLT_MAX, CGeneticAlgorithm::BoundaryMutation);
    ga.SetSelection(CGeneticAlgorithm::CustomSelectionKind, &CountingSelection);
    ga.SetCrossover(CGeneticAlgorithm::CustomCrossoverKind, &CountingCrossover);
    // At rate 1 no pairing skips the crossover, so the counters see all of them.
    ga.SetCrossoverRate(1.0f);
    ga.SetMutationRate(1.0f); // every bred gene moves to a bound
    ga.SetGenerationEndCallback(&RecordsBest);
    ga.m_populationCallback = &RecordsNewPopulation;
    ga.SetMaxGenerations(2);
    ASSERT_EQ(ga.Run(), 0);

    // One of the 50 places goes to the elite, leaving 49 to breed: 24 pairs and one single child.
    // Each of these 25 breedings selects two parents, the single one included, which makes 50
    // selections.
    EXPECT_EQ(g_pairs, 24);
    EXPECT_EQ(g_singles, 1);
    EXPECT_EQ(g_selections, 50);
    ASSERT_EQ(g_bredFirst.size(), 1u);
    EXPECT_EQ(g_bredFirst[0], g_parentBest) << "genome 0 is the parents' best, unmutated";
    EXPECT_EQ(static_cast<int>(g_evaluated.size()), 50 + 49) << "the elite keeps its fitness";
    // Genomes equal to the elite are passed over, as it was not mutated. The others went through
    // boundary mutation at rate 1, so all their genes must sit at -50 or 50.
    for (const auto& genome : ga.m_population->m_genomes) {
        if (genome->m_genes == g_parentBest)
            continue;
        for (float gene : genome->m_genes)
            EXPECT_TRUE(gene == -50.0f || gene == 50.0f);
    }
}

// One roulette case: fitness values in slot order and the weights expected from them. The weights
// are running totals over the best-first order, so the last one is the sum of all and the two
// vectors do not line up by index.
struct WeightCase {
    bool maximize;
    int rank;
    std::vector<float> fitness;
    std::vector<double> weights;
};

TEST_F(GeneticAlgorithmTest, RouletteWeightsFollowTheFitnessSigns)
{
    // Equal values weigh 1 each. Maximising positive values uses the fitness itself: 3, 2, 1 add
    // up to 3, 5, 6. Minimising them uses reciprocals: 1, 2, 4 give 1, 1.5, 1.75. For negative
    // values the two swap, applied to the magnitudes. Mixed signs, a zero where a reciprocal would
    // be needed, or the rank switch fall back to 1 / rank: 1, 1/2, 1/3.
    const WeightCase cases[] = {
        {true, 0, {2, 2, 2}, {1, 2, 3}},
        {false, 0, {2, 2, 2}, {1, 2, 3}},
        {true, 0, {1, 3, 2}, {3, 5, 6}},
        {false, 0, {4, 1, 2}, {1, 1.5, 1.75}},
        {true, 1, {4, 1, 2}, {1, 1.5, 1.5 + 1.0 / 3}},
        {true, 0, {-1, 2, 3}, {1, 1.5, 1.5 + 1.0 / 3}},
        {false, 0, {0, 1, 2}, {1, 1.5, 1.5 + 1.0 / 3}},
        {true, 0, {0, -1, -2}, {1, 1.5, 1.5 + 1.0 / 3}},
        {true, 0, {-2, -1, -4}, {1, 1.5, 1.75}},
        {false, 0, {-2, -1, -4}, {4, 6, 7}},
    };
    for (const WeightCase& c : cases) {
        CGenerationalGeneticAlgorithm ga(&Sphere);
        ga.AddRealGene(0, 1, 0, 2);
        ga.SetPopulationSize(3);
        ga.SetMaximize(c.maximize);
        ga.m_rankRoulette = c.rank;
        ASSERT_EQ(ga.m_population->Initialize(), 0);
        // Fitness is planted by hand, so the flags must claim that evaluation is done; otherwise
        // the values could be replaced by those of the sphere.
        for (std::size_t i = 0; i < 3; ++i) {
            ga.m_population->m_genomes[i]->m_fitness = c.fitness[i];
            ga.m_population->m_genomes[i]->m_evaluated = 1;
        }
        ga.m_population->m_allEvaluated = 1;
        ga.BuildSelectionWeights(*ga.m_population);
        ASSERT_EQ(ga.m_selectionWeights.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(ga.m_selectionWeights[i], c.weights[i], 1e-9) << "case " << (&c - cases) << " weight " << i;
        // Only checks that each draw lands on a real genome with its one gene; how often each is
        // chosen is not tested.
        for (int i = 0; i < 20; ++i) {
            const CGenome& chosen = ga.SelectRoulette(*ga.m_population);
            EXPECT_EQ(chosen.GeneCount(), 1);
        }
    }
}

TEST_F(GeneticAlgorithmTest, SelectionsPickFromTheRightGenomes)
{
    CGenerationalGeneticAlgorithm ga(&Sphere);
    ga.m_random.Seed(4);
    ga.AddRealGene(0, 100, 0, 2);
    ga.SetPopulationSize(11);
    ASSERT_EQ(ga.m_population->Initialize(), 0);
    // The eleven values are 0 to 5 and then 0 to 4, so slots 0 and 6 share the best fitness and
    // slots 1 and 7 the next.
    for (int i = 0; i < 11; ++i) {
        ga.m_population->m_genomes[static_cast<std::size_t>(i)]->m_fitness = static_cast<float>(i % 6); // 0 twice best
        ga.m_population->m_genomes[static_cast<std::size_t>(i)]->m_evaluated = 1;
    }
    ga.m_population->m_allEvaluated = 1;
    ga.SetSelection(CGeneticAlgorithm::BestSelection);
    // Genomes are told apart by address, since the two best have the same fitness. This works
    // because the population holds them by pointer, so reordering does not move the objects.
    std::vector<const CGenome*> seen;
    for (int i = 0; i < 50; ++i) {
        const CGenome& chosen = ga.Select(*ga.m_population);
        EXPECT_EQ(chosen.m_fitness, 0.0f);
        if (std::find(seen.begin(), seen.end(), &chosen) == seen.end())
            seen.push_back(&chosen);
    }
    EXPECT_EQ(seen.size(), 2u) << "ties are chosen at random";
    // Truncation at 20 %: k = 10 * 0.2 = 2, so the first three of the best-first order.
    ga.SetSelection(CGeneticAlgorithm::TruncationSelection);
    // The order begins 0, 0, 1, so no pick may exceed 1.
    for (int i = 0; i < 50; ++i)
        EXPECT_LE(ga.Select(*ga.m_population).m_fitness, 1.0f);
    ga.SetSelection(CGeneticAlgorithm::TournamentSelection);
    ga.m_tournamentSize = 11 * 40; // so many challengers that the best nearly always wins
    EXPECT_EQ(ga.Select(*ga.m_population).m_fitness, 0.0f);
}

// One parent is all 0 and the other all 10, so a copied gene shows its source at once, and two
// complementary children add up to 10 in each place. Fitness is set by hand because the heuristic
// crossover has to know which parent is better.
TEST_F(GeneticAlgorithmTest, CrossoversMixTheParentsAsDefined)
{
    constexpr int n = 8;
    CGenerationalGeneticAlgorithm ga(&Sphere);
    ga.m_random.Seed(21);
    for (int i = 0; i < n; ++i)
        ga.AddRealGene(0, 10, 0, 2);
    CGenome p1, p2, c1, c2;
    p1.Allocate(n);
    p2.Allocate(n);
    for (float& gene : p2.m_genes)
        gene = 10.0f;
    p1.m_fitness = 1.0f; // the better parent when minimising
    p2.m_fitness = 5.0f;
    // Counts the places where neighbouring genes differ. With these parents that is the number of
    // switches between sources: {0, 0, 10, 10} gives 1 and {0, 10, 0} gives 2.
    auto runs = [](const CGenome& genome) {
        int changes = 0;
        for (std::size_t i = 1; i < genome.m_genes.size(); ++i)
            changes += genome.m_genes[i] != genome.m_genes[i - 1];
        return changes;
    };
    for (int trial = 0; trial < 30; ++trial) {
        ga.SetCrossover(CGeneticAlgorithm::OnePointCrossover);
        ga.Cross(p1, p2, &c1, &c2);
        // At most one switch, not exactly one: a cut at the edge leaves a child that comes from
        // one parent alone.
        EXPECT_LE(runs(c1), 1);
        EXPECT_TRUE(c1.m_genes.front() == 0.0f || runs(c1) == 0);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(c1.m_genes[i] + c2.m_genes[i], 10.0f);
        // The crossover must also work when only one child is wanted.
        ga.Cross(p1, p2, &c1, nullptr);
        EXPECT_LE(runs(c1), 1);

        ga.SetCrossover(CGeneticAlgorithm::TwoPointCrossover);
        ga.Cross(p1, p2, &c1, &c2);
        EXPECT_LE(runs(c1), 2);
        if (runs(c1) == 2) {
            EXPECT_EQ(c1.m_genes.front(), 0.0f) << "the middle segment comes from the second parent";
        }
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(c1.m_genes[i] + c2.m_genes[i], 10.0f);

        ga.SetCrossover(CGeneticAlgorithm::UniformCrossover);
        ga.Cross(p1, p2, &c1, &c2);
        // Uniform crossover chooses gene by gene, so the number of switches has no useful bound;
        // what must hold is that the second child gets what the first did not.
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(c1.m_genes[i] + c2.m_genes[i], 10.0f);

        ga.SetCrossover(CGeneticAlgorithm::ArithmeticCrossover);
        ga.Cross(p1, p2, &c1, &c2);
        for (int i = 0; i < n; ++i) {
            // The blend is computed in floating point, so the sum may miss 10 by a rounding error,
            // unlike the plain copies above.
            EXPECT_FLOAT_EQ(c1.m_genes[i] + c2.m_genes[i], 10.0f);
            EXPECT_EQ(c1.m_genes[i], c1.m_genes[0]) << "one blend for the whole genome";
        }

        // The better parent is all 0, the step away from the worse one leaves the range at once:
        // every try fails and the child becomes the worse parent.
        ga.SetCrossover(CGeneticAlgorithm::HeuristicCrossover);
        ga.Cross(p1, p2, &c1, &c2);
        EXPECT_EQ(c1.m_genes, p2.m_genes);
        // The second child does not depend on the tries; it is a copy of the better parent.
        EXPECT_EQ(c2.m_genes, p1.m_genes);
    }
    // Heuristic crossover inside the range: the child lies beyond the better parent.
    for (float& gene : p1.m_genes)
        gene = 6.0f;
    for (float& gene : p2.m_genes)
        gene = 5.0f;
    // Heuristic crossover is still selected from the last trial. The step away from the worse
    // parent is at most the distance 6 - 5 = 1, so genes fall in 6..7, well inside the range
    // 0..10.
    ga.Cross(p1, p2, &c1, &c2);
    for (float gene : c1.m_genes) {
        EXPECT_GE(gene, 6.0f);
        EXPECT_LE(gene, 7.0f);
    }
}

// One- and two-point crossovers splice whole parents gene by gene, in blocks and a tail: every
// child gene is its parent's at the same place, bit for bit (a NaN payload and -0 included), the
// two children are complementary, and the source changes at the crossover points only. A short
// parent still gives what it has and zeros past its end.
TEST_F(GeneticAlgorithmTest, PointCrossoversSpliceTheParentsGeneByGene)
{
    // Compares bit patterns because float comparison would hide what is tested: a NaN is unequal
    // even to itself, and -0 equals +0.
    const auto bits = [](float value) {
        std::uint32_t b;
        std::memcpy(&b, &value, sizeof b);
        return b;
    };
    const float payloadNaN = [] {
        const std::uint32_t b = 0x7fc01234u;
        float value;
        std::memcpy(&value, &b, sizeof value);
        return value;
    }();
    for (int n = 1; n <= 11; ++n) {
        CGenerationalGeneticAlgorithm ga(&Sphere);
        ga.m_random.Seed(17 + n);
        for (int i = 0; i < n; ++i)
            ga.AddRealGene(-100, 100, 0, 2);
        CGenome p1, p2, c1, c2;
        p1.Allocate(n);
        p2.Allocate(n);
        // The value encodes both place and parent: gene 2 is 3 in the first and -3 in the second.
        // A gene copied from the right parent but the wrong place therefore matches neither and
        // fails.
        for (int g = 0; g < n; ++g) {
            p1.m_genes[g] = static_cast<float>(g + 1);
            p2.m_genes[g] = -static_cast<float>(g + 1);
        }
        p1.m_genes[0] = payloadNaN;
        p2.m_genes[static_cast<std::size_t>(n - 1)] = -0.0f;
        for (int kind : {CGeneticAlgorithm::OnePointCrossover, CGeneticAlgorithm::TwoPointCrossover})
            for (int trial = 0; trial < 40; ++trial) {
                ga.SetCrossover(kind);
                // Even trials breed two children and odd ones a single child, so both forms are
                // covered for each length and kind.
                const bool pair = trial % 2 == 0;
                // Children of the right length are written over, not reallocated: stale genes show.
                c1.m_genes.assign(static_cast<std::size_t>(n), 7777.0f);
                c2.m_genes.assign(static_cast<std::size_t>(n), 7777.0f);
                ga.Cross(p1, p2, &c1, pair ? &c2 : nullptr);
                ASSERT_EQ(c1.GeneCount(), n);
                int switches = 0;
                for (int g = 0; g < n; ++g) {
                    // Tells the source of a gene. The parents differ in bits at each place, so the
                    // answer is unambiguous, even for n = 1, where a NaN faces -0.
                    const bool fromFirst = bits(c1.m_genes[g]) == bits(p1.m_genes[g]);
                    ASSERT_TRUE(fromFirst || bits(c1.m_genes[g]) == bits(p2.m_genes[g])) << n << " " << g;
                    if (pair) {
                        ASSERT_EQ(bits(c2.m_genes[g]), bits((fromFirst ? p2 : p1).m_genes[g])) << n << " " << g;
                    }
                    // Counts a switch when this gene and the one before it come from different
                    // parents.
                    if (g > 0)
                        switches += fromFirst != (bits(c1.m_genes[g - 1]) == bits(p1.m_genes[g - 1]));
                }
                EXPECT_LE(switches, kind == CGeneticAlgorithm::OnePointCrossover ? 1 : 2) << n;
            }
        // The short parent has n - 2 genes, so it needs n >= 3 to have one at all.
        if (n < 3)
            continue;
        CGenome shortParent;
        shortParent.Allocate(n - 2);
        for (float& gene : shortParent.m_genes)
            gene = 50.0f;
        for (int kind : {CGeneticAlgorithm::OnePointCrossover, CGeneticAlgorithm::TwoPointCrossover})
            for (int trial = 0; trial < 20; ++trial) {
                ga.SetCrossover(kind);
                ga.Cross(p1, shortParent, &c1, &c2);
                // With n = 5 the short parent fills places 0 to 2 with 50 and has nothing for 3
                // and 4. A gene taken from it there must be exactly +0, not the stale value of an
                // earlier trial or memory past its end.
                for (int g = 0; g < n; ++g) {
                    const std::uint32_t b = bits(c1.m_genes[g]);
                    EXPECT_TRUE(b == bits(p1.m_genes[g]) || (g < n - 2 ? c1.m_genes[g] == 50.0f : b == 0u))
                        << n << " " << g;
                }
            }
    }
}

// The second argument of the mutators is the gene index, and the genes are defined in the order in
// which the loop mutates them: integer, real, binary, real.
TEST_F(GeneticAlgorithmTest, MutationsStayInTheirRanges)
{
    CGenerationalGeneticAlgorithm ga(&Sphere);
    ga.m_random.Seed(8);
    ga.AddIntegerGene(0, 10, 10, CGeneticAlgorithm::GaussianMutation);
    ga.AddRealGene(-1, 1, 0, CGeneticAlgorithm::NonUniformMutation);
    ga.AddBinaryGene(1, CGeneticAlgorithm::FlipMutation);
    ga.AddRealGene(2, 3, 2, CGeneticAlgorithm::BoundaryMutation);
    int clampedAtTop = 0;
    for (int retries : {1, 3}) {
        ga.SetMutationRetries(retries);
        int atTop = 0;
        for (int i = 0; i < 2000; ++i) {
            // A fresh genome for each round keeps the Gaussian start at the top of its range;
            // reusing it would let the gene drift and spoil the counts.
            CGenome genome;
            genome.m_genes = {10.0f, 0.5f, 3.0f, 2.0f};
            ga.MutateGaussian(genome, 0);
            EXPECT_GE(genome.m_genes[0], 0.0f);
            EXPECT_LE(genome.m_genes[0], 10.0f);
            EXPECT_EQ(genome.m_genes[0], std::round(genome.m_genes[0]));
            // Counts the genes that end at the upper bound, which is how clamping after failed
            // retries becomes visible.
            atTop += genome.m_genes[0] == 10.0f;
            ga.MutateNonUniform(genome, 1);
            EXPECT_GE(genome.m_genes[1], -1.0f);
            EXPECT_LE(genome.m_genes[1], 1.0f);
            ga.MutateFlip(genome, 2);
            EXPECT_EQ(genome.m_genes[2], 0.0f) << "any non-zero value flips to 0";
            ga.MutateBoundary(genome, 3);
            EXPECT_TRUE(genome.m_genes[3] == 2.0f || genome.m_genes[3] == 3.0f);
        }
        // From the top of 0..10 with sigma 5 half the draws leave the range: one retry clamps
        // about half, three retries about an eighth (plus draws that round to 10).
        if (retries == 1)
            clampedAtTop = atTop;
        else
            EXPECT_LT(atTop * 2, clampedAtTop);
    }
    // Half of the 2000 draws would be about 1000, so 800 leaves room for chance.
    EXPECT_GT(clampedAtTop, 800);
    // At the last generation the non-uniform step is zero.
    ga.m_generation = ga.m_maxGenerations;
    CGenome genome;
    genome.m_genes = {5.0f, 0.25f, 0.0f, 2.0f};
    ga.MutateNonUniform(genome, 1);
    EXPECT_EQ(genome.m_genes[1], 0.25f);
}

// Time under the test's control, in seconds. It moves by 25 when a generation ends and at no other
// moment, so elapsed times are exact and nothing waits.
std::int64_t g_now = 0;
std::int64_t FakeClock()
{
    return g_now;
}
void AdvanceClock()
{
    g_now += 25;
}

TEST_F(GeneticAlgorithmTest, TimeLimitStopsBeforeTheNextStep)
{
    CGenerationalGeneticAlgorithm ga(&Sphere);
    ga.m_clock = &FakeClock;
    // A start other than 0 matters: time measured from 0 instead of from the start would exceed
    // the limit after the first generation.
    g_now = 1000;
    AddSphereGenes(ga, 2);
    ga.SetPopulationSize(4);
    ga.SetTerminationFlags(CGeneticAlgorithm::TerminateOnTime);
    ga.SetMaxSeconds(60);
    ga.SetGenerationEndCallback(&AdvanceClock);
    ASSERT_EQ(ga.Run(), 0);
    // Generations end at 1025, 1050 and 1075; only the last is more than 60 s after the start.
    EXPECT_EQ(ga.m_generation, 3);
    EXPECT_EQ(ga.m_elapsedSeconds, 75);
    // The start time and the running flag are cleared after the run, while the elapsed time stays
    // readable.
    EXPECT_EQ(ga.m_startTime, 0);
    EXPECT_EQ(ga.m_running, 0);
}

TEST_F(GeneticAlgorithmTest, RunAnswersItsCodes)
{
    // A refused start must not leave the running flag set, or later setters would be refused too.
    CGenerationalGeneticAlgorithm noGenes(&Sphere);
    EXPECT_EQ(noGenes.Run(), 1);
    EXPECT_EQ(noGenes.m_running, 0);

    CSteadyStateGeneticAlgorithm ga(&Sphere);
    AddSphereGenes(ga, 2);
    ga.SetPopulationSize(5);
    ga.SetMaxGenerations(30);
    ASSERT_EQ(ga.Run(), 0);
    EXPECT_EQ(ga.m_generation, 30);
    // The first population counts as generation 1, so a limit of 30 leaves 29 steps.
    EXPECT_EQ(static_cast<int>(g_evaluated.size()), 5 + 29) << "a steady-state step evaluates one genome";
    EXPECT_EQ(ga.Run(), 3) << "the generation limit already holds";
    // Raising the limit lifts the condition that gave 3. The counter goes on from 30 instead of
    // starting again.
    ga.SetMaxGenerations(40);
    ASSERT_EQ(ga.Run(), 0) << "a second run continues the population";
    EXPECT_EQ(ga.m_generation, 40);

    // One genome has converged on every gene before the start.
    CGenerationalGeneticAlgorithm single(&Sphere);
    AddSphereGenes(single, 3);
    single.SetPopulationSize(1);
    single.SetTerminationFlags(CGeneticAlgorithm::TerminateOnGeneConvergence);
    EXPECT_EQ(single.Run(), 3);
}

TEST_F(GeneticAlgorithmTest, AbortedEvaluationsEndTheRun)
{
    CGenerationalGeneticAlgorithm first(&Sphere);
    AddSphereGenes(first, 2);
    // Genomes 0 to 2 get their fitness and the call for genome 3 aborts. No generation has been
    // completed, so Run answers 2.
    g_abortAt = 3;
    EXPECT_EQ(first.Run(), 2);
    EXPECT_EQ(first.m_generation, 0);
    EXPECT_TRUE(first.m_population->m_genomes[2]->m_evaluated);
    EXPECT_FALSE(first.m_population->m_genomes[3]->m_evaluated) << "the aborted value is dropped";
    EXPECT_FALSE(first.m_population->m_allEvaluated);

    // The abort number is compared with the length of the log, so the three values of the first
    // run would shift it if they stayed.
    g_evaluated.clear();
    g_abortAt = 75; // inside the second generation
    CGenerationalGeneticAlgorithm later(&Sphere);
    AddSphereGenes(later, 2);
    // The first 50 evaluations completed a generation, so there is a usable result: Run answers 0
    // although the second generation was cut short, and that one is not counted.
    EXPECT_EQ(later.Run(), 0);
    EXPECT_EQ(later.m_generation, 1);
    EXPECT_EQ(later.GetBestGenome(false).GeneCount(), 2);
}

TEST_F(GeneticAlgorithmTest, ConvergenceCriteriaEndARun)
{
    struct Case {
        int flag;
        CGenomePopulation::FitnessFunction fitness;
        // Exclusive upper limit for the generation at which the run must have stopped.
        int below;
    };
    // Constant fitness: no gain (the slow average closes in by a tenth a generation) and every
    // genome at the average. The sphere with best selection and nothing else: copies of one genome.
    const Case cases[] = {{CGeneticAlgorithm::TerminateOnConvergence, &Constant, 40},
                          {CGeneticAlgorithm::TerminateNearAverage, &Constant, 2},
                          {CGeneticAlgorithm::TerminateOnGeneConvergence, &Sphere, 3}};
    for (const Case& c : cases) {
        CGenerationalGeneticAlgorithm ga(c.fitness);
        ga.AddIntegerGene(0, 3, 1, CGeneticAlgorithm::UniformMutation);
        ga.AddRealGene(0, 3, 1, CGeneticAlgorithm::UniformMutation);
        ga.SetPopulationSize(10);
        // With mutation and crossover off, children are plain copies of the best genome. A random
        // first population is thus uniform after one breeding, which is why gene convergence has
        // to show before generation 3.
        ga.SetMutationRate(0.0f);
        ga.SetSelection(CGeneticAlgorithm::BestSelection);
        ga.SetCrossoverRate(0.0f);
        ga.SetTerminationFlags(c.flag);
        ga.m_convergenceThreshold = 0.01f;
        // An answer of 0 also shows that the criterion did not already hold before the start,
        // which would give 3.
        ASSERT_EQ(ga.Run(), 0);
        EXPECT_LT(ga.m_generation, c.below) << "flag " << c.flag;
        EXPECT_GT(ga.m_generation, 0);
    }
}

TEST_F(GeneticAlgorithmTest, StatisticsAreRecordedAtTheirInterval)
{
    CGenerationalGeneticAlgorithm ga(&Sphere);
    AddSphereGenes(ga, 2);
    ga.SetPopulationSize(6);
    ga.SetMaxGenerations(7);
    ga.SetStatisticsInterval(3);
    ASSERT_EQ(ga.Run(), 0);
    // The seven generations are numbered 0 to 6, and an interval of 3 records numbers 0, 3 and 6.
    ASSERT_EQ(ga.m_history.size(), 3u);
    EXPECT_EQ(ga.m_history[0].generation, 0);
    EXPECT_EQ(ga.m_history[2].generation, 6);
    // The first six log entries are the initial population, so their minimum must be that of
    // record 0.
    EXPECT_EQ(ga.m_history[0].minFitness, *std::min_element(g_evaluated.begin(), g_evaluated.begin() + 6));
    EXPECT_LE(ga.m_history[0].minFitness, ga.m_history[0].averageFitness);
    EXPECT_LE(ga.m_history[0].averageFitness, ga.m_history[0].maxFitness);
    EXPECT_GT(ga.m_history[0].deviation, 0.0f);
    // The kept best covers the whole run, not just the last population, so it must match the
    // lowest value ever logged.
    EXPECT_EQ(ga.m_bestGenome.m_fitness, *std::min_element(g_evaluated.begin(), g_evaluated.end()));
}

TEST_F(GeneticAlgorithmTest, ReusedFitnessSkipsDuplicateEvaluations)
{
    CGenerationalGeneticAlgorithm ga(&Sphere);
    ga.AddIntegerGene(0, 1, 0, CGeneticAlgorithm::UniformMutation);
    ga.SetPopulationSize(20);
    ga.SetMaxGenerations(5);
    ga.m_reuseDuplicateFitness = 1;
    ASSERT_EQ(ga.Run(), 0);
    // Two possible genomes: after the first generation nearly everything is a duplicate.
    EXPECT_LT(static_cast<int>(g_evaluated.size()), 20 + 4 * 19);
}

TEST(Genome, OperationsKeepCountsAndValues)
{
    CGenome a, b;
    EXPECT_EQ(a.GeneCount(), 0);
    EXPECT_EQ(a.m_fitness, 0.0f);
    EXPECT_FALSE(a.m_evaluated);
    a.m_genes = {1, 2, 3, 4};
    b.Allocate(4);
    // Both ends of the range are inclusive, so 2..1 is empty.
    b.CopyGenes(a, 2, 1);
    EXPECT_EQ(b.m_genes, (std::vector<float>{0, 0, 0, 0})) << "nothing when b < a";
    b.CopyGenes(a, 1, 2);
    EXPECT_EQ(b.m_genes, (std::vector<float>{0, 2, 3, 0}));
    // The end is cut to the genes that exist: 3..10 copies gene 3 alone.
    b.CopyGenes(a, 3, 10);
    EXPECT_EQ(b.m_genes[3], 4.0f);
    EXPECT_FALSE(a.Equals(b));
    a.m_fitness = 2.5f;
    a.m_evaluated = 1;
    // Copies fitness and the evaluated flag along with the genes, so a copy needs no new
    // evaluation.
    b.CopyFrom(a);
    EXPECT_TRUE(a.Equals(b));
    EXPECT_EQ(b.m_fitness, 2.5f);
    EXPECT_TRUE(b.m_evaluated);
    b.Grow(6);
    EXPECT_EQ(b.m_genes, (std::vector<float>{1, 2, 3, 4, 0, 0}));
    // Index 0 shifts the rest down; index 9 lies past the end and is ignored.
    b.RemoveGene(0);
    b.RemoveGene(9);
    EXPECT_EQ(b.m_genes, (std::vector<float>{2, 3, 4, 0, 0}));
    b.Allocate(2);
    EXPECT_EQ(b.GeneCount(), 2);
}

TEST(GenomePopulation, BestAndFitnessFigures)
{
    CGenerationalGeneticAlgorithm ga(&Sphere);
    // This reference is used across the setters below, so they must change the population in place
    // and not replace the object.
    CGenomePopulation& population = *ga.m_population;
    // With nothing evaluated there is no best: an empty genome is returned, both extremes answer
    // FLT_MAX and the deviation is 0.
    EXPECT_EQ(population.GetBest(false).GeneCount(), 0);
    EXPECT_EQ(population.GetMinFitness(), FLT_MAX);
    EXPECT_EQ(population.GetMaxFitness(), FLT_MAX);
    EXPECT_EQ(population.GetFitnessDeviation(), 0.0f);
    EXPECT_EQ(population.Evaluate(-1), 1) << "no genes";
    ga.AddRealGene(0, 1, 0, 2);
    ga.SetPopulationSize(4);
    // Index 7 does not exist in a population of 4, which has its own code 6.
    EXPECT_EQ(population.Evaluate(7), 6);
    // Evaluating one genome by index leaves the generation counter alone; only the full evaluation
    // with -1 below advances it.
    ASSERT_EQ(population.Evaluate(2), 0);
    EXPECT_EQ(&population.GetBest(false), population.m_genomes[2].get()) << "the only evaluated genome";
    EXPECT_EQ(ga.m_generation, 0);
    ASSERT_EQ(population.Evaluate(-1), 0);
    EXPECT_EQ(ga.m_generation, 1);
    population.m_genomes[0]->m_fitness = 4;
    population.m_genomes[1]->m_fitness = 2;
    population.m_genomes[2]->m_fitness = 8;
    population.m_genomes[3]->m_fitness = 6;
    // Writing fitness directly does not invalidate the stored order, so the flag has to be cleared
    // or GetBest could answer from the old one.
    population.m_sorted = 0;
    EXPECT_EQ(population.GetBest(false).m_fitness, 2.0f);
    EXPECT_EQ(population.GetMinFitness(), 2.0f);
    EXPECT_EQ(population.GetMaxFitness(), 8.0f);
    EXPECT_EQ(population.GetAverageFitness(), 5.0f);
    // Sample deviation: around the mean 5 the squares are 1 + 9 + 9 + 1 = 20, divided by n - 1 =
    // 3, so the root is about 2.58.
    EXPECT_NEAR(population.GetFitnessDeviation(), std::sqrt(20.0 / 3.0), 1e-6);
    // Here the test does not clear the sorted flag: changing the direction must by itself make the
    // best move from 2 to 8.
    ga.SetMaximize(1);
    EXPECT_EQ(population.GetBest(false).m_fitness, 8.0f);
    EXPECT_EQ(ga.GetBestGenome(false).m_fitness, 8.0f) << "a strictly better best replaces the kept one";
    EXPECT_EQ(ga.m_bestGeneration, 0);
    // With keeping switched off, the algorithm hands out an empty genome even though the
    // population still has a best one.
    ga.m_keepBest = 0;
    EXPECT_EQ(ga.GetBestGenome(false).GeneCount(), 0);
}

} // namespace

namespace {

TEST(GenomePopulation, SortsBestFirstAfterAnyChange)
{
    CGenerationalGeneticAlgorithm ga(&Sphere);
    ga.m_random.Seed(2);
    ga.AddRealGene(0, 1, 0, 2);
    ga.SetPopulationSize(30);
    CGenomePopulation& population = *ga.m_population;
    ASSERT_EQ(population.Initialize(), 0);
    // Reaches the genome that sits in slot i at this moment, so after a sort index 29 means the
    // worst one.
    auto fitness = [&](std::size_t i) -> float& { return population.m_genomes[i]->m_fitness; };
    // The flag is cleared because the fitness values were written directly. The assertion leaves
    // only this lambda on failure, not the test.
    auto check = [&](bool maximize) {
        population.m_sorted = 0;
        population.Sort();
        for (std::size_t i = 1; i < population.m_genomes.size(); ++i)
            ASSERT_TRUE(maximize ? fitness(i - 1) >= fitness(i) : fitness(i - 1) <= fitness(i)) << i;
    };
    for (int maximize : {0, 1}) {
        ga.SetMaximize(maximize);
        for (std::size_t i = 0; i < 30; ++i)
            fitness(i) = static_cast<float>(ga.m_random.Uniform());
        check(maximize);
        fitness(29) = maximize ? 5.0f : -5.0f; // the replaced worst becomes the best
        check(maximize);
        EXPECT_EQ(fitness(0), maximize ? 5.0f : -5.0f);
        // Moves a copy of a middle value to the end, so that the sort has to place it beside its
        // equal.
        fitness(29) = fitness(14); // a tie in the middle
        check(maximize);
        // Gives a genome near the front the worst value, so the order breaks in the middle and not
        // just at the end.
        fitness(3) = maximize ? -1.0f : 9.0f; // not the last genome
        check(maximize);
    }
}


// Populations of every size around the vector width and the counting limit, with runs of equal
// fitness among identical and among different genomes: each sort keeps every genome exactly once,
// best first, and identical ties stay together.
TEST(GenomePopulation, SortKeepsEveryGenomeThroughTies)
{
    for (int size : {1, 2, 7, 8, 9, 50, 256, 257, 600}) {
        // The two bits of the variant are independent: bit 0 sets the direction and bit 1 adds
        // ties between different genomes, so 3 maximises with such ties.
        for (int variant = 0; variant < 4; ++variant) {
            const int maximize = variant & 1;
            const bool differentTies = variant & 2;
            CGenerationalGeneticAlgorithm ga(&Sphere);
            ga.m_random.Seed(size + maximize);
            ga.AddRealGene(0, 1, 0, 2);
            ga.AddRealGene(0, 1, 0, 2);
            ga.SetPopulationSize(size);
            ga.SetMaximize(maximize);
            CGenomePopulation& population = *ga.m_population;
            ASSERT_EQ(population.Initialize(), 0);
            std::vector<const CGenome*> before;
            // CopyFrom also copies fitness, so slots 3 and 4 tie with the same genes. With
            // different ties slot 5 then repeats the fitness of slot 4 but keeps its own genes,
            // which makes a run of three equal values over two distinct genomes.
            for (std::size_t i = 0; i < population.m_genomes.size(); ++i) {
                CGenome& genome = *population.m_genomes[i];
                genome.m_evaluated = 1;
                // Slots 3k and 3k+1 carry the same genes; with different ties every fifth fitness
                // also repeats the one before.
                if (i % 3 == 1)
                    genome.CopyFrom(*population.m_genomes[i - 1]);
                else
                    genome.m_fitness = differentTies && i % 5 == 0 && i > 0
                                           ? population.m_genomes[i - 1]->m_fitness
                                           : static_cast<float>(ga.m_random.Uniform());
                before.push_back(&genome);
            }
            population.m_sorted = 0;
            population.Sort();
            std::vector<const CGenome*> after;
            for (std::size_t i = 0; i < population.m_genomes.size(); ++i) {
                after.push_back(population.m_genomes[i].get());
                if (i > 0) {
                    const float previous = population.m_genomes[i - 1]->m_fitness;
                    const float current = population.m_genomes[i]->m_fitness;
                    ASSERT_TRUE(maximize ? previous >= current : previous <= current) << size << " at " << i;
                }
            }
            // Both lists are ordered by address so that only membership counts: a genome that was
            // lost or stored twice makes them differ.
            std::sort(before.begin(), before.end());
            std::sort(after.begin(), after.end());
            EXPECT_EQ(before, after) << "size " << size << " variant " << variant;
        }
    }
}

} // namespace
