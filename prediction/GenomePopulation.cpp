#include "prediction/GenomePopulation.h"

#include "prediction/GeneticAlgorithm.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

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
    assert(m_genomes.size() == static_cast<std::size_t>(m_size));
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

namespace {
// Populations up to this size are ordered by counting (see orderByCounting); above it the n^2
// comparisons would cost more than the sort's mispredicted branches.
constexpr std::size_t CountingLimit = 256;
// Keys compared side by side in the counting loop; a multiple of every vector width in use.
constexpr std::size_t CountingLanes = 8;
} // namespace

// Two genomes that cannot be told apart: the same genes, fitness and flag, bit for bit.
bool CGenomePopulation::sameGenome(std::size_t a, std::size_t b) const
{
    const CGenome& x = *m_genomes[a];
    const CGenome& y = *m_genomes[b];
    return x.m_evaluated == y.m_evaluated && std::memcmp(&x.m_fitness, &y.m_fitness, sizeof(float)) == 0 &&
           x.m_genes.size() == y.m_genes.size() &&
           std::memcmp(x.m_genes.data(), y.m_genes.data(), x.m_genes.size() * sizeof(float)) == 0;
}

// Finds the best-first order without a comparison sort: a genome's place is the number of genomes
// better than it, and genomes of equal fitness take the places after it in slot order. Counting is
// free of branches and runs in vector registers, where std::sort on a generation of random fitness
// values spends most of its time in mispredicted jumps. For distinct fitness values any sort gives
// this order. Equal values may end up in another order than std::sort leaves them, which is
// invisible only when the tied genomes are identical; otherwise (and with NaN, which has no order)
// the answer is false and the caller sorts as before, so seeded runs repeat exactly.
bool CGenomePopulation::orderByCounting(bool maximize)
{
    const std::size_t n = m_genomes.size();
    const std::size_t padded = (n + CountingLanes - 1) / CountingLanes * CountingLanes;
    // NaN padding is below no key, so it counts for nothing.
    m_rankKeys.assign(padded, std::numeric_limits<float>::quiet_NaN());
    for (std::size_t i = 0; i < n; ++i) {
        const float fitness = m_genomes[i]->m_fitness;
        if (std::isnan(fitness))
            return false;
        m_rankKeys[i] = maximize ? -fitness : fitness; // smaller key = better genome
    }
    // m_sortOrder first counts, per place, the genomes already put there (ties share a place).
    m_sortOrder.assign(n, 0);
    m_placeOf.resize(n);
    const float* keys = m_rankKeys.data();
    for (std::size_t i = 0; i < n; ++i) {
        const float key = keys[i];
        std::int32_t better[CountingLanes] = {};
        for (std::size_t block = 0; block < padded; block += CountingLanes)
            for (std::size_t lane = 0; lane < CountingLanes; ++lane)
                better[lane] += keys[block + lane] < key ? 1 : 0;
        std::int32_t place = 0;
        for (std::int32_t count : better)
            place += count;
        m_placeOf[i] = place;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const auto place = static_cast<std::size_t>(m_placeOf[i]);
        m_placeOf[i] += m_sortOrder[place]++;
    }
    for (std::size_t i = 0; i < n; ++i)
        m_sortOrder[static_cast<std::size_t>(m_placeOf[i])] = static_cast<std::int32_t>(i);
    for (std::size_t p = 1; p < n; ++p) {
        const auto a = static_cast<std::size_t>(m_sortOrder[p - 1]);
        const auto b = static_cast<std::size_t>(m_sortOrder[p]);
        if (keys[a] == keys[b] && !sameGenome(a, b))
            return false;
    }
    return true;
}

// The same sort on (fitness, slot) pairs beside each other rather than through the genome
// pointers: the sort compares fitness only, so it makes the same moves and leaves the genomes in
// the same order, ties included.
void CGenomePopulation::sortByKeys(bool maximize)
{
    const std::size_t n = m_genomes.size();
    m_sortScratch.resize(n);
    if (n <= CountingLimit && orderByCounting(maximize)) {
        for (std::size_t i = 0; i < n; ++i)
            m_sortScratch[i] = std::move(m_genomes[static_cast<std::size_t>(m_sortOrder[i])]);
        m_genomes.swap(m_sortScratch);
        return;
    }
    m_sortKeys.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        m_sortKeys[i] = {m_genomes[i]->m_fitness, static_cast<int>(i)};
    std::sort(m_sortKeys.begin(), m_sortKeys.end(), [maximize](const SortKey& a, const SortKey& b) {
        return maximize ? a.fitness > b.fitness : a.fitness < b.fitness;
    });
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
