#include "prediction/GenomePopulation.h"

#include "prediction/GeneticAlgorithm.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>

CGenomePopulation::CGenomePopulation(CGeneticAlgorithm* owner, FitnessFunction fitness, int size)
    : m_size(size), m_owner(owner), m_fitness(fitness)
{
    assert(owner); // the algorithm that makes a population owns it
}

int CGenomePopulation::Initialize()
{
    if (m_size <= 0)
        return 1;
    if (m_owner->GeneCount() == 0)
        return 2;
    m_genomes.clear();
    for (int i = 0; i < m_size; ++i) {
        auto genome = std::make_unique<CGenome>();
        genome->Allocate(m_owner->GeneCount());
        for (int g = 0; g < m_owner->GeneCount(); ++g)
            genome->m_genes[static_cast<std::size_t>(g)] =
                i == 0 ? m_owner->m_genes[g].initial : m_owner->RandomGeneValue(g);
        m_genomes.push_back(std::move(genome));
    }
    m_initialized = 1;
    m_allEvaluated = 0;
    m_sorted = 0;
    return 0;
}

int CGenomePopulation::Evaluate(int index)
{
    if (m_allEvaluated)
        return 0;
    if (m_busy)
        return 4;
    if (!m_initialized && Initialize() != 0)
        return 1;
    if (!m_fitness)
        return 1;
    if (m_owner->m_generation >= m_owner->m_maxGenerations)
        return 2;
    if (index < -1 || index >= m_size)
        return 6;
    // Initialize, Resize and the algorithms' steps keep one genome per slot.
    assert(Genomes.size() == static_cast<std::size_t>(Size));
    m_busy = 1;
    const int first = index < 0 ? 0 : index;
    const int last = index < 0 ? m_size - 1 : index;
    int done = 0;
    for (int i = first; i <= last; ++i) {
        CGenome& genome = *m_genomes[static_cast<std::size_t>(i)];
        if (genome.m_evaluated)
            continue;
        if (m_owner->m_stopEvaluationAtTimeLimit && m_owner->TimeLimitPassed()) {
            m_busy = 0;
            return 5;
        }
        int abort = 0;
        const float fitness = m_fitness(genome, abort);
        if (abort) {
            m_busy = 0;
            return 3;
        }
        genome.m_fitness = fitness;
        genome.m_evaluated = 1;
        ++done;
        if (m_progressCallback)
            m_progressCallback(done);
    }
    m_busy = 0;
    for (const auto& genome : m_genomes)
        if (!genome->m_evaluated)
            return 0; // one genome of a partly evaluated population
    m_allEvaluated = 1;
    m_owner->GenerationEvaluated(*this);
    if (m_generationEndCallback)
        m_generationEndCallback();
    return 0;
}

// The same sort on (fitness, slot) pairs beside each other rather than through the genome
// pointers: the sort compares fitness only, so it makes the same moves and leaves the genomes in
// the same order, ties included.
void CGenomePopulation::sortByKeys(bool maximize)
{
    const std::size_t n = m_genomes.size();
    m_sortKeys.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        m_sortKeys[i] = {m_genomes[i]->m_fitness, static_cast<int>(i)};
    std::sort(m_sortKeys.begin(), m_sortKeys.end(), [maximize](const SortKey& a, const SortKey& b) {
        return maximize ? a.fitness > b.fitness : a.fitness < b.fitness;
    });
    m_sortScratch.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        m_sortScratch[i] = std::move(m_genomes[static_cast<std::size_t>(m_sortKeys[i].index)]);
    m_genomes.swap(m_sortScratch);
}

void CGenomePopulation::Sort()
{
    if (m_sorted)
        return;
    const bool maximize = m_maximize != 0;
    const auto before = [maximize](const std::unique_ptr<CGenome>& a, const std::unique_ptr<CGenome>& b) {
        return maximize ? a->m_fitness > b->m_fitness : a->m_fitness < b->m_fitness;
    };
    // A steady-state step changes only the last genome: moving it into place keeps that step linear.
    const auto end = std::is_sorted_until(m_genomes.begin(), m_genomes.end(), before);
    if (end != m_genomes.end()) {
        if (end + 1 == m_genomes.end())
            std::rotate(std::upper_bound(m_genomes.begin(), end, *end, before), end, m_genomes.end());
        else
            sortByKeys(maximize);
    }
    m_sorted = 1;
}

