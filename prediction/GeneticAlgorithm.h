#pragma once

#include "prediction/GeneticRandom.h"
#include "prediction/Genome.h"
#include "prediction/GenomePopulation.h"

#include <cstdint>
#include <memory>
#include <vector>

// The base of the genetic algorithms used by every optimisation: the caller defines genes,
// installs its callbacks and calls Run. It knows nothing of what the genes mean. Setters answer
// 0 accepted, 1 out of range, 2 custom routine missing or unchanged, 3 busy.
class CGeneticAlgorithm {
public:
    using MutationRoutine = void (CGeneticAlgorithm::*)(CGenome& genome, int gene);
    using CustomMutationFunction = void (*)(CGenome& genome, int gene);
    using CustomSelectionFunction = CGenome* (*)(CGenomePopulation& population);
    // Fills child1 and, when not null, child2 from the two parents.
    using CustomCrossoverFunction = void (*)(const CGenome& parent1, const CGenome& parent2, CGenome* child1,
                                             CGenome* child2);
    using PopulationFunction = void (*)(CGenomePopulation& population);
    using ClockFunction = std::int64_t (*)();

    enum GeneKind { BinaryGene = 0, IntegerGene = 1, RealGene = 2 };
    enum SelectionKind {
        RouletteSelection,
        TournamentSelection,
        RandomSelection,
        BestSelection,
        TruncationSelection,
        CustomSelectionKind
    };
    enum CrossoverKind {
        OnePointCrossover,
        TwoPointCrossover,
        UniformCrossover,
        ArithmeticCrossover,
        HeuristicCrossover,
        CustomCrossoverKind
    };
    enum MutationKind {
        FlipMutation,
        GaussianMutation,
        UniformMutation,
        BoundaryMutation,
        NonUniformMutation,
        CustomMutationKind
    };
    enum TerminationFlag {
        TerminateOnTime = 1,
        TerminateOnTarget = 2,
        TerminateOnConvergence = 4,
        TerminateNearAverage = 8,
        TerminateOnGeneConvergence = 16
    };

    struct GeneDefinition {
        float minimum = 0.0f;
        float maximum = 1.0f;
        float initial = 0.0f;
        std::int32_t kind = BinaryGene;
        MutationRoutine mutation = nullptr; // null when custom
        CustomMutationFunction customMutation = nullptr;
    };

    struct Statistics {
        std::int32_t generation = 0;
        float minFitness = 0.0f;
        float maxFitness = 0.0f;
        float averageFitness = 0.0f;
        float deviation = 0.0f;
    };

    explicit CGeneticAlgorithm(CGenomePopulation::FitnessFunction fitness);
    virtual ~CGeneticAlgorithm();
    CGeneticAlgorithm(const CGeneticAlgorithm&) = delete;
    CGeneticAlgorithm& operator=(const CGeneticAlgorithm&) = delete;

    virtual int AddGeneSlot(const GeneDefinition& gene);
    virtual void SetDefaults();
    // 0 finished, 1 population not built, 2 first evaluation incomplete, 3 terminated before the
    // start, 4 already running.
    virtual int Run() = 0;
    virtual int SetPopulationSize(int size);
    virtual int SetMaximize(int maximize);
    virtual int SetGenerationEndCallback(CGenomePopulation::GenerationEndFunction callback);
    virtual int SetProgressCallback(CGenomePopulation::ProgressFunction callback);
    virtual int RemoveGene(int index);

    // An initial value of FLT_MAX or more asks for a random one.
    int AddBinaryGene(float initial, int mutation, CustomMutationFunction custom = nullptr);
    int AddIntegerGene(float minimum, float maximum, float initial, int mutation,
                       CustomMutationFunction custom = nullptr);
    int AddRealGene(float minimum, float maximum, float initial, int mutation, CustomMutationFunction custom = nullptr);
    int SetSelection(int type, CustomSelectionFunction custom = nullptr);
    int SetCrossover(int type, CustomCrossoverFunction custom = nullptr);
    int SetCrossoverRate(float rate);
    int SetMutationRate(float rate);
    int SetMutationRetries(int retries);
    int SetTerminationFlags(int flags);
    int SetMaxGenerations(int generations);
    int SetMaxSeconds(int seconds);
    int SetStatisticsInterval(int interval);
    CGenome& GetBestGenome(bool evaluate);

    int GeneCount() const { return static_cast<int>(m_genes.size()); }
    bool IsBusy() const;
    std::int64_t Now() const { return m_clock(); }
    bool TimeLimitPassed() const;
    bool TerminationHolds();
    float RandomGeneValue(int gene);

