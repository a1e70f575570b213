#include "prediction/GenomePopulation.h"

#include "prediction/GeneticAlgorithm.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>

CGenomePopulation::CGenomePopulation(CGeneticAlgorithm* owner, FitnessFunction fitness, int size)
    : Size(size), Owner(owner), Fitness(fitness)
{
    assert(owner); // the algorithm that makes a population owns it
}

int CGenomePopulation::Initialize()
{
    if (Size <= 0)
        return 1;
    if (Owner->GeneCount() == 0)
        return 2;
    Genomes.clear();
    for (int i = 0; i < Size; ++i) {
        auto genome = std::make_unique<CGenome>();
        genome->Allocate(Owner->GeneCount());
        for (int g = 0; g < Owner->GeneCount(); ++g)
            genome->Genes[static_cast<std::size_t>(g)] = i == 0 ? Owner->Genes[g].Initial : Owner->RandomGeneValue(g);
        Genomes.push_back(std::move(genome));
    }
    Initialized = 1;
    AllEvaluated = 0;
    Sorted = 0;
    return 0;
}

int CGenomePopulation::Evaluate(int index)
{
    if (AllEvaluated)
        return 0;
    if (Busy)
        return 4;
    if (!Initialized && Initialize() != 0)
        return 1;
    if (!Fitness)
        return 1;
    if (Owner->Generation >= Owner->MaxGenerations)
        return 2;
    if (index < -1 || index >= Size)
        return 6;
    // Initialize, Resize and the algorithms' steps keep one genome per slot.
    assert(Genomes.size() == static_cast<std::size_t>(Size));
    Busy = 1;
    const int first = index < 0 ? 0 : index;
    const int last = index < 0 ? Size - 1 : index;
    int done = 0;
    for (int i = first; i <= last; ++i) {
        CGenome& genome = *Genomes[static_cast<std::size_t>(i)];
        if (genome.Evaluated)
            continue;
        if (Owner->StopEvaluationAtTimeLimit && Owner->TimeLimitPassed()) {
            Busy = 0;
            return 5;
        }
        int abort = 0;
        const float fitness = Fitness(genome, abort);
        if (abort) {
            Busy = 0;
            return 3;
        }
        genome.Fitness = fitness;
        genome.Evaluated = 1;
        ++done;
        if (ProgressCallback)
            ProgressCallback(done);
    }
    Busy = 0;
    for (const auto& genome : Genomes)
        if (!genome->Evaluated)
            return 0; // one genome of a partly evaluated population
    AllEvaluated = 1;
    Owner->GenerationEvaluated(*this);
    if (GenerationEndCallback)
        GenerationEndCallback();
    return 0;
}

void CGenomePopulation::Sort()
{
    if (Sorted)
        return;
    const bool maximize = Maximize != 0;
    const auto before = [maximize](const std::unique_ptr<CGenome>& a, const std::unique_ptr<CGenome>& b) {
        return maximize ? a->Fitness > b->Fitness : a->Fitness < b->Fitness;
    };
    // A steady-state step changes only the last genome: moving it into place keeps that step linear.
    const auto end = std::is_sorted_until(Genomes.begin(), Genomes.end(), before);
    if (end != Genomes.end()) {
        if (end + 1 == Genomes.end())
            std::rotate(std::upper_bound(Genomes.begin(), end, *end, before), end, Genomes.end());
        else
            std::sort(Genomes.begin(), Genomes.end(), before);
    }
    Sorted = 1;
}

CGenome& CGenomePopulation::GetBest(bool evaluate)
{
    if (evaluate)
        Evaluate(-1);
    if (Genomes.empty())
        return EmptyGenome;
    if (AllEvaluated) {
        Sort();
        return *Genomes.front();
    }
    CGenome* best = nullptr;
    for (const auto& genome : Genomes)
        if (genome->Evaluated && (!best || Better(genome->Fitness, best->Fitness)))
            best = genome.get();
    return best ? *best : EmptyGenome;
}

float CGenomePopulation::GetMinFitness() const
{
    float result = FLT_MAX;
    bool any = false;
    for (const auto& genome : Genomes)
        if (genome->Evaluated && (!any || genome->Fitness < result)) {
            result = genome->Fitness;
            any = true;
        }
    return result;
}

float CGenomePopulation::GetMaxFitness() const
{
    float result = FLT_MAX;
    bool any = false;
    for (const auto& genome : Genomes)
        if (genome->Evaluated && (!any || genome->Fitness > result)) {
            result = genome->Fitness;
            any = true;
        }
    return result;
}

float CGenomePopulation::GetAverageFitness() const
{
    double sum = 0.0;
    int count = 0;
    for (const auto& genome : Genomes)
        if (genome->Evaluated) {
            sum += genome->Fitness;
            ++count;
        }
    return count ? static_cast<float>(sum / count) : 0.0f;
}

float CGenomePopulation::GetFitnessDeviation() const
{
    int count = 0;
    for (const auto& genome : Genomes)
        count += genome->Evaluated ? 1 : 0;
    if (count < 2)
        return 0.0f;
    const double mean = GetAverageFitness();
    double sum = 0.0;
    for (const auto& genome : Genomes)
        if (genome->Evaluated)
            sum += (genome->Fitness - mean) * (genome->Fitness - mean);
    return static_cast<float>(std::sqrt(sum / (count - 1)));
}

void CGenomePopulation::CopyFrom(const CGenomePopulation& other)
{
    Size = other.Size;
    Maximize = other.Maximize;
    Initialized = other.Initialized;
    AllEvaluated = other.AllEvaluated;
    Sorted = other.Sorted;
    Fitness = other.Fitness;
    GenerationEndCallback = other.GenerationEndCallback;
    ProgressCallback = other.ProgressCallback;
    Genomes.clear();
    for (const auto& genome : other.Genomes) {
        auto copy = std::make_unique<CGenome>();
        copy->CopyFrom(*genome);
        Genomes.push_back(std::move(copy));
    }
}

void CGenomePopulation::Resize(int size)
{
    Size = size;
    if (!Initialized)
        return;
    if (static_cast<int>(Genomes.size()) > size)
        Genomes.resize(static_cast<std::size_t>(size));
    while (static_cast<int>(Genomes.size()) < size) {
        auto genome = std::make_unique<CGenome>();
        genome->Allocate(Owner->GeneCount());
        for (int g = 0; g < Owner->GeneCount(); ++g)
            genome->Genes[static_cast<std::size_t>(g)] = Owner->RandomGeneValue(g);
        Genomes.push_back(std::move(genome));
    }
    // A new generation's pass starts: the statistics and the count stay honest.
    AllEvaluated = 0;
    Sorted = 0;
}

void CGenomePopulation::Invalidate()
{
    for (const auto& genome : Genomes)
        genome->Evaluated = 0;
    AllEvaluated = 0;
    Sorted = 0;
}
