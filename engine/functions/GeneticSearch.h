#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace engine {

// What an optimisable function needs of a genetic algorithm. The algorithm itself lives in the
// prediction layer, above this one; the program installs a factory of adapters over it at
// start-up (GeneticAlgorithmSearch.h), tests may install their own.
//
// The algorithm calls back into the function of the calling thread through the thread callback
// context (ThreadCallbackContext.h): fitness through EvaluateFunctionGenome, generation ends
// through COptimizableFunction::OnGenerationEnd.
class GeneticSearch {
public:
    virtual ~GeneticSearch() = default;

    // ---- genes ----
    virtual int GeneCount() const = 0;
    virtual void RemoveGene(int index) = 0;
    virtual int AddIntegerGene(float minimum, float maximum, float initial, int mutation, int crossover) = 0;
    virtual int AddRealGene(float minimum, float maximum, float initial, int mutation, int crossover) = 0;
    // The value gene index takes in the first genome of a new population; 0 accepted, 1 no such
    // gene or no support.
    virtual int SetGeneInitial(int, float) { return 1; }

    // ---- settings (the algorithm's setter codes: 0 accepted) ----
    virtual int SetMaximize(bool maximize) = 0;
    virtual int SetPopulationSize(int size) = 0;
    virtual int SetCrossoverRate(float rate) = 0;
    virtual int SetMutationRate(float rate) = 0;
    virtual int SetMutationRetries(int retries) = 0;
    // A new genome equal to one of the previous population takes its fitness unevaluated.
    virtual void SetReuseDuplicateFitness(bool reuse) = 0;
    virtual int SetStatisticsInterval(int interval) = 0;
    virtual void Seed(std::int32_t seed) = 0;
    virtual int SetMaxGenerations(int generations) = 0;
    virtual int SetMaxSeconds(int seconds) = 0;
    virtual int SetTerminationFlags(int flags) = 0;
    // Installs the callbacks that reach the thread's function (generation ends and new
    // populations).
    virtual void InstallCallbacks() = 0;

    // ---- a run and its results ----
    // 0 finished; other values as the algorithm answers.
    virtual int Run() = 0;
    // Generations completed.
    virtual int Generation() const = 0;
    // Genes of the best genome of the current population.
    virtual std::vector<float> PopulationBest() = 0;
    // The best genome of the whole run: its fitness and the generation it was found in.
    virtual float BestFitness() = 0;
    virtual int BestGeneration() const = 0;
    // Best fitness of generation g (1 = the first) by the algorithm's statistics; false when not
    // kept.
    virtual bool GenerationBestFitness(int generation, float& fitness) const = 0;
    // Seconds since the start while running, else the recorded run time.
    virtual double ElapsedSeconds() const = 0;
};

// Makes a search; steadyState selects the steady-state variant (genetic flag 0x10). The factory
// is process-wide; null answers mean no algorithm is available.
using GeneticSearchFactory = std::function<std::unique_ptr<GeneticSearch>(bool steadyState)>;
void SetGeneticSearchFactory(GeneticSearchFactory factory);
std::unique_ptr<GeneticSearch> CreateGeneticSearch(bool steadyState);

} // namespace engine
