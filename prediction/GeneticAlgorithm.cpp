/*
 * Holds what the genetic algorithms share: gene definitions, settings, termination tests,
 * selection, crossover and mutation. RunLoop drives a run: it initializes and evaluates the
 * population, then repeats the derived class's Step until TerminationHolds, while Step calls
 * Select, Cross and Mutate to breed. GenerationEvaluated records statistics, the smoothed fitness
 * and the best genome, and advances the generation count the termination tests read. Changes to
 * genes, size or direction are refused while busy and must invalidate what was derived from them,
 * such as the best genome or the cached selection weights.
 */
#include "prediction/GeneticAlgorithm.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <ctime>
#include <utility>

namespace {
std::int64_t SystemSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

constexpr float RandomInitial = 3.4028235e38f;
// Keep limits compared side by side when counting the genes up to the next mutation.
constexpr std::size_t KeepLanes = 8;
// Genes spliced side by side by the one- and two-point crossovers.
constexpr int SpliceLanes = 4;

// A NaN value passes through unchanged, because both comparisons with it are false.
float Clamp(float value, float minimum, float maximum)
{
    return std::min(std::max(value, minimum), maximum);
}

// Clears Running and records the duration on every way out of Run.
struct RunGuard {
    CGeneticAlgorithm& ga;
    ~RunGuard()
    {
        // The duration needs the start time, so it is taken before the reset to 0, the value that
        // makes TimeLimitPassed false outside a run.
        ga.m_elapsedSeconds = static_cast<std::int32_t>(ga.Now() - ga.m_startTime);
        ga.m_startTime = 0;
        ga.m_running = 0;
    }
};
} // namespace

CGeneticAlgorithm::CGeneticAlgorithm(CGenomePopulation::FitnessFunction fitness) : m_clock(&SystemSeconds)
{
    m_population = std::make_unique<CGenomePopulation>(this, fitness, m_populationSize);
    CGeneticAlgorithm::SetDefaults();
}

CGeneticAlgorithm::~CGeneticAlgorithm() = default;

// Leaves the genes, the population size and the population itself alone, so a reset of the
// settings keeps the genomes.
void CGeneticAlgorithm::SetDefaults()
{
    m_reuseDuplicateFitness = 0;
    m_selectionType = RouletteSelection;
    m_rankRoulette = 0;
    m_tournamentSize = 2;
    m_truncationPercent = 20.0f;
    m_customSelection = nullptr;
    m_crossoverType = OnePointCrossover;
    m_uniformSwapProbability = 0.5f;
    m_heuristicTries = 3;
    m_crossoverRate = 0.9f;
    m_customCrossover = nullptr;
    m_mutationRate = 0.01f;
    m_mutationRetries = 3;
    // With no flag set, a run ends by the generation limit alone, which TerminationHolds tests
    // without asking for a flag.
    m_terminationFlags = 0;
    m_maxGenerations = 100;
    m_maxSeconds = 3600;
    m_stopEvaluationAtTimeLimit = 0;
    m_fitnessTarget = 0.001f;
    m_convergenceThreshold = 1e-6f;
    m_nearAverageThreshold = 1e-5f;
    m_geneConvergencePercent = 95.0f;
    m_geneTolerance = 0.01f;
    m_statisticsInterval = 0;
    m_keepBest = 1;
}

bool CGeneticAlgorithm::IsBusy() const
{
    // The population's own busy mark blocks changes too, even when no run is active.
    return m_running || (m_population && m_population->m_busy);
}

bool CGeneticAlgorithm::TimeLimitPassed() const
{
    // The comparison is strict: with a limit of 3600 a run is over time from an elapsed 3601
    // seconds on.
    return (m_terminationFlags & TerminateOnTime) && m_startTime != 0 && Now() - m_startTime > m_maxSeconds;
}

float CGeneticAlgorithm::RandomGeneValue(int gene)
{
    assert(gene >= 0 && gene < GeneCount());
    const GeneDefinition& def = m_genes[static_cast<std::size_t>(gene)];
    switch (def.kind) {
    case BinaryGene:
        return static_cast<float>(m_random.Coin());
    case IntegerGene:
        return static_cast<float>(m_random.UniformRounded(def.minimum, def.maximum));
    default:
        return static_cast<float>(m_random.UniformReal(def.minimum, def.maximum));
    }
}

// ---- genes and settings ----

void CGeneticAlgorithm::GeneChanged()
{
    // The recorded best genome has the old gene layout, and its fitness belongs to that layout, so
    // it is discarded rather than adapted.
    m_bestValid = 0;
    m_bestGenome = CGenome();
    m_selectionWeightsValid = false;
    m_population->Invalidate();
}

int CGeneticAlgorithm::AddGeneSlot(const GeneDefinition& gene)
{
    if (IsBusy())
        return 3;
    m_genes.push_back(gene);
    const int index = GeneCount() - 1;
    if (m_population->m_initialized)
        for (std::size_t i = 0; i < m_population->m_genomes.size(); ++i) {
            // Genome 0 gets the gene's defined start value and the others random ones, so one
            // individual stands at the requested starting point while the rest spread over the
            // range.
            CGenome& genome = *m_population->m_genomes[i];
            genome.Grow(GeneCount());
            genome.m_genes[static_cast<std::size_t>(index)] = i == 0 ? gene.initial : RandomGeneValue(index);
        }
    GeneChanged();
    return 0;
}