    // Parts of a step, open to callers that drive their own loop and to tests.
    CGenome& Select(CGenomePopulation& population);
    CGenome& SelectRoulette(CGenomePopulation& population);
    void BuildSelectionWeights(CGenomePopulation& population);
    void Cross(const CGenome& parent1, const CGenome& parent2, CGenome* child1, CGenome* child2);
    void Mutate(CGenome& genome);

    void MutateFlip(CGenome& genome, int gene);
    void MutateGaussian(CGenome& genome, int gene);
    void MutateUniform(CGenome& genome, int gene);
    void MutateBoundary(CGenome& genome, int gene);
    void MutateNonUniform(CGenome& genome, int gene);

    // Called by a population after a complete evaluation pass.
    void GenerationEvaluated(CGenomePopulation& population);
    void UpdateConvergence(CGenomePopulation& population);
    void UpdateBestGenome(CGenomePopulation& population);

    CGeneticRandom m_random;
    std::unique_ptr<CGenomePopulation> m_population;
    std::int32_t m_populationSize = 50;
    std::uint8_t m_reuseDuplicateFitness = 0;
    std::vector<GeneDefinition> m_genes;
    std::int32_t m_selectionType = RouletteSelection;
    std::int32_t m_rankRoulette = 0;
    std::int32_t m_tournamentSize = 2;
    float m_truncationPercent = 20.0f;
    std::vector<double> m_selectionWeights;
    bool m_selectionWeightsValid = false;
    CustomSelectionFunction m_customSelection = nullptr;
    std::int32_t m_crossoverType = OnePointCrossover;
    float m_uniformSwapProbability = 0.5f;
    std::int32_t m_heuristicTries = 3;
    float m_crossoverRate = 0.9f;
    CustomCrossoverFunction m_customCrossover = nullptr;
    float m_mutationRate = 0.01f;
    // Entry k: the largest integer draw for which the next k + 1 genes all keep their values, that is
    // whose uniform value is at most (1 - rate)^(k + 1); one per gene, padded with 0 (see Mutate).
    std::vector<std::int32_t> m_keepLimits;
    float m_keepLimitsRate = -1.0f;
    int m_keepLimitsGenes = -1;
    std::int32_t m_mutationRetries = 3;
    std::int32_t m_terminationFlags = 0;
    std::int32_t m_maxGenerations = 100;
    std::int32_t m_maxSeconds = 3600;
    std::uint8_t m_stopEvaluationAtTimeLimit = 0;
    float m_fitnessTarget = 0.001f;
    float m_convergenceThreshold = 1e-6f;
    float m_smoothedFast = 0.0f;
    float m_smoothedSlow = 0.0f;
    float m_nearAverageThreshold = 1e-5f;
    float m_geneConvergencePercent = 95.0f;
    float m_geneTolerance = 0.01f;
    std::int32_t m_convergenceState = 0;
    std::int32_t m_generation = 0;
    std::vector<Statistics> m_history;
    std::int32_t m_statisticsInterval = 0;
    std::int64_t m_startTime = 0;
    std::int32_t m_elapsedSeconds = 0;
    std::uint8_t m_keepBest = 1;
    CGenome m_bestGenome;
    std::int32_t m_bestGeneration = 0;
    std::uint8_t m_bestValid = 0;
    PopulationFunction m_populationCallback = nullptr;
    std::uint8_t m_running = 0;
    // Seconds of the C clock; replaceable so that time limits can be checked without waiting.
    ClockFunction m_clock;

protected:
    // The shared frame of Run: set-up, first evaluation, then Step until a criterion holds.
    int RunLoop();
    virtual void PrepareRun() {}
    // One step; answers the evaluation's result.
    virtual int Step() = 0;
    void GeneChanged();

private:
    void CrossOnePoint(const CGenome& p1, const CGenome& p2, CGenome* c1, CGenome* c2);
    void CrossTwoPoint(const CGenome& p1, const CGenome& p2, CGenome* c1, CGenome* c2);
    void CrossUniform(const CGenome& p1, const CGenome& p2, CGenome* c1, CGenome* c2);
    void CrossArithmetic(const CGenome& p1, const CGenome& p2, CGenome* c1, CGenome* c2);
    void CrossHeuristic(const CGenome& p1, const CGenome& p2, CGenome* c1, CGenome* c2);
    bool GenesConverged() const;
    // How many genes the next mutation lies ahead, from one draw (see Mutate).
    int GenesToNextMutation(int remaining);
    int AddGene(int kind, float minimum, float maximum, float initial, int mutation, CustomMutationFunction custom);
};
