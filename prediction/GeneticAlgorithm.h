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
        float Minimum = 0.0f;
        float Maximum = 1.0f;
        float Initial = 0.0f;
        std::int32_t Kind = BinaryGene;
        MutationRoutine Mutation = nullptr; // null when custom
        CustomMutationFunction CustomMutation = nullptr;
    };

    struct Statistics {
        std::int32_t Generation = 0;
        float MinFitness = 0.0f;
        float MaxFitness = 0.0f;
        float AverageFitness = 0.0f;
        float Deviation = 0.0f;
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

    int GeneCount() const { return static_cast<int>(Genes.size()); }
    bool IsBusy() const;
    std::int64_t Now() const { return Clock(); }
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

    CGeneticRandom Random;
    std::unique_ptr<CGenomePopulation> Population;
    std::int32_t PopulationSize = 50;
    std::uint8_t ReuseDuplicateFitness = 0;
    std::vector<GeneDefinition> Genes;
    std::int32_t SelectionType = RouletteSelection;
    std::int32_t RankRoulette = 0;
    std::int32_t TournamentSize = 2;
    float TruncationPercent = 20.0f;
    std::vector<double> SelectionWeights;
    bool SelectionWeightsValid = false;
    CustomSelectionFunction CustomSelection = nullptr;
    std::int32_t CrossoverType = OnePointCrossover;
    float UniformSwapProbability = 0.5f;
    std::int32_t HeuristicTries = 3;
    float CrossoverRate = 0.9f;
    CustomCrossoverFunction CustomCrossover = nullptr;
    float MutationRate = 0.01f;
    std::int32_t MutationRetries = 3;
    std::int32_t TerminationFlags = 0;
    std::int32_t MaxGenerations = 100;
    std::int32_t MaxSeconds = 3600;
    std::uint8_t StopEvaluationAtTimeLimit = 0;
    float FitnessTarget = 0.001f;
    float ConvergenceThreshold = 1e-6f;
    float SmoothedFast = 0.0f;
    float SmoothedSlow = 0.0f;
    float NearAverageThreshold = 1e-5f;
    float GeneConvergencePercent = 95.0f;
    float GeneTolerance = 0.01f;
    std::int32_t ConvergenceState = 0;
    std::int32_t Generation = 0;
    std::vector<Statistics> History;
    std::int32_t StatisticsInterval = 0;
    std::int64_t StartTime = 0;
    std::int32_t ElapsedSeconds = 0;
    std::uint8_t KeepBest = 1;
    CGenome BestGenome;
    std::int32_t BestGeneration = 0;
    std::uint8_t BestValid = 0;
    PopulationFunction PopulationCallback = nullptr;
    std::uint8_t Running = 0;
    // Seconds of the C clock; replaceable so that time limits can be checked without waiting.
    ClockFunction Clock;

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
    int AddGene(int kind, float minimum, float maximum, float initial, int mutation, CustomMutationFunction custom);
};