int CGeneticAlgorithm::RemoveGene(int index)
{
    // Busy is reported as 2 here, not 3 as in AddGeneSlot, because 1 is the bad index and there is
    // no other failure.
    if (IsBusy())
        return 2;
    if (index < 0 || index >= GeneCount())
        return 1;
    m_genes.erase(m_genes.begin() + index);
    // Removing the same position from the genomes keeps gene g of a genome described by
    // m_genes[g].
    for (const auto& genome : m_population->m_genomes)
        genome->RemoveGene(index);
    GeneChanged();
    return 0;
}

// Checks the mutation kind, normalizes the limits, settles the start value and passes the finished
// definition to the virtual AddGeneSlot, where a derived class can react. Returns 0 on success, 1
// for a mutation that does not suit the gene, 2 for a custom mutation without a function and 3
// while busy.
int CGeneticAlgorithm::AddGene(int kind, float minimum, float maximum, float initial, int mutation,
                               CustomMutationFunction custom)
{
    if (IsBusy())
        return 3;
    GeneDefinition def;
    def.kind = kind;
    if (kind == BinaryGene) {
        if (mutation != FlipMutation && mutation != CustomMutationKind)
            return 1;
        // The caller's limits are ignored for a binary gene.
        minimum = 0.0f;
        maximum = 1.0f;
    } else {
        if (mutation < GaussianMutation || mutation > CustomMutationKind)
            return 1;
        if (kind == IntegerGene) {
            // Rounding the limits first makes them reachable integers: 0.4 to 3.6 becomes 0 to 4.
            minimum = std::round(minimum);
            maximum = std::round(maximum);
        }
        if (minimum > maximum)
            std::swap(minimum, maximum);
    }
    if (mutation == CustomMutationKind && !custom)
        return 2;
    def.minimum = minimum;
    def.maximum = maximum;
    // Indexed by the mutation constant, so the entries must stay in the order of those constants.
    // The null entry stands for the custom kind, which Mutate runs through customMutation instead.
    static constexpr MutationRoutine routines[] = {
        &CGeneticAlgorithm::MutateFlip,     &CGeneticAlgorithm::MutateGaussian,   &CGeneticAlgorithm::MutateUniform,
        &CGeneticAlgorithm::MutateBoundary, &CGeneticAlgorithm::MutateNonUniform, nullptr};
    def.mutation = routines[mutation];
    def.customMutation = mutation == CustomMutationKind ? custom : nullptr;
    if (!(initial < RandomInitial)) { // FLT_MAX, infinity and NaN ask for a random start
        def.initial = kind == BinaryGene    ? static_cast<float>(m_random.Coin())
                      : kind == IntegerGene ? static_cast<float>(m_random.UniformRounded(minimum, maximum))
                                            : static_cast<float>(m_random.UniformReal(minimum, maximum));
    } else {
        // Rounding comes before clamping: an integer gene limited to 0 to 4 with a start of 7.6
        // rounds to 8 and ends at 4. A binary start of 0.5 rounds to 1, and negative infinity ends
        // at the minimum.
        def.initial = Clamp(kind == RealGene ? initial : std::round(initial), minimum, maximum);
    }
    return AddGeneSlot(def);
}

int CGeneticAlgorithm::AddBinaryGene(float initial, int mutation, CustomMutationFunction custom)
{
    return AddGene(BinaryGene, 0.0f, 1.0f, initial, mutation, custom);
}

int CGeneticAlgorithm::AddIntegerGene(float minimum, float maximum, float initial, int mutation,
                                      CustomMutationFunction custom)
{
    return AddGene(IntegerGene, minimum, maximum, initial, mutation, custom);
}

int CGeneticAlgorithm::AddRealGene(float minimum, float maximum, float initial, int mutation,
                                   CustomMutationFunction custom)
{
    return AddGene(RealGene, minimum, maximum, initial, mutation, custom);
}

namespace {

// The plain setters: refused while a run is busy (3), refused out of range (1), else stored (0).
template <typename T> int SetWhenIdle(bool busy, bool inRange, T& member, T value)
{
    if (busy)
        return 3;
    if (!inRange)
        return 1;
    member = value;
    return 0;
}

} // namespace

int CGeneticAlgorithm::SetPopulationSize(int size)
{
    if (IsBusy())
        return 3;
    if (size < 1 || size > 9999)
        return 1;
    // An unchanged size is reported as 2 and keeps the population and the cached weights.
    if (size == m_populationSize)
        return 2;
    m_populationSize = size;
    m_population->Resize(size);
    m_selectionWeightsValid = false;
    return 0;
}

int CGeneticAlgorithm::SetMaximize(int maximize)
{
    if (IsBusy())
        return 3;
    if (maximize != 0 && maximize != 1)
        return 1;
    m_population->m_maximize = static_cast<std::uint8_t>(maximize);
    // Sort order and selection weights both depend on the direction of the fitness, so neither
    // survives the change.
    m_population->m_sorted = 0;
    m_selectionWeightsValid = false;
    return 0;
}

int CGeneticAlgorithm::SetGenerationEndCallback(CGenomePopulation::GenerationEndFunction callback)
{
    if (IsBusy())
        return 3;
    m_population->m_generationEndCallback = callback;
    return 0;
}

int CGeneticAlgorithm::SetProgressCallback(CGenomePopulation::ProgressFunction callback)
{
    if (IsBusy())
        return 3;
    m_population->m_progressCallback = callback;
    return 0;
}

int CGeneticAlgorithm::SetSelection(int type, CustomSelectionFunction custom)
{
    if (IsBusy())
        return 3;
    if (type < RouletteSelection || type > CustomSelectionKind)
        return 1;
    if (type == CustomSelectionKind && !custom)
        return 2;
    // A function passed with a built-in type is stored too, but Select calls it for the custom
    // kind alone.
    m_selectionType = type;
    m_customSelection = custom;
    m_selectionWeightsValid = false;
    return 0;
}

