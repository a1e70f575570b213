/*
 * Breeds a full new population per generation by alternating between two populations. The base
 * class's run loop calls PrepareRun once, which makes the second population if there is none, and
 * then calls Step until a termination test holds. Step swaps the two, breeds from the old one into
 * the other and evaluates the result. The setters let the base class check and store first; on
 * success they drop the second population or carry the change over to it, so both agree at the
 * next swap.
 */
#include "prediction/GenerationalGeneticAlgorithm.h"

#include <utility>

CGenerationalGeneticAlgorithm::CGenerationalGeneticAlgorithm(CGenomePopulation::FitnessFunction fitness)
    : CGeneticAlgorithm(fitness)
{
    CGenerationalGeneticAlgorithm::SetDefaults();
}

void CGenerationalGeneticAlgorithm::SetDefaults()
{
    CGeneticAlgorithm::SetDefaults();
    m_maxGenerations = 100;
    m_elitism = 1;
}

int CGenerationalGeneticAlgorithm::AddGeneSlot(const GeneDefinition& gene)
{
    const int result = CGeneticAlgorithm::AddGeneSlot(gene);
    // Dropped because its genomes have the old gene layout; PrepareRun builds a new one at the
    // next run.
    if (result == 0)
        m_nextPopulation.reset();
    return result;
}

int CGenerationalGeneticAlgorithm::RemoveGene(int index)
{
    const int result = CGeneticAlgorithm::RemoveGene(index);
    if (result == 0)
        m_nextPopulation.reset();
    return result;
}

int CGenerationalGeneticAlgorithm::SetPopulationSize(int size)
{
    const int result = CGeneticAlgorithm::SetPopulationSize(size);
    if (result == 0)
        m_nextPopulation.reset();
    return result;
}

int CGenerationalGeneticAlgorithm::SetMaximize(int maximize)
{
    const int result = CGeneticAlgorithm::SetMaximize(maximize);
    if (result == 0 && m_nextPopulation) {
        // The order by fitness depends on the direction, so the second population's sort mark is
        // cleared with it.
        m_nextPopulation->m_maximize = m_population->m_maximize;
        m_nextPopulation->m_sorted = 0;
    }
    return result;
}

int CGenerationalGeneticAlgorithm::SetGenerationEndCallback(CGenomePopulation::GenerationEndFunction callback)
{
    const int result = CGeneticAlgorithm::SetGenerationEndCallback(callback);
    if (result == 0 && m_nextPopulation)
        m_nextPopulation->m_generationEndCallback = callback;
    return result;
}

int CGenerationalGeneticAlgorithm::SetProgressCallback(CGenomePopulation::ProgressFunction callback)
{
    const int result = CGeneticAlgorithm::SetProgressCallback(callback);
    if (result == 0 && m_nextPopulation)
        m_nextPopulation->m_progressCallback = callback;
    return result;
}

int CGenerationalGeneticAlgorithm::Run()
{
    return RunLoop();
}

void CGenerationalGeneticAlgorithm::PrepareRun()
{
    if (!m_nextPopulation) {
        m_nextPopulation = std::make_unique<CGenomePopulation>(this, m_population->m_fitness, m_population->m_size);
        m_nextPopulation->CopyFrom(*m_population);
    }
}

int CGenerationalGeneticAlgorithm::Step()
{
    // From here m_population receives the children and m_nextPopulation holds the parents, so the
    // run loop's tests read the new generation afterwards.
    std::swap(m_population, m_nextPopulation);
    CGenomePopulation& parents = *m_nextPopulation;
    CGenomePopulation& next = *m_population;
    // The cached weights belong to an earlier parent population, whose equal size could make them
    // pass as current.
    m_selectionWeightsValid = false;
    const int size = parents.m_size;
    const int genes = GeneCount();
    next.m_size = size;
    next.m_genomes.resize(static_cast<std::size_t>(size));
    for (auto& genome : next.m_genomes) {
        if (!genome)
            genome = std::make_unique<CGenome>();
        if (genome->GeneCount() != genes)
            genome->Allocate(genes);
        genome->m_evaluated = 0;
    }
    next.m_initialized = 1;

    int slot = 0;
    // Slot 0 is skipped by the loops from firstBred on, so the elite is neither mutated nor marked
    // unevaluated.
    if (m_elitism && size > 0) {
        next.m_genomes[0]->CopyFrom(parents.GetBest(true));
        slot = 1;
    }
    const int firstBred = slot;
    // With size 10 and elitism, four pairs fill slots 1 to 8 and the single child below fills slot
    // 9.
    while (size - slot >= 2) {
        const CGenome& p1 = Select(parents);
        const CGenome& p2 = Select(parents);
        CGenome& c1 = *next.m_genomes[static_cast<std::size_t>(slot)];
        CGenome& c2 = *next.m_genomes[static_cast<std::size_t>(slot + 1)];
        if (m_random.Chance(m_crossoverRate)) {
            Cross(p1, p2, &c1, &c2);
        } else {
            c1.CopyFrom(p1);
            c2.CopyFrom(p2);
        }
        Mutate(c1);
        Mutate(c2);
        slot += 2;
    }
    if (slot < size) {
        const CGenome& p1 = Select(parents);
        const CGenome& p2 = Select(parents);
        CGenome& child = *next.m_genomes[static_cast<std::size_t>(slot)];
        if (m_random.Chance(m_crossoverRate))
            Cross(p1, p2, &child, nullptr);
        else
            child.CopyFrom(m_random.Coin() ? p1 : p2);
        Mutate(child);
    }
    // Children copied from a parent have since been through Mutate, so an evaluated mark must not
    // survive.
    for (int i = firstBred; i < size; ++i)
        next.m_genomes[static_cast<std::size_t>(i)]->m_evaluated = 0;
    next.m_allEvaluated = 0;
    next.m_sorted = 0;
    if (m_populationCallback)
        m_populationCallback(next);
    // Runs after the callback, so genes it changed are compared in their final form; a match
    // spares one fitness evaluation.
    if (m_reuseDuplicateFitness)
        for (int i = firstBred; i < size; ++i) {
            CGenome& genome = *next.m_genomes[static_cast<std::size_t>(i)];
            for (const auto& parent : parents.m_genomes)
                if (parent->m_evaluated && parent->Equals(genome)) {
                    genome.m_fitness = parent->m_fitness;
                    genome.m_evaluated = 1;
                    break;
                }
        }
    // A non-zero result ends the run loop, though Run still returns 0.
    return next.Evaluate(-1);
}
