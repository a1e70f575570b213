#pragma once

#include "prediction/GeneticAlgorithm.h"

// The genetic algorithm that replaces the worst genome by one child per step, so that each step
// costs a single fitness evaluation.
class CSteadyStateGeneticAlgorithm : public CGeneticAlgorithm {
public:
    explicit CSteadyStateGeneticAlgorithm(CGenomePopulation::FitnessFunction fitness);

    void SetDefaults() override;
    int Run() override;

    CGenome m_child;

protected:
    void PrepareRun() override;
    int Step() override;
};
