#pragma once

#include "prediction/GeneticAlgorithm.h"

// The genetic algorithm that breeds a whole new population each generation; with elitism the
// parents' best survives unmutated and keeps its fitness.
class CGenerationalGeneticAlgorithm : public CGeneticAlgorithm {
public:
    explicit CGenerationalGeneticAlgorithm(CGenomePopulation::FitnessFunction fitness);

    int AddGeneSlot(const GeneDefinition& gene) override;
    void SetDefaults() override;
    int Run() override;
    int SetPopulationSize(int size) override;
    int SetMaximize(int maximize) override;
    int SetGenerationEndCallback(CGenomePopulation::GenerationEndFunction callback) override;
    int SetProgressCallback(CGenomePopulation::ProgressFunction callback) override;
    int RemoveGene(int index) override;

    // The other generation: the parents while a step breeds into Population.
    std::unique_ptr<CGenomePopulation> m_nextPopulation;
    std::uint8_t m_elitism = 1;

protected:
    void PrepareRun() override;
    int Step() override;
};
