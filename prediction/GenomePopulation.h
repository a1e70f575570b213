#pragma once

#include "prediction/Genome.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGeneticAlgorithm;

// The genomes of one generation with their evaluation state. The owning algorithm supplies the
// gene definitions, the random numbers and the generation count.
class CGenomePopulation {
public:
    // Returns the genome's fitness; setting abort to 1 drops the value and ends the run.
    using FitnessFunction = float (*)(CGenome& genome, int& abort);
    using GenerationEndFunction = void (*)();
    using ProgressFunction = void (*)(int evaluated);

    CGenomePopulation(CGeneticAlgorithm* owner, FitnessFunction fitness, int size);

    std::int32_t m_size = 0;
    std::uint8_t m_maximize = 0;
    std::uint8_t m_initialized = 0;
    std::uint8_t m_allEvaluated = 0;
    std::uint8_t m_sorted = 0;
    CGeneticAlgorithm* m_owner = nullptr;
    FitnessFunction m_fitness = nullptr;
    std::vector<std::unique_ptr<CGenome>> m_genomes;
    CGenome m_emptyGenome;

private:
    // Sort's scratch, kept so that a generation's sort does not allocate.
    struct SortKey {
        float fitness;
        int index;
    };
    std::vector<SortKey> m_sortKeys;
    std::vector<std::unique_ptr<CGenome>> m_sortScratch;
    std::vector<float> m_rankKeys;
    std::vector<std::int32_t> m_sortOrder;
    std::vector<std::int32_t> m_placeOf;
    void sortByKeys(bool maximize);
    bool orderByCounting(bool maximize);
    bool sameGenome(std::size_t a, std::size_t b) const;

public:
    std::uint8_t m_busy = 0;
    GenerationEndFunction m_generationEndCallback = nullptr;
    ProgressFunction m_progressCallback = nullptr;

    // 0 built, 1 size not positive, 2 no genes.
    int Initialize();
    // Evaluates every genome (index -1) or one. 0 done, 1 set-up failed, 2 generation limit,
    // 3 aborted by the fitness function, 4 busy, 5 time limit, 6 index outside the population.
    int Evaluate(int index = -1);
    void Sort();
    CGenome& GetBest(bool evaluate);
    float GetMinFitness() const;
    float GetMaxFitness() const;
    float GetAverageFitness() const;
    float GetFitnessDeviation() const;
    // True when a is strictly better than b in this population's direction.
    bool Better(float a, float b) const { return m_maximize ? a > b : a < b; }

    // Takes genomes, flags and callbacks of another population (the owner stays).
    void CopyFrom(const CGenomePopulation& other);
    void Resize(int size);
    void Invalidate();
};