int CGeneticAlgorithm::SetCrossover(int type, CustomCrossoverFunction custom)
{
    if (IsBusy())
        return 3;
    if (type < OnePointCrossover || type > CustomCrossoverKind)
        return 1;
    if (type == CustomCrossoverKind && !custom)
        return 2;
    m_crossoverType = type;
    m_customCrossover = custom;
    return 0;
}

int CGeneticAlgorithm::SetCrossoverRate(float rate)
{
    // A NaN rate fails both comparisons and is refused with 1.
    return SetWhenIdle(IsBusy(), rate >= 0.0f && rate <= 1.0f, m_crossoverRate, rate);
}

int CGeneticAlgorithm::SetMutationRate(float rate)
{
    return SetWhenIdle(IsBusy(), rate >= 0.0f && rate <= 1.0f, m_mutationRate, rate);
}

int CGeneticAlgorithm::SetMutationRetries(int retries)
{
    return SetWhenIdle(IsBusy(), retries >= 1 && retries <= 999, m_mutationRetries, retries);
}

int CGeneticAlgorithm::SetTerminationFlags(int flags)
{
    // 31 is 1 + 2 + 4 + 8 + 16, so any combination of five flag bits is accepted, 0 meaning none.
    return SetWhenIdle(IsBusy(), flags >= 0 && flags <= 31, m_terminationFlags, flags);
}

int CGeneticAlgorithm::SetMaxGenerations(int generations)
{
    return SetWhenIdle(IsBusy(), generations > 0, m_maxGenerations, generations);
}

int CGeneticAlgorithm::SetMaxSeconds(int seconds)
{
    return SetWhenIdle(IsBusy(), seconds >= 1 && seconds <= 8639999, m_maxSeconds, seconds);
}

int CGeneticAlgorithm::SetStatisticsInterval(int interval)
{
    // Busy is 2 here, unlike the 3 of the neighbouring setters.
    if (IsBusy())
        return 2;
    if (interval < 0)
        return 1;
    m_statisticsInterval = interval;
    return 0;
}

// ---- best genome, convergence, termination ----

void CGeneticAlgorithm::GenerationEvaluated(CGenomePopulation& population)
{
    // An interval of 0 turns the history off; an interval of 10 records generations 0, 10, 20 and
    // so on. The increment must come last, because the history and the best genome are stored
    // under the number of the generation just evaluated.
    if (m_statisticsInterval > 0 && m_generation % m_statisticsInterval == 0)
        m_history.push_back({m_generation, population.GetMinFitness(), population.GetMaxFitness(),
                             population.GetAverageFitness(), population.GetFitnessDeviation()});
    UpdateConvergence(population);
    UpdateBestGenome(population);
    ++m_generation;
}

void CGeneticAlgorithm::UpdateConvergence(CGenomePopulation& population)
{
    if (!(m_terminationFlags & TerminateOnConvergence))
        return;
    const CGenome& best = population.GetBest(false);
    if (best.GeneCount() == 0)
        return;
    if (m_convergenceState == 0) {
        // The first generation only seeds both averages, at nine tenths of the best fitness when
        // maximizing and eleven tenths when minimizing. They are equal then, so state 1 keeps
        // TerminationHolds from reading a gain of zero as convergence.
        m_smoothedFast = m_smoothedSlow = best.m_fitness * (population.m_maximize ? 0.9f : 1.1f);
        m_convergenceState = 1;
    } else {
        // The fast average follows the best fitness closely and the slow one lags behind, so their
        // distance shows recent progress. Maximizing with bests of 10 and then 12, both start at
        // 9; then fast is 8.4 + 2.7 = 11.1 and slow is 8.1 + 1.2 = 9.3.
        m_smoothedFast = 0.7f * best.m_fitness + 0.3f * m_smoothedFast;
        m_smoothedSlow = 0.9f * m_smoothedSlow + 0.1f * best.m_fitness;
        m_convergenceState = 2;
    }
}

void CGeneticAlgorithm::UpdateBestGenome(CGenomePopulation& population)
{
    if (!m_keepBest)
        return;
    const CGenome& best = population.GetBest(false);
    if (best.GeneCount() == 0)
        return;
    if (!m_bestValid || population.Better(best.m_fitness, m_bestGenome.m_fitness)) {
        // A copy is needed because breeding overwrites the genomes of old populations.
        m_bestGenome.CopyFrom(best);
        m_bestGeneration = m_generation;
        m_bestValid = 1;
    }
}

CGenome& CGeneticAlgorithm::GetBestGenome(bool evaluate)
{
    if (!m_keepBest)
        return m_population->m_emptyGenome;
    const CGenome& best = m_population->GetBest(evaluate);
    // A best without genes means the population has none to offer, so the recorded one is returned
    // if there is one, else the empty genome.
    if (best.GeneCount() == 0)
        return m_bestValid ? m_bestGenome : m_population->m_emptyGenome;
    if (!m_bestValid) {
        m_bestGenome.CopyFrom(best);
        m_bestGeneration = 0;
        m_bestValid = 1;
    } else if (m_population->Better(best.m_fitness, m_bestGenome.m_fitness)) {
        m_bestGenome.CopyFrom(best);
        // A fully evaluated population has already been counted by GenerationEvaluated, so its
        // number is one below m_generation; otherwise its generation is still the current one.
        m_bestGeneration = m_population->m_allEvaluated ? m_generation - 1 : m_generation;
    }
    return m_bestGenome;
}