CGenome& CGenomePopulation::GetBest(bool evaluate)
{
    if (evaluate)
        Evaluate(-1);
    if (m_genomes.empty())
        return m_emptyGenome;
    if (m_allEvaluated) {
        Sort();
        return *m_genomes.front();
    }
    CGenome* best = nullptr;
    for (const auto& genome : m_genomes)
        if (genome->m_evaluated && (!best || Better(genome->m_fitness, best->m_fitness)))
            best = genome.get();
    return best ? *best : m_emptyGenome;
}

float CGenomePopulation::GetMinFitness() const
{
    float result = FLT_MAX;
    bool any = false;
    for (const auto& genome : m_genomes)
        if (genome->m_evaluated && (!any || genome->m_fitness < result)) {
            result = genome->m_fitness;
            any = true;
        }
    return result;
}

float CGenomePopulation::GetMaxFitness() const
{
    float result = FLT_MAX;
    bool any = false;
    for (const auto& genome : m_genomes)
        if (genome->m_evaluated && (!any || genome->m_fitness > result)) {
            result = genome->m_fitness;
            any = true;
        }
    return result;
}

float CGenomePopulation::GetAverageFitness() const
{
    double sum = 0.0;
    int count = 0;
    for (const auto& genome : m_genomes)
        if (genome->m_evaluated) {
            sum += genome->m_fitness;
            ++count;
        }
    return count ? static_cast<float>(sum / count) : 0.0f;
}

float CGenomePopulation::GetFitnessDeviation() const
{
    int count = 0;
    for (const auto& genome : m_genomes)
        count += genome->m_evaluated ? 1 : 0;
    if (count < 2)
        return 0.0f;
    const double mean = GetAverageFitness();
    double sum = 0.0;
    for (const auto& genome : m_genomes)
        if (genome->m_evaluated)
            sum += (genome->m_fitness - mean) * (genome->m_fitness - mean);
    return static_cast<float>(std::sqrt(sum / (count - 1)));
}

void CGenomePopulation::CopyFrom(const CGenomePopulation& other)
{
    m_size = other.m_size;
    m_maximize = other.m_maximize;
    m_initialized = other.m_initialized;
    m_allEvaluated = other.m_allEvaluated;
    m_sorted = other.m_sorted;
    m_fitness = other.m_fitness;
    m_generationEndCallback = other.m_generationEndCallback;
    m_progressCallback = other.m_progressCallback;
    m_genomes.clear();
    for (const auto& genome : other.m_genomes) {
        auto copy = std::make_unique<CGenome>();
        copy->CopyFrom(*genome);
        m_genomes.push_back(std::move(copy));
    }
}

void CGenomePopulation::Resize(int size)
{
    m_size = size;
    if (!m_initialized)
        return;
    if (static_cast<int>(m_genomes.size()) > size)
        m_genomes.resize(static_cast<std::size_t>(size));
    while (static_cast<int>(m_genomes.size()) < size) {
        auto genome = std::make_unique<CGenome>();
        genome->Allocate(m_owner->GeneCount());
        for (int g = 0; g < m_owner->GeneCount(); ++g)
            genome->m_genes[static_cast<std::size_t>(g)] = m_owner->RandomGeneValue(g);
        m_genomes.push_back(std::move(genome));
    }
    // A new generation's pass starts: the statistics and the count stay honest.
    m_allEvaluated = 0;
    m_sorted = 0;
}

void CGenomePopulation::Invalidate()
{
    for (const auto& genome : m_genomes)
        genome->m_evaluated = 0;
    m_allEvaluated = 0;
    m_sorted = 0;
}
