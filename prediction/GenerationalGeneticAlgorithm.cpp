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
    MaxGenerations = 100;
    Elitism = 1;
}

int CGenerationalGeneticAlgorithm::AddGeneSlot(const GeneDefinition& gene)
{
    const int result = CGeneticAlgorithm::AddGeneSlot(gene);
    if (result == 0)
        NextPopulation.reset();
    return result;
}

int CGenerationalGeneticAlgorithm::RemoveGene(int index)
{
    const int result = CGeneticAlgorithm::RemoveGene(index);
    if (result == 0)
        NextPopulation.reset();
    return result;
}

int CGenerationalGeneticAlgorithm::SetPopulationSize(int size)
{
    const int result = CGeneticAlgorithm::SetPopulationSize(size);
    if (result == 0)
        NextPopulation.reset();
    return result;
}

int CGenerationalGeneticAlgorithm::SetMaximize(int maximize)
{
    const int result = CGeneticAlgorithm::SetMaximize(maximize);
    if (result == 0 && NextPopulation) {
        NextPopulation->Maximize = Population->Maximize;
        NextPopulation->Sorted = 0;
    }
    return result;
}

int CGenerationalGeneticAlgorithm::SetGenerationEndCallback(CGenomePopulation::GenerationEndFunction callback)
{
    const int result = CGeneticAlgorithm::SetGenerationEndCallback(callback);
    if (result == 0 && NextPopulation)
        NextPopulation->GenerationEndCallback = callback;
    return result;
}

int CGenerationalGeneticAlgorithm::SetProgressCallback(CGenomePopulation::ProgressFunction callback)
{
    const int result = CGeneticAlgorithm::SetProgressCallback(callback);
    if (result == 0 && NextPopulation)
        NextPopulation->ProgressCallback = callback;
    return result;
}

int CGenerationalGeneticAlgorithm::Run()
{
    return RunLoop();
}

void CGenerationalGeneticAlgorithm::PrepareRun()
{
    if (!NextPopulation) {
        NextPopulation = std::make_unique<CGenomePopulation>(this, Population->Fitness, Population->Size);
        NextPopulation->CopyFrom(*Population);
    }
}

int CGenerationalGeneticAlgorithm::Step()
{
    std::swap(Population, NextPopulation);
    CGenomePopulation& parents = *NextPopulation;
    CGenomePopulation& next = *Population;
    SelectionWeightsValid = false;
    const int size = parents.Size;
    const int genes = GeneCount();
    next.Size = size;
    next.Genomes.resize(static_cast<std::size_t>(size));
    for (auto& genome : next.Genomes) {
        if (!genome)
            genome = std::make_unique<CGenome>();
        if (genome->GeneCount() != genes)
            genome->Allocate(genes);
        genome->Evaluated = 0;
    }
    next.Initialized = 1;

    int slot = 0;
    if (Elitism && size > 0) {
        next.Genomes[0]->CopyFrom(parents.GetBest(true));
        slot = 1;
    }
    const int firstBred = slot;
    while (size - slot >= 2) {
        const CGenome& p1 = Select(parents);
        const CGenome& p2 = Select(parents);
        CGenome& c1 = *next.Genomes[static_cast<std::size_t>(slot)];
        CGenome& c2 = *next.Genomes[static_cast<std::size_t>(slot + 1)];
        if (Random.Chance(CrossoverRate)) {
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
        CGenome& child = *next.Genomes[static_cast<std::size_t>(slot)];
        if (Random.Chance(CrossoverRate))
            Cross(p1, p2, &child, nullptr);
        else
            child.CopyFrom(Random.Coin() ? p1 : p2);
        Mutate(child);
    }
    for (int i = firstBred; i < size; ++i)
        next.Genomes[static_cast<std::size_t>(i)]->Evaluated = 0;
    next.AllEvaluated = 0;
    next.Sorted = 0;
    if (PopulationCallback)
        PopulationCallback(next);
    if (ReuseDuplicateFitness)
        for (int i = firstBred; i < size; ++i) {
            CGenome& genome = *next.Genomes[static_cast<std::size_t>(i)];
            for (const auto& parent : parents.Genomes)
                if (parent->Evaluated && parent->Equals(genome)) {
                    genome.Fitness = parent->Fitness;
                    genome.Evaluated = 1;
                    break;
                }
        }
    return next.Evaluate(-1);
}