bool CGeneticAlgorithm::GenesConverged() const
{
    const auto& genomes = m_population->m_genomes;
    const int count = GeneCount();
    if (count == 0 || genomes.empty())
        return true;
    // The share of unconverged genes at which the test fails. With 95 percent it is 0.05: of 40
    // genes one may still vary (0.025), but the second reaches 0.05 and returns false. Below 20
    // genes a single one is enough.
    const double limit = (100.0 - m_geneConvergencePercent) / 100.0;
    int unconverged = 0;
    for (int g = 0; g < count; ++g) {
        // Starting at the lowest double lets genes with only negative values find their true
        // maximum.
        double maximum = -DBL_MAX, sum = 0.0;
        for (const auto& genome : genomes) {
            const double value = genome->m_genes[static_cast<std::size_t>(g)];
            maximum = std::max(maximum, value);
            sum += value;
        }
        // Measures how far the mean lies below the maximum, relative to the maximum. Values 9, 10
        // and 11 give 1 / 11, about 0.09, which exceeds the default tolerance of 0.01. A maximum
        // of 0 cannot be divided by, so the plain distance is used.
        const double spread = maximum - sum / static_cast<double>(genomes.size());
        const double relative = maximum == 0.0 ? spread : spread / std::fabs(maximum);
        if (relative > m_geneTolerance && static_cast<double>(++unconverged) / count >= limit)
            return false;
    }
    return true;
}

bool CGeneticAlgorithm::TerminationHolds()
{
    // Counts over the life of the object: RunLoop does not reset m_generation, so a later run
    // continues from where the last one stopped.
    if (m_generation >= m_maxGenerations)
        return true;
    if (TimeLimitPassed())
        return true;
    CGenomePopulation& population = *m_population;
    // Asks for the best without requesting evaluation, since this also runs before the first
    // generation is evaluated; haveBest then guards the tests that need a fitness.
    const CGenome& best = population.GetBest(false);
    const bool haveBest = best.GeneCount() > 0;
    if ((m_terminationFlags & TerminateOnTarget) && haveBest &&
        (population.m_maximize ? best.m_fitness > m_fitnessTarget : best.m_fitness < m_fitnessTarget))
        return true;
    if ((m_terminationFlags & TerminateOnConvergence) && m_convergenceState == 2 && m_smoothedFast != 0.0f) {
        // Signed so that progress is positive in either direction. With the averages 11.1 and 9.3
        // when maximizing, the gain is 1.8 / 11.1, about 0.16. A falling fitness gives a negative
        // gain and ends the run as well.
        const float gain = (population.m_maximize ? m_smoothedFast - m_smoothedSlow : m_smoothedSlow - m_smoothedFast) /
                           std::fabs(m_smoothedFast);
        if (gain < m_convergenceThreshold)
            return true;
    }
    if ((m_terminationFlags & TerminateNearAverage) && haveBest && best.m_fitness != 0.0f &&
        std::fabs(best.m_fitness - population.GetAverageFitness()) / std::fabs(best.m_fitness) < m_nearAverageThreshold)
        return true;
    // Comes last because it walks through the genes of the whole population, which the tests above
    // do not.
    if ((m_terminationFlags & TerminateOnGeneConvergence) && GenesConverged())
        return true;
    return false;
}

// ---- run ----

int CGeneticAlgorithm::RunLoop()
{
    // Returns before the guard exists, so a call made during a run does not clear the marks of
    // that run. The other results are 1 for a failed initialization, 3 when a termination test
    // already holds, 2 for a failed first evaluation and 0 otherwise.
    if (m_running)
        return 4;
    m_running = 1;
    // Must be set before the first TerminationHolds, whose time test ignores a start time of 0.
    m_startTime = Now();
    RunGuard guard{*this};
    if (!m_population->m_initialized && m_population->Initialize() != 0)
        return 1;
    if (TerminationHolds())
        return 3;
    // Reserves room for the records to come: 100 generations at an interval of 10 need 100 / 10 +
    // 1 = 11.
    if (m_maxGenerations > m_generation && m_statisticsInterval > 0)
        m_history.reserve(m_history.size() +
                          static_cast<std::size_t>((m_maxGenerations - m_generation) / m_statisticsInterval + 1));
    PrepareRun();
    // An evaluated population, as left by an earlier run, is not shown to the callback again.
    if (!m_population->m_allEvaluated && m_populationCallback)
        m_populationCallback(*m_population);
    if (m_population->Evaluate(-1) != 0)
        return 2;
    // A failing step ends the run early but still counts as a completed run with result 0.
    while (!TerminationHolds())
        if (Step() != 0)
            break;
    return 0;
}

// ---- selection ----

void CGeneticAlgorithm::BuildSelectionWeights(CGenomePopulation& population)
{
    // Must come first: the rank weights use the position in the order, and the weights are later
    // matched to genomes by index.
    population.Sort();
    const auto& genomes = population.m_genomes;
    const std::size_t n = genomes.size();
    // Filled with running totals rather than single weights, so that a selection is one binary
    // search.
    m_selectionWeights.assign(n, 0.0);
    float minimum = FLT_MAX, maximum = -FLT_MAX;
    for (const auto& genome : genomes) {
        minimum = std::min(minimum, genome->m_fitness);
        maximum = std::max(maximum, genome->m_fitness);
    }
    const bool maximize = population.m_maximize != 0;
    enum { Equal, Rank, Direct, Inverse, NegInverse, Negated } mode;
    // Picks a weight that is never negative and grows with quality. Equal fitness gives equal
    // chances. Ranks are used on request, for mixed signs, and where a zero would be divided by.
    // Otherwise the fitness itself serves for maximizing and its reciprocal for minimizing, while
    // for negative values the reciprocal serves maximizing and the negated value minimizing.
    if (minimum == maximum)
        mode = Equal;
    else if (m_rankRoulette || (minimum < 0.0f && maximum > 0.0f) || (!maximize && minimum == 0.0f) ||
             (maximize && maximum == 0.0f))
        mode = Rank;
    else if (minimum >= 0.0f)
        mode = maximize ? Direct : Inverse;
    else
        mode = maximize ? NegInverse : Negated;
    double total = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double f = genomes[i]->m_fitness;
        switch (mode) {
        case Equal:
            total += 1.0;
            break;
        case Rank:
            // Three genomes give running totals of 1, 1.5 and about 1.83, so the first in order is
            // chosen about 55 percent of the time.
            total += 1.0 / static_cast<double>(i + 1);
            break;
        case Direct:
            total += f;
            break;
        case Inverse:
            // Minimizing with fitness 2 and 4 gives weights of 0.5 and 0.25, so the lower one is
            // chosen twice as often.
            total += 1.0 / f;
            break;
        case NegInverse:
            total += -1.0 / f;
            break;
        case Negated:
            total += -f;
            break;
        }
        m_selectionWeights[i] = total;
    }
    m_selectionWeightsValid = true;
}

