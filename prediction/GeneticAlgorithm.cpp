#include "prediction/GeneticAlgorithm.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <ctime>
#include <utility>

namespace {
std::int64_t SystemSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

constexpr float RandomInitial = 3.4028235e38f;

float Clamp(float value, float minimum, float maximum)
{
    return std::min(std::max(value, minimum), maximum);
}

// Clears Running and records the duration on every way out of Run.
struct RunGuard {
    CGeneticAlgorithm& ga;
    ~RunGuard()
    {
        ga.ElapsedSeconds = static_cast<std::int32_t>(ga.Now() - ga.StartTime);
        ga.StartTime = 0;
        ga.Running = 0;
    }
};
} // namespace

CGeneticAlgorithm::CGeneticAlgorithm(CGenomePopulation::FitnessFunction fitness) : Clock(&SystemSeconds)
{
    Population = std::make_unique<CGenomePopulation>(this, fitness, PopulationSize);
    CGeneticAlgorithm::SetDefaults();
}

CGeneticAlgorithm::~CGeneticAlgorithm() = default;

void CGeneticAlgorithm::SetDefaults()
{
    ReuseDuplicateFitness = 0;
    SelectionType = RouletteSelection;
    RankRoulette = 0;
    TournamentSize = 2;
    TruncationPercent = 20.0f;
    CustomSelection = nullptr;
    CrossoverType = OnePointCrossover;
    UniformSwapProbability = 0.5f;
    HeuristicTries = 3;
    CrossoverRate = 0.9f;
    CustomCrossover = nullptr;
    MutationRate = 0.01f;
    MutationRetries = 3;
    TerminationFlags = 0;
    MaxGenerations = 100;
    MaxSeconds = 3600;
    StopEvaluationAtTimeLimit = 0;
    FitnessTarget = 0.001f;
    ConvergenceThreshold = 1e-6f;
    NearAverageThreshold = 1e-5f;
    GeneConvergencePercent = 95.0f;
    GeneTolerance = 0.01f;
    StatisticsInterval = 0;
    KeepBest = 1;
}

bool CGeneticAlgorithm::IsBusy() const
{
    return Running || (Population && Population->Busy);
}

bool CGeneticAlgorithm::TimeLimitPassed() const
{
    return (TerminationFlags & TerminateOnTime) && StartTime != 0 && Now() - StartTime > MaxSeconds;
}

float CGeneticAlgorithm::RandomGeneValue(int gene)
{
    assert(gene >= 0 && gene < GeneCount());
    const GeneDefinition& def = Genes[static_cast<std::size_t>(gene)];
    switch (def.Kind) {
    case BinaryGene:
        return static_cast<float>(Random.Coin());
    case IntegerGene:
        return static_cast<float>(Random.UniformRounded(def.Minimum, def.Maximum));
    default:
        return static_cast<float>(Random.UniformReal(def.Minimum, def.Maximum));
    }
}

// ---- genes and settings ----

void CGeneticAlgorithm::GeneChanged()
{
    BestValid = 0;
    BestGenome = CGenome();
    SelectionWeightsValid = false;
    Population->Invalidate();
}

int CGeneticAlgorithm::AddGeneSlot(const GeneDefinition& gene)
{
    if (IsBusy())
        return 3;
    Genes.push_back(gene);
    const int index = GeneCount() - 1;
    if (Population->Initialized)
        for (std::size_t i = 0; i < Population->Genomes.size(); ++i) {
            CGenome& genome = *Population->Genomes[i];
            genome.Grow(GeneCount());
            genome.Genes[static_cast<std::size_t>(index)] = i == 0 ? gene.Initial : RandomGeneValue(index);
        }
    GeneChanged();
    return 0;
}

int CGeneticAlgorithm::RemoveGene(int index)
{
    if (IsBusy())
        return 2;
    if (index < 0 || index >= GeneCount())
        return 1;
    Genes.erase(Genes.begin() + index);
    for (const auto& genome : Population->Genomes)
        genome->RemoveGene(index);
    GeneChanged();
    return 0;
}

