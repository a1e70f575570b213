#include "prediction/SteadyStateGeneticAlgorithm.h"

CSteadyStateGeneticAlgorithm::CSteadyStateGeneticAlgorithm(CGenomePopulation::FitnessFunction fitness)
    : CGeneticAlgorithm(fitness)
{
    CSteadyStateGeneticAlgorithm::SetDefaults();
}

void CSteadyStateGeneticAlgorithm::SetDefaults()
{
    CGeneticAlgorithm::SetDefaults();
    MaxGenerations = 5000;
}

int CSteadyStateGeneticAlgorithm::Run()
{
    return RunLoop();
}

void CSteadyStateGeneticAlgorithm::PrepareRun()
{
    Child.CopyFrom(*Population->Genomes.front());
}

int CSteadyStateGeneticAlgorithm::Step()
{
    CGenomePopulation& population = *Population;
    population.Sort();
    const CGenome& p1 = Select(population);
    const CGenome& p2 = Select(population);
    if (Random.Chance(CrossoverRate))
        Cross(p1, p2, &Child, nullptr);
    else
        Child.CopyFrom(Random.Coin() ? p1 : p2);
    const int worst = population.Size - 1;
    CGenome& replaced = *population.Genomes[static_cast<std::size_t>(worst)];
    replaced.CopyFrom(Child);
    Mutate(replaced);
    replaced.Evaluated = 0;
    population.AllEvaluated = 0;
    population.Sorted = 0;
    SelectionWeightsValid = false;
    if (PopulationCallback)
        PopulationCallback(population);
    if (ReuseDuplicateFitness)
        for (int i = 0; i < worst; ++i) {
            const CGenome& other = *population.Genomes[static_cast<std::size_t>(i)];
            if (other.Evaluated && other.Equals(replaced)) {
                replaced.Fitness = other.Fitness;
                replaced.Evaluated = 1;
                break;
            }
        }
    return population.Evaluate(worst);
}