CGenome& CGeneticAlgorithm::SelectRoulette(CGenomePopulation& population)
{
    // The size and sort checks catch a population that changed without the valid mark being
    // cleared.
    if (!m_selectionWeightsValid || !population.m_sorted || m_selectionWeights.size() != population.m_genomes.size())
        BuildSelectionWeights(population);
    // A running algorithm never selects from an empty population.
    assert(!m_selectionWeights.empty() && m_selectionWeights.size() == population.m_genomes.size());
    // Finds the first running total not below x. With totals of 1, 1.5 and 1.83, x = 1.2 selects
    // index 1. The fallback to the last index keeps the access in range.
    const double x = m_random.Uniform() * m_selectionWeights.back();
    const auto it = std::lower_bound(m_selectionWeights.begin(), m_selectionWeights.end(), x);
    const std::size_t index = it == m_selectionWeights.end()
                                  ? m_selectionWeights.size() - 1
                                  : static_cast<std::size_t>(it - m_selectionWeights.begin());
    return *population.m_genomes[index];
}

CGenome& CGeneticAlgorithm::Select(CGenomePopulation& population)
{
    auto& genomes = population.m_genomes;
    const int n = static_cast<int>(genomes.size());
    // Picks uniformly with replacement; the cap keeps the index valid even for a draw that rounds
    // up to n.
    auto any = [&]() -> CGenome& {
        return *genomes[static_cast<std::size_t>(std::min(int(m_random.Uniform() * n), n - 1))];
    };
    switch (m_selectionType) {
    case RouletteSelection:
        return SelectRoulette(population);
    case TournamentSelection: {
        // One random genome is challenged m_tournamentSize - 1 times. The same genome can be drawn
        // again, and a size of 1 amounts to a plain random choice.
        CGenome* chosen = &any();
        for (int i = 1; i < m_tournamentSize; ++i) {
            CGenome& challenger = any();
            if (population.Better(challenger.m_fitness, chosen->m_fitness))
                chosen = &challenger;
        }
        return *chosen;
    }
    case BestSelection: {
        const float best = population.GetBest(false).m_fitness;
        // Genomes sharing the best fitness are collected so that ties are broken at random instead
        // of by position.
        std::vector<CGenome*> tied;
        for (const auto& genome : genomes)
            if (genome->m_evaluated && genome->m_fitness == best)
                tied.push_back(genome.get());
        if (tied.empty())
            return any();
        const int k = static_cast<int>(tied.size());
        return *tied[static_cast<std::size_t>(std::min(int(m_random.Uniform() * k), k - 1))];
    }
    case TruncationSelection: {
        population.Sort();
        // At least the first genome stays eligible. With 50 genomes and 20 percent, 49 * 0.2 = 9.8
        // is cut to 9, plus 1 makes the first 10 of the sorted order.
        const int k = std::min(static_cast<int>((n - 1) * m_truncationPercent * 0.01), n - 1) + 1;
        return *genomes[static_cast<std::size_t>(std::min(int(m_random.Uniform() * k), k - 1))];
    }
    case CustomSelectionKind:
        // A custom function may return null to leave the choice to a random pick.
        if (m_customSelection)
            if (CGenome* chosen = m_customSelection(population))
                return *chosen;
        return any();
    default:
        return any();
    }
}

// ---- crossover ----

void CGeneticAlgorithm::Cross(const CGenome& parent1, const CGenome& parent2, CGenome* child1, CGenome* child2)
{
    // child1 is required, while a null child2 asks for a single child. The children must be other
    // objects than the parents, because they are allocated and written while the parents are still
    // being read.
    const int n = GeneCount();
    // The built-in kinds write every gene when both parents are whole, so a child of the right
    // length is used as it is; otherwise (and for a custom routine) it starts from zeros.
    const bool writesAll = m_crossoverType != CustomCrossoverKind && parent1.GeneCount() >= n && parent2.GeneCount() >= n;
    if (!writesAll || child1->GeneCount() != n)
        child1->Allocate(n);
    if (child2 && (!writesAll || child2->GeneCount() != n))
        child2->Allocate(n);
    switch (m_crossoverType) {
    case OnePointCrossover:
        return CrossOnePoint(parent1, parent2, child1, child2);
    case TwoPointCrossover:
        return CrossTwoPoint(parent1, parent2, child1, child2);
    case UniformCrossover:
        return CrossUniform(parent1, parent2, child1, child2);
    case ArithmeticCrossover:
        return CrossArithmetic(parent1, parent2, child1, child2);
    case HeuristicCrossover:
        return CrossHeuristic(parent1, parent2, child1, child2);
    default:
        if (m_customCrossover)
            m_customCrossover(parent1, parent2, child1, child2);
        return;
    }
}