int CGeneticAlgorithm::AddGene(int kind, float minimum, float maximum, float initial, int mutation,
                               CustomMutationFunction custom)
{
    if (IsBusy())
        return 3;
    GeneDefinition def;
    def.Kind = kind;
    if (kind == BinaryGene) {
        if (mutation != FlipMutation && mutation != CustomMutationKind)
            return 1;
        minimum = 0.0f;
        maximum = 1.0f;
    } else {
        if (mutation < GaussianMutation || mutation > CustomMutationKind)
            return 1;
        if (kind == IntegerGene) {
            minimum = std::round(minimum);
            maximum = std::round(maximum);
        }
        if (minimum > maximum)
            std::swap(minimum, maximum);
    }
    if (mutation == CustomMutationKind && !custom)
        return 2;
    def.Minimum = minimum;
    def.Maximum = maximum;
    static constexpr MutationRoutine routines[] = {
        &CGeneticAlgorithm::MutateFlip,     &CGeneticAlgorithm::MutateGaussian,   &CGeneticAlgorithm::MutateUniform,
        &CGeneticAlgorithm::MutateBoundary, &CGeneticAlgorithm::MutateNonUniform, nullptr};
    def.Mutation = routines[mutation];
    def.CustomMutation = mutation == CustomMutationKind ? custom : nullptr;
    if (!(initial < RandomInitial)) { // FLT_MAX, infinity and NaN ask for a random start
        def.Initial = kind == BinaryGene    ? static_cast<float>(Random.Coin())
                      : kind == IntegerGene ? static_cast<float>(Random.UniformRounded(minimum, maximum))
                                            : static_cast<float>(Random.UniformReal(minimum, maximum));
    } else {
        def.Initial = Clamp(kind == RealGene ? initial : std::round(initial), minimum, maximum);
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
    if (size == PopulationSize)
        return 2;
    PopulationSize = size;
    Population->Resize(size);
    SelectionWeightsValid = false;
    return 0;
}

int CGeneticAlgorithm::SetMaximize(int maximize)
{
    if (IsBusy())
        return 3;
    if (maximize != 0 && maximize != 1)
        return 1;
    Population->Maximize = static_cast<std::uint8_t>(maximize);
    Population->Sorted = 0;
    SelectionWeightsValid = false;
    return 0;
}

int CGeneticAlgorithm::SetGenerationEndCallback(CGenomePopulation::GenerationEndFunction callback)
{
    if (IsBusy())
        return 3;
    Population->GenerationEndCallback = callback;
    return 0;
}

int CGeneticAlgorithm::SetProgressCallback(CGenomePopulation::ProgressFunction callback)
{
    if (IsBusy())
        return 3;
    Population->ProgressCallback = callback;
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
    SelectionType = type;
    CustomSelection = custom;
    SelectionWeightsValid = false;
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
    CrossoverType = type;
    CustomCrossover = custom;
    return 0;
}

int CGeneticAlgorithm::SetCrossoverRate(float rate)
{
    return SetWhenIdle(IsBusy(), rate >= 0.0f && rate <= 1.0f, CrossoverRate, rate);
}

int CGeneticAlgorithm::SetMutationRate(float rate)
{
    return SetWhenIdle(IsBusy(), rate >= 0.0f && rate <= 1.0f, MutationRate, rate);
}

int CGeneticAlgorithm::SetMutationRetries(int retries)
{
    return SetWhenIdle(IsBusy(), retries >= 1 && retries <= 999, MutationRetries, retries);
}

int CGeneticAlgorithm::SetTerminationFlags(int flags)
{
    return SetWhenIdle(IsBusy(), flags >= 0 && flags <= 31, TerminationFlags, flags);
}

int CGeneticAlgorithm::SetMaxGenerations(int generations)
{
    return SetWhenIdle(IsBusy(), generations > 0, MaxGenerations, generations);
}

int CGeneticAlgorithm::SetMaxSeconds(int seconds)
{
    return SetWhenIdle(IsBusy(), seconds >= 1 && seconds <= 8639999, MaxSeconds, seconds);
}

int CGeneticAlgorithm::SetStatisticsInterval(int interval)
{
    if (IsBusy())
        return 2;
    if (interval < 0)
        return 1;
    StatisticsInterval = interval;
    return 0;
}

// ---- best genome, convergence, termination ----

void CGeneticAlgorithm::GenerationEvaluated(CGenomePopulation& population)
{
    if (StatisticsInterval > 0 && Generation % StatisticsInterval == 0)
        History.push_back({Generation, population.GetMinFitness(), population.GetMaxFitness(),
                           population.GetAverageFitness(), population.GetFitnessDeviation()});
    UpdateConvergence(population);
    UpdateBestGenome(population);
    ++Generation;
}

void CGeneticAlgorithm::UpdateConvergence(CGenomePopulation& population)
{
    if (!(TerminationFlags & TerminateOnConvergence))
        return;
    const CGenome& best = population.GetBest(false);
    if (best.GeneCount() == 0)
        return;
    if (ConvergenceState == 0) {
        SmoothedFast = SmoothedSlow = best.Fitness * (population.Maximize ? 0.9f : 1.1f);
        ConvergenceState = 1;
    } else {
        SmoothedFast = 0.7f * best.Fitness + 0.3f * SmoothedFast;
        SmoothedSlow = 0.9f * SmoothedSlow + 0.1f * best.Fitness;
        ConvergenceState = 2;
    }
}

void CGeneticAlgorithm::UpdateBestGenome(CGenomePopulation& population)
{
    if (!KeepBest)
        return;
    const CGenome& best = population.GetBest(false);
    if (best.GeneCount() == 0)
        return;
    if (!BestValid || population.Better(best.Fitness, BestGenome.Fitness)) {
        BestGenome.CopyFrom(best);
        BestGeneration = Generation;
        BestValid = 1;
    }
}

CGenome& CGeneticAlgorithm::GetBestGenome(bool evaluate)
{
    if (!KeepBest)
        return Population->EmptyGenome;
    const CGenome& best = Population->GetBest(evaluate);
    if (best.GeneCount() == 0)
        return BestValid ? BestGenome : Population->EmptyGenome;
    if (!BestValid) {
        BestGenome.CopyFrom(best);
        BestGeneration = 0;
        BestValid = 1;
    } else if (Population->Better(best.Fitness, BestGenome.Fitness)) {
        BestGenome.CopyFrom(best);
        BestGeneration = Population->AllEvaluated ? Generation - 1 : Generation;
    }
    return BestGenome;
}

bool CGeneticAlgorithm::GenesConverged() const
{
    const auto& genomes = Population->Genomes;
    const int count = GeneCount();
    if (count == 0 || genomes.empty())
        return true;
    const double limit = (100.0 - GeneConvergencePercent) / 100.0;
    int unconverged = 0;
    for (int g = 0; g < count; ++g) {
        double maximum = -DBL_MAX, sum = 0.0;
        for (const auto& genome : genomes) {
            const double value = genome->Genes[static_cast<std::size_t>(g)];
            maximum = std::max(maximum, value);
            sum += value;
        }
        const double spread = maximum - sum / static_cast<double>(genomes.size());
        const double relative = maximum == 0.0 ? spread : spread / std::fabs(maximum);
        if (relative > GeneTolerance && static_cast<double>(++unconverged) / count >= limit)
            return false;
    }
    return true;
}

bool CGeneticAlgorithm::TerminationHolds()
{
    if (Generation >= MaxGenerations)
        return true;
    if (TimeLimitPassed())
        return true;
    CGenomePopulation& population = *Population;
    const CGenome& best = population.GetBest(false);
    const bool haveBest = best.GeneCount() > 0;
    if ((TerminationFlags & TerminateOnTarget) && haveBest &&
        (population.Maximize ? best.Fitness > FitnessTarget : best.Fitness < FitnessTarget))
        return true;
    if ((TerminationFlags & TerminateOnConvergence) && ConvergenceState == 2 && SmoothedFast != 0.0f) {
        const float gain =
            (population.Maximize ? SmoothedFast - SmoothedSlow : SmoothedSlow - SmoothedFast) / std::fabs(SmoothedFast);
        if (gain < ConvergenceThreshold)
            return true;
    }
    if ((TerminationFlags & TerminateNearAverage) && haveBest && best.Fitness != 0.0f &&
        std::fabs(best.Fitness - population.GetAverageFitness()) / std::fabs(best.Fitness) < NearAverageThreshold)
        return true;
    if ((TerminationFlags & TerminateOnGeneConvergence) && GenesConverged())
        return true;
    return false;
}

// ---- run ----

int CGeneticAlgorithm::RunLoop()
{
    if (Running)
        return 4;
    Running = 1;
    StartTime = Now();
    RunGuard guard{*this};
    if (!Population->Initialized && Population->Initialize() != 0)
        return 1;
    if (TerminationHolds())
        return 3;
    if (MaxGenerations > Generation && StatisticsInterval > 0)
        History.reserve(History.size() +
                        static_cast<std::size_t>((MaxGenerations - Generation) / StatisticsInterval + 1));
    PrepareRun();
    if (!Population->AllEvaluated && PopulationCallback)
        PopulationCallback(*Population);
    if (Population->Evaluate(-1) != 0)
        return 2;
    while (!TerminationHolds())
        if (Step() != 0)
            break;
    return 0;
}

// ---- selection ----

void CGeneticAlgorithm::BuildSelectionWeights(CGenomePopulation& population)
{
    population.Sort();
    const auto& genomes = population.Genomes;
    const std::size_t n = genomes.size();
    SelectionWeights.assign(n, 0.0);
    float minimum = FLT_MAX, maximum = -FLT_MAX;
    for (const auto& genome : genomes) {
        minimum = std::min(minimum, genome->Fitness);
        maximum = std::max(maximum, genome->Fitness);
    }
    const bool maximize = population.Maximize != 0;
    enum { Equal, Rank, Direct, Inverse, NegInverse, Negated } mode;
    if (minimum == maximum)
        mode = Equal;
    else if (RankRoulette || (minimum < 0.0f && maximum > 0.0f) || (!maximize && minimum == 0.0f) ||
             (maximize && maximum == 0.0f))
        mode = Rank;
    else if (minimum >= 0.0f)
        mode = maximize ? Direct : Inverse;
    else
        mode = maximize ? NegInverse : Negated;
    double total = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double f = genomes[i]->Fitness;
        switch (mode) {
        case Equal:
            total += 1.0;
            break;
        case Rank:
            total += 1.0 / static_cast<double>(i + 1);
            break;
        case Direct:
            total += f;
            break;
        case Inverse:
            total += 1.0 / f;
            break;
        case NegInverse:
            total += -1.0 / f;
            break;
        case Negated:
            total += -f;
            break;
        }
        SelectionWeights[i] = total;
    }
    SelectionWeightsValid = true;
}

