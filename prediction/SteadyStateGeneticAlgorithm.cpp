/*
 * Each step sorts the population, breeds one child in m_child, writes it over the genome in the
 * last slot and has that slot evaluated.
 */
#include "prediction/SteadyStateGeneticAlgorithm.h"

CSteadyStateGeneticAlgorithm::CSteadyStateGeneticAlgorithm(CGenomePopulation::FitnessFunction fitness)
    : CGeneticAlgorithm(fitness)
{
    CSteadyStateGeneticAlgorithm::SetDefaults();
}

void CSteadyStateGeneticAlgorithm::SetDefaults()
{
    CGeneticAlgorithm::SetDefaults();
    m_maxGenerations = 5000;
}

int CSteadyStateGeneticAlgorithm::Run()
{
    return RunLoop();
}

void CSteadyStateGeneticAlgorithm::PrepareRun()
{
    m_child.CopyFrom(*m_population->m_genomes.front());
}

int CSteadyStateGeneticAlgorithm::Step()
{
    CGenomePopulation& population = *m_population;
    population.Sort();
    const CGenome& p1 = Select(population);
    const CGenome& p2 = Select(population);
    if (m_random.Chance(m_crossoverRate))
        Cross(p1, p2, &m_child, nullptr);
    else
        m_child.CopyFrom(m_random.Coin() ? p1 : p2);
    const int worst = population.m_size - 1;
    CGenome& replaced = *population.m_genomes[static_cast<std::size_t>(worst)];
    // The child was bred in m_child first, so a parent standing in the last slot was still intact
    // while it was read. Mutation then works on the population's copy.
    replaced.CopyFrom(m_child);
    Mutate(replaced);
    replaced.m_evaluated = 0;
    population.m_allEvaluated = 0;
    population.m_sorted = 0;
    m_selectionWeightsValid = false;
    if (m_populationCallback)
        m_populationCallback(population);
    // An equal genome that is already evaluated lends its fitness. The scan ends before worst, so
    // the new genome is not compared with itself.
    if (m_reuseDuplicateFitness)
        for (int i = 0; i < worst; ++i) {
            const CGenome& other = *population.m_genomes[static_cast<std::size_t>(i)];
            if (other.m_evaluated && other.Equals(replaced)) {
                replaced.m_fitness = other.m_fitness;
                replaced.m_evaluated = 1;
                break;
            }
        }
    return population.Evaluate(worst);
}