namespace {

// child[g] = inside[g] for first <= g < last, else outside[g], for every gene of the child: the
// crossover points are random, so copying runs up to them would end each run in a mispredicted
// jump; a bit mask per gene has no jump, and blocks of SpliceLanes genes run in vector registers.
// Genes are moved as bit patterns, so every value arrives exactly. Whole parents only.
void Splice(CGenome& child, const CGenome& inside, const CGenome& outside, int first, int last)
{
    const int n = child.GeneCount();
    assert(inside.GeneCount() >= n && outside.GeneCount() >= n);
    static_assert(sizeof(float) == sizeof(std::uint32_t));
    // Byte pointers with memcpy let the floats be handled as integers without breaking the
    // aliasing rules.
    auto* to = reinterpret_cast<unsigned char*>(child.m_genes.data());
    const auto* in = reinterpret_cast<const unsigned char*>(inside.m_genes.data());
    const auto* out = reinterpret_cast<const unsigned char*>(outside.m_genes.data());
    // g lies in [first, last) exactly when g - first, taken unsigned, is below last - first.
    const auto width = static_cast<std::uint32_t>(last - first);
    // Gives all ones inside the range and zero outside. With first 2 and last 5 the width is 3: g
    // = 1 wraps to a huge number and fails, g = 2 to 4 give 0 to 2 and pass, g = 5 gives 3 and
    // fails. Equal ends give a width of 0, so the child is all outside.
    const auto mask = [&](int g) {
        return 0u - static_cast<std::uint32_t>(static_cast<std::uint32_t>(g - first) < width);
    };
    int g = 0;
    for (; g + SpliceLanes <= n; g += SpliceLanes) {
        std::uint32_t a[SpliceLanes], b[SpliceLanes];
        const std::size_t at = static_cast<std::size_t>(g) * sizeof(float);
        std::memcpy(a, in + at, sizeof a);
        std::memcpy(b, out + at, sizeof b);
        for (int lane = 0; lane < SpliceLanes; ++lane)
            a[lane] = (a[lane] & mask(g + lane)) | (b[lane] & ~mask(g + lane));
        std::memcpy(to + at, a, sizeof a);
    }
    // Handles the genes left after the last full block: with 10 genes these are 8 and 9.
    for (; g < n; ++g) {
        std::uint32_t a, b;
        const std::size_t at = static_cast<std::size_t>(g) * sizeof(float);
        std::memcpy(&a, in + at, sizeof a);
        std::memcpy(&b, out + at, sizeof b);
        a = (a & mask(g)) | (b & ~mask(g));
        std::memcpy(to + at, &a, sizeof a);
    }
}

} // namespace

void CGeneticAlgorithm::CrossOnePoint(const CGenome& p1, const CGenome& p2, CGenome* c1, CGenome* c2)
{
    const int n = GeneCount();
    // Genes before a come from one parent and the rest from the other. With 5 genes and a = 2, c1
    // takes genes 0 and 1 from p1 and 2 to 4 from p2, and c2 the reverse.
    const int a = m_random.UniformIndex(0, n);
    const bool whole = p1.GeneCount() >= n && p2.GeneCount() >= n;
    if (c2) {
        if (whole) {
            Splice(*c1, p1, p2, 0, a);
            Splice(*c2, p2, p1, 0, a);
            return;
        }
        // CopyGenes takes an inclusive last index, hence a - 1; a cut at 0 asks for the empty
        // range 0 to -1.
        c1->CopyGenes(p1, 0, a - 1);
        c1->CopyGenes(p2, a, n - 1);
        c2->CopyGenes(p2, 0, a - 1);
        c2->CopyGenes(p1, a, n - 1);
        return;
    }
    // With a single child the mirrored result is lost, so a coin decides which parent supplies the
    // head and neither is favoured.
    const CGenome* first = &p1;
    const CGenome* second = &p2;
    if (m_random.Coin())
        std::swap(first, second);
    if (whole) {
        Splice(*c1, *second, *first, 0, a);
        return;
    }
    c1->CopyGenes(*second, 0, a - 1);
    c1->CopyGenes(*first, a, n - 1);
}

void CGeneticAlgorithm::CrossTwoPoint(const CGenome& p1, const CGenome& p2, CGenome* c1, CGenome* c2)
{
    const int n = GeneCount();
    int a = m_random.UniformIndex(0, n);
    int b = m_random.UniformIndex(0, n);
    // The cuts must be ordered, as Splice takes the width as last minus first. With cuts 2 and 4,
    // c1 is p1 with genes 2 and 3 from p2; equal cuts leave plain copies of the parents.
    if (a > b)
        std::swap(a, b);
    const bool whole = p1.GeneCount() >= n && p2.GeneCount() >= n;
    if (c2) {
        if (whole) {
            Splice(*c1, p2, p1, a, b);
            Splice(*c2, p1, p2, a, b);
            return;
        }
        c1->CopyGenes(p1, 0, a - 1);
        c1->CopyGenes(p2, a, b - 1);
        c1->CopyGenes(p1, b, n - 1);
        c2->CopyGenes(p2, 0, a - 1);
        c2->CopyGenes(p1, a, b - 1);
        c2->CopyGenes(p2, b, n - 1);
        return;
    }
    const CGenome* first = &p1;
    const CGenome* second = &p2;
    if (m_random.Coin())
        std::swap(first, second);
    if (whole) {
        Splice(*c1, *first, *second, a, b);
        return;
    }
    c1->CopyGenes(*second, 0, a - 1);
    c1->CopyGenes(*first, a, b - 1);
    c1->CopyGenes(*second, b, n - 1);
}