CGenome& CGeneticAlgorithm::SelectRoulette(CGenomePopulation& population)
{
    if (!SelectionWeightsValid || !population.Sorted || SelectionWeights.size() != population.Genomes.size())
        BuildSelectionWeights(population);
    // A running algorithm never selects from an empty population.
    assert(!SelectionWeights.empty() && SelectionWeights.size() == population.Genomes.size());
    const double x = Random.Uniform() * SelectionWeights.back();
    const auto it = std::lower_bound(SelectionWeights.begin(), SelectionWeights.end(), x);
    const std::size_t index = it == SelectionWeights.end() ? SelectionWeights.size() - 1
                                                           : static_cast<std::size_t>(it - SelectionWeights.begin());
    return *population.Genomes[index];
}

CGenome& CGeneticAlgorithm::Select(CGenomePopulation& population)
{
    auto& genomes = population.Genomes;
    const int n = static_cast<int>(genomes.size());
    auto any = [&]() -> CGenome& {
        return *genomes[static_cast<std::size_t>(std::min(int(Random.Uniform() * n), n - 1))];
    };
    switch (SelectionType) {
    case RouletteSelection:
        return SelectRoulette(population);
    case TournamentSelection: {
        CGenome* chosen = &any();
        for (int i = 1; i < TournamentSize; ++i) {
            CGenome& challenger = any();
            if (population.Better(challenger.Fitness, chosen->Fitness))
                chosen = &challenger;
        }
        return *chosen;
    }
    case BestSelection: {
        const float best = population.GetBest(false).Fitness;
        std::vector<CGenome*> tied;
        for (const auto& genome : genomes)
            if (genome->Evaluated && genome->Fitness == best)
                tied.push_back(genome.get());
        if (tied.empty())
            return any();
        const int k = static_cast<int>(tied.size());
        return *tied[static_cast<std::size_t>(std::min(int(Random.Uniform() * k), k - 1))];
    }
    case TruncationSelection: {
        population.Sort();
        const int k = std::min(static_cast<int>((n - 1) * TruncationPercent * 0.01), n - 1) + 1;
        return *genomes[static_cast<std::size_t>(std::min(int(Random.Uniform() * k), k - 1))];
    }
    case CustomSelectionKind:
        if (CustomSelection)
            if (CGenome* chosen = CustomSelection(population))
                return *chosen;
        return any();
    default:
        return any();
    }
}

// ---- crossover ----

void CGeneticAlgorithm::Cross(const CGenome& parent1, const CGenome& parent2, CGenome* child1, CGenome* child2)
{
    const int n = GeneCount();
    child1->Allocate(n);
    if (child2)
        child2->Allocate(n);
    switch (CrossoverType) {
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
        if (CustomCrossover)
            CustomCrossover(parent1, parent2, child1, child2);
        return;
    }
}

void CGeneticAlgorithm::CrossOnePoint(const CGenome& p1, const CGenome& p2, CGenome* c1, CGenome* c2)
{
    const int n = GeneCount();
    const int a = Random.UniformIndex(0, n);
    if (c2) {
        c1->CopyGenes(p1, 0, a - 1);
        c1->CopyGenes(p2, a, n - 1);
        c2->CopyGenes(p2, 0, a - 1);
        c2->CopyGenes(p1, a, n - 1);
        return;
    }
    const CGenome* first = &p1;
    const CGenome* second = &p2;
    if (Random.Coin())
        std::swap(first, second);
    c1->CopyGenes(*second, 0, a - 1);
    c1->CopyGenes(*first, a, n - 1);
}

void CGeneticAlgorithm::CrossTwoPoint(const CGenome& p1, const CGenome& p2, CGenome* c1, CGenome* c2)
{
    const int n = GeneCount();
    int a = Random.UniformIndex(0, n);
    int b = Random.UniformIndex(0, n);
    if (a > b)
        std::swap(a, b);
    if (c2) {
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
    if (Random.Coin())
        std::swap(first, second);
    c1->CopyGenes(*second, 0, a - 1);
    c1->CopyGenes(*first, a, b - 1);
    c1->CopyGenes(*second, b, n - 1);
}

void CGeneticAlgorithm::CrossUniform(const CGenome& p1, const CGenome& p2, CGenome* c1, CGenome* c2)
{
    for (int i = 0; i < GeneCount(); ++i) {
        const auto g = static_cast<std::size_t>(i);
        const bool keep = Random.Chance(UniformSwapProbability);
        c1->Genes[g] = keep ? p1.Genes[g] : p2.Genes[g];
        if (c2)
            c2->Genes[g] = keep ? p2.Genes[g] : p1.Genes[g];
    }
}

void CGeneticAlgorithm::CrossArithmetic(const CGenome& p1, const CGenome& p2, CGenome* c1, CGenome* c2)
{
    const double a = Random.Uniform();
    for (int i = 0; i < GeneCount(); ++i) {
        const auto g = static_cast<std::size_t>(i);
        const int kind = Genes[g].Kind;
        if (kind == BinaryGene) {
            const bool keep = Random.Chance(UniformSwapProbability);
            c1->Genes[g] = keep ? p1.Genes[g] : p2.Genes[g];
            if (c2)
                c2->Genes[g] = keep ? p2.Genes[g] : p1.Genes[g];
            continue;
        }
        double v1 = (1.0 - a) * p2.Genes[g] + a * p1.Genes[g];
        double v2 = (1.0 - a) * p1.Genes[g] + a * p2.Genes[g];
        if (kind == IntegerGene) {
            v1 = std::round(v1);
            v2 = std::round(v2);
        }
        c1->Genes[g] = static_cast<float>(v1);
        if (c2)
            c2->Genes[g] = static_cast<float>(v2);
    }
}

void CGeneticAlgorithm::CrossHeuristic(const CGenome& p1, const CGenome& p2, CGenome* c1, CGenome* c2)
{
    const bool firstBetter = !Population->Better(p2.Fitness, p1.Fitness);
    const CGenome& best = firstBetter ? p1 : p2;
    const CGenome& worst = firstBetter ? p2 : p1;
    bool made = false;
    for (int attempt = 0; attempt < HeuristicTries && !made; ++attempt) {
        const double r = Random.Uniform();
        made = true;
        for (int i = 0; i < GeneCount() && made; ++i) {
            const auto g = static_cast<std::size_t>(i);
            const GeneDefinition& def = Genes[g];
            if (def.Kind == BinaryGene) {
                c1->Genes[g] = Random.Chance(UniformSwapProbability) ? p1.Genes[g] : p2.Genes[g];
                continue;
            }
            double v = best.Genes[g] + r * (best.Genes[g] - worst.Genes[g]);
            if (def.Kind == IntegerGene)
                v = std::round(v);
            if (v < def.Minimum || v > def.Maximum)
                made = false;
            else
                c1->Genes[g] = static_cast<float>(v);
        }
    }
    if (!made)
        c1->CopyGenes(worst, 0, GeneCount() - 1);
    if (c2)
        c2->CopyGenes(best, 0, GeneCount() - 1);
}

// ---- mutation ----

void CGeneticAlgorithm::Mutate(CGenome& genome)
{
    for (int i = 0; i < GeneCount() && i < genome.GeneCount(); ++i) {
        if (!Random.Chance(MutationRate))
            continue;
        const GeneDefinition& def = Genes[static_cast<std::size_t>(i)];
        if (def.Mutation)
            (this->*def.Mutation)(genome, i);
        else if (def.CustomMutation)
            def.CustomMutation(genome, i);
    }
}

void CGeneticAlgorithm::MutateFlip(CGenome& genome, int gene)
{
    float& value = genome.Genes[static_cast<std::size_t>(gene)];
    value = value != 0.0f ? 0.0f : 1.0f;
}

void CGeneticAlgorithm::MutateGaussian(CGenome& genome, int gene)
{
    const GeneDefinition& def = Genes[static_cast<std::size_t>(gene)];
    float& value = genome.Genes[static_cast<std::size_t>(gene)];
    const bool integer = def.Kind == IntegerGene;
    const double sigma = (static_cast<double>(def.Maximum) - def.Minimum) * (integer ? 0.5 : 0.125);
    double drawn = value;
    for (int attempt = 0; attempt < MutationRetries; ++attempt) {
        drawn = Random.GaussianAround(value, sigma);
        if (integer)
            drawn = std::round(drawn);
        if (drawn >= def.Minimum && drawn <= def.Maximum)
            break;
    }
    value = Clamp(static_cast<float>(drawn), def.Minimum, def.Maximum);
}

void CGeneticAlgorithm::MutateUniform(CGenome& genome, int gene)
{
    const GeneDefinition& def = Genes[static_cast<std::size_t>(gene)];
    genome.Genes[static_cast<std::size_t>(gene)] =
        static_cast<float>(def.Kind == IntegerGene ? Random.UniformRounded(def.Minimum, def.Maximum)
                                                   : Random.UniformReal(def.Minimum, def.Maximum));
}

void CGeneticAlgorithm::MutateBoundary(CGenome& genome, int gene)
{
    const GeneDefinition& def = Genes[static_cast<std::size_t>(gene)];
    genome.Genes[static_cast<std::size_t>(gene)] = Random.Coin() ? def.Maximum : def.Minimum;
}

void CGeneticAlgorithm::MutateNonUniform(CGenome& genome, int gene)
{
    const GeneDefinition& def = Genes[static_cast<std::size_t>(gene)];
    float& value = genome.Genes[static_cast<std::size_t>(gene)];
    const bool integer = def.Kind == IntegerGene;
    const double ratio = std::max(0.0, 1.0 - static_cast<double>(Generation) / MaxGenerations);
    const double f = std::pow(ratio, integer ? 4.0 : 5.0);
    double v = value;
    if (Random.Chance(0.5))
        v += f * Random.Uniform() * (def.Maximum - v);
    else
        v -= f * Random.Uniform() * (v - def.Minimum);
    if (integer)
        v = std::round(v);
    value = Clamp(static_cast<float>(v), def.Minimum, def.Maximum);
}