void CGeneticAlgorithm::CrossUniform(const CGenome& p1, const CGenome& p2, CGenome* c1, CGenome* c2)
{
    for (int i = 0; i < GeneCount(); ++i) {
        const auto g = static_cast<std::size_t>(i);
        // The probability is the chance that c1 takes the gene of p1; c2 then gets the other
        // parent's gene, so no value is lost between the two. Both parents must hold GeneCount()
        // genes, as they are indexed directly.
        const bool keep = m_random.Chance(m_uniformSwapProbability);
        c1->m_genes[g] = keep ? p1.m_genes[g] : p2.m_genes[g];
        if (c2)
            c2->m_genes[g] = keep ? p2.m_genes[g] : p1.m_genes[g];
    }
}

void CGeneticAlgorithm::CrossArithmetic(const CGenome& p1, const CGenome& p2, CGenome* c1, CGenome* c2)
{
    // One weight is shared by the number genes of the genome, which places the children on the
    // line between the parents.
    const double a = m_random.Uniform();
    for (int i = 0; i < GeneCount(); ++i) {
        const auto g = static_cast<std::size_t>(i);
        const int kind = m_genes[g].kind;
        // A blend of 0 and 1 would not be a valid binary value, so these genes are chosen from a
        // parent one by one.
        if (kind == BinaryGene) {
            const bool keep = m_random.Chance(m_uniformSwapProbability);
            c1->m_genes[g] = keep ? p1.m_genes[g] : p2.m_genes[g];
            if (c2)
                c2->m_genes[g] = keep ? p2.m_genes[g] : p1.m_genes[g];
            continue;
        }
        // With a = 0.25, p1 at 8 and p2 at 4, v1 is 3 + 2 = 5 and v2 is 6 + 1 = 7. Blends stay
        // between the parents' values, so no limit check follows.
        double v1 = (1.0 - a) * p2.m_genes[g] + a * p1.m_genes[g];
        double v2 = (1.0 - a) * p1.m_genes[g] + a * p2.m_genes[g];
        if (kind == IntegerGene) {
            v1 = std::round(v1);
            v2 = std::round(v2);
        }
        c1->m_genes[g] = static_cast<float>(v1);
        if (c2)
            c2->m_genes[g] = static_cast<float>(v2);
    }
}

void CGeneticAlgorithm::CrossHeuristic(const CGenome& p1, const CGenome& p2, CGenome* c1, CGenome* c2)
{
    const bool firstBetter = !m_population->Better(p2.m_fitness, p1.m_fitness);
    const CGenome& best = firstBetter ? p1 : p2;
    const CGenome& worst = firstBetter ? p2 : p1;
    bool made = false;
    // Steps from the worse parent past the better one by a random fraction r common to the genome.
    // One gene outside its limits rejects the attempt, and a new r is drawn for the whole genome.
    for (int attempt = 0; attempt < m_heuristicTries && !made; ++attempt) {
        const double r = m_random.Uniform();
        made = true;
        for (int i = 0; i < GeneCount() && made; ++i) {
            const auto g = static_cast<std::size_t>(i);
            const GeneDefinition& def = m_genes[g];
            if (def.kind == BinaryGene) {
                c1->m_genes[g] = m_random.Chance(m_uniformSwapProbability) ? p1.m_genes[g] : p2.m_genes[g];
                continue;
            }
            // A better value of 10, a worse one of 6 and r = 0.5 give 12; with a maximum of 11 the
            // attempt fails.
            double v = best.m_genes[g] + r * (best.m_genes[g] - worst.m_genes[g]);
            if (def.kind == IntegerGene)
                v = std::round(v);
            if (v < def.minimum || v > def.maximum)
                made = false;
            else
                c1->m_genes[g] = static_cast<float>(v);
        }
    }
    // After the last failed try c1 is only partly written, so it is replaced as a whole by the
    // worse parent; c2 is the better parent in either case.
    if (!made)
        c1->CopyGenes(worst, 0, GeneCount() - 1);
    if (c2)
        c2->CopyGenes(best, 0, GeneCount() - 1);
}

// ---- mutation ----

// Each gene mutates with the mutation rate, independently of the others. Rather than a draw per
// gene, one draw gives the number of genes up to the next mutation, which follows the geometric
// law of those independent chances: a genome costs a draw per mutation, not one per gene.
int CGeneticAlgorithm::GenesToNextMutation(int remaining)
{
    // The table depends on the rate and the gene count alone, so it is rebuilt only when one of
    // them changes.
    if (m_keepLimitsRate != m_mutationRate || m_keepLimitsGenes != GeneCount()) {
        const std::size_t genes = static_cast<std::size_t>(GeneCount());
        // Rounded up to whole blocks so the counting loop needs no tail: 10 genes take 16 entries.
        // The padding is 0, and the final cap by remaining covers a draw that would still count
        // it.
        m_keepLimits.assign((genes + KeepLanes - 1) / KeepLanes * KeepLanes, 0);
        double keep = 1.0;
        for (std::size_t k = 0; k < genes; ++k) {
            // After k + 1 rounds keep is the chance that k + 1 genes in a row stay unchanged:
            // 0.99, 0.9801 and so on for a rate of 0.01.
            keep *= 1.0 - static_cast<double>(m_mutationRate);
            m_keepLimits[k] = CGeneticRandom::LargestIntegerAtMost(keep);
        }
        m_keepLimitsRate = m_mutationRate;
        m_keepLimitsGenes = GeneCount();
    }
    // The largest k whose keep chance still covers the draw u, P(k or more genes kept) = keep^k:
    // the chances fall with k, so k counts those of at least u, capped by the genes remaining.
    // u <= keep^(k + 1) is tested as the integer draw at most its limit, and the count is made
    // without branches over the whole table, where a coin-toss exit would be mispredicted.
    const std::int32_t drawn = m_random.UniformInteger();
    const std::int32_t* limits = m_keepLimits.data();
    // Separate counters per lane let a block be compared side by side; they are added up
    // afterwards.
    std::int32_t kept[KeepLanes] = {};
    for (std::size_t block = 0; block < m_keepLimits.size(); block += KeepLanes)
        for (std::size_t lane = 0; lane < KeepLanes; ++lane)
            kept[lane] += limits[block + lane] >= drawn ? 1 : 0;
    int k = 0;
    for (std::int32_t count : kept)
        k += count;
    // With a rate of 0.5 and 3 genes the chances are 0.5, 0.25 and 0.125. A draw of 0.3 is covered
    // by the first alone, so one gene is kept and the next mutates; a draw of 0.1 is covered by
    // all three, which means no mutation.
    return std::min(k, remaining);
}

void CGeneticAlgorithm::Mutate(CGenome& genome)
{
    const int count = std::min(GeneCount(), genome.GeneCount());
    if (m_mutationRate <= 0.0f)
        return;
    // Moves past the mutated gene and the kept ones after it. With 10 genes and runs of 3 and 4,
    // genes 3 and 3 + 1 + 4 = 8 mutate; if the last gene is then kept, i becomes 10 and the loop
    // ends.
    for (int i = GenesToNextMutation(count); i < count; i += 1 + GenesToNextMutation(count - i - 1)) {
        const GeneDefinition& def = m_genes[static_cast<std::size_t>(i)];
        // The usual routine called directly: no indirect call to predict.
        if (def.mutation == &CGeneticAlgorithm::MutateGaussian)
            MutateGaussian(genome, i);
        else if (def.mutation)
            (this->*def.mutation)(genome, i);
        else if (def.customMutation)
            def.customMutation(genome, i);
    }
}

void CGeneticAlgorithm::MutateFlip(CGenome& genome, int gene)
{
    float& value = genome.m_genes[static_cast<std::size_t>(gene)];
    // Any non-zero value counts as set and becomes 0.
    value = value != 0.0f ? 0.0f : 1.0f;
}

void CGeneticAlgorithm::MutateGaussian(CGenome& genome, int gene)
{
    const GeneDefinition& def = m_genes[static_cast<std::size_t>(gene)];
    float& value = genome.m_genes[static_cast<std::size_t>(gene)];
    const bool integer = def.kind == IntegerGene;
    // The spread follows the gene's range: limits of 0 to 8 give 4 for an integer gene and 1 for a
    // real one.
    const double sigma = (static_cast<double>(def.maximum) - def.minimum) * (integer ? 0.5 : 0.125);
    double drawn = value;
    for (int attempt = 0; attempt < m_mutationRetries; ++attempt) {
        // Centred on the original value in each attempt, since value is not written until the loop
        // is over; retries therefore do not drift.
        drawn = m_random.GaussianAround(value, sigma);
        if (integer)
            drawn = std::round(drawn);
        if (drawn >= def.minimum && drawn <= def.maximum)
            break;
    }
    // If no attempt fell within the limits, the last draw is moved to the nearer limit: 1.3 with a
    // maximum of 1 becomes 1.
    value = Clamp(static_cast<float>(drawn), def.minimum, def.maximum);
}

void CGeneticAlgorithm::MutateUniform(CGenome& genome, int gene)
{
    const GeneDefinition& def = m_genes[static_cast<std::size_t>(gene)];
    genome.m_genes[static_cast<std::size_t>(gene)] =
        static_cast<float>(def.kind == IntegerGene ? m_random.UniformRounded(def.minimum, def.maximum)
                                                   : m_random.UniformReal(def.minimum, def.maximum));
}

void CGeneticAlgorithm::MutateBoundary(CGenome& genome, int gene)
{
    const GeneDefinition& def = m_genes[static_cast<std::size_t>(gene)];
    genome.m_genes[static_cast<std::size_t>(gene)] = m_random.Coin() ? def.maximum : def.minimum;
}

void CGeneticAlgorithm::MutateNonUniform(CGenome& genome, int gene)
{
    const GeneDefinition& def = m_genes[static_cast<std::size_t>(gene)];
    float& value = genome.m_genes[static_cast<std::size_t>(gene)];
    const bool integer = def.kind == IntegerGene;
    // Falls from 1 towards 0 as the generations pass, so mutations shrink late in a run. The floor
    // of 0 keeps a negative base out of pow once the generation exceeds the limit.
    const double ratio = std::max(0.0, 1.0 - static_cast<double>(m_generation) / m_maxGenerations);
    // Halfway through, the factor is 0.5^5, about 0.031, for a real gene and 0.5^4, about 0.063,
    // for an integer one.
    const double f = std::pow(ratio, integer ? 4.0 : 5.0);
    double v = value;
    // Moves by a random part of the distance to one limit, so a value within the limits stays
    // there. From 4 with a maximum of 10, a factor of 0.5 and a draw of 0.5 add 0.25 * 6 = 1.5.
    if (m_random.Chance(0.5))
        v += f * m_random.Uniform() * (def.maximum - v);
    else
        v -= f * m_random.Uniform() * (v - def.minimum);
    // An integer gene changes only if the move carries it to the next rounding point, so small
    // late moves leave it as it was.
    if (integer)
        v = std::round(v);
    value = Clamp(static_cast<float>(v), def.minimum, def.maximum);
}
