#pragma once

#include "database/portfolio/values/UDBFieldGeneticData.h"
#include "engine/functions/Function.h"
#include "engine/trading/TradeValues.h"
#include "foundation/numeric/NumericVector.h"
#include "foundation/time/DateTime.h"

#include <cassert>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace engine {
class GeneticSearch;
} // namespace engine

// Genetic flags (the field's genetic settings) this class reads.
enum GeneticFlags : std::uint32_t {
    kGeneticTraining = 0x1,        // the first period takes the training subset
    kGeneticCrossValidation = 0x2, // ... the cross-validation subset
    kGeneticTesting = 0x4,         // ... the testing subset
    kGeneticPeriodMask = 0xF,
    kGeneticSecondFitness = 0x8, // fitness checked again on the cross-validation subset
    kGeneticSteadyState = 0x10,
    kGeneticStyle = 0x100,     // optimise the trading style
    kGeneticConstants = 0x800, // optimise the function's own constants
    // What a field without settings of its own uses: training and cross-validation, checked twice.
    kGeneticDefaultFlags = kGeneticTraining | kGeneticCrossValidation | kGeneticSecondFitness,
};

// A function whose constants and trading style the genetic algorithm searches, judged by the
// trading fitness of its output used as a signal.
//
// The whole series is read once (CollectInputVectors) and every bar's input vector kept; each
// candidate then re-runs only PerformStoredBar over the kept vectors. The optimisation range is
// split into training, cross-validation and testing subsets; the fitness is taken on the first
// period and, with second-fitness checking, again on the cross-validation subset, which then
// decides what counts as an improvement and when the search stops.
//
// Order of an optimisation run by the driver (one worker thread, registered in the thread
// callback context so that the algorithm's callbacks find the function):
//   Initialize(inputs, outputs, true); CollectInputVectors; LoadGeneticSettings;
//   PrepareOptimization(database, search, signal column, output field); the first trading values
//   (GetFirstTradingValues) filled; SplitSecondPeriod; SetTask with GetTotalEvaluations steps;
//   search->Run() (fitness through EvaluateFunctionGenome); then HasBestGenome, ApplyBestGenome,
//   SaveProgressRows, SetTask(0), StoreOptimizedSettings(inputs).
// PrepareOptimization loads the trading style the output field trades with from the portfolio;
// StoreOptimizedSettings writes the constants into the field's "Field Inputs" rows and, when the
// style was searched, keeps it as the field's private style for trading and analysis.
// RunOptimization does the search, the best genome and the progress rows; the trading values
// are the caller's.
class COptimizableFunction : public CFunction {
public:
    // Subsets of the optimisation range.
    enum Subset { kTraining = 0, kCrossValidation = 1, kTestingSubset = 2, kSubsetCount = 3 };

    COptimizableFunction(const CUDBFieldsSet& row, std::int32_t outputFieldId);
    ~COptimizableFunction() override;

    bool IsOptimizable() const override { return true; }

    // ---- slots a derived class fills ----
    // Stores the optimised constants of an inner function as a field of the series; its id, 0
    // when none.
    virtual std::int32_t StoreOptimizedInputs(std::int32_t dataId, CFunctionInputPtrList& inputs);
    // One gene per own optimisable constant.
    virtual void AddGenes(engine::GeneticSearch& search);
    // Sets the own constants from the genes at position on, advancing it; false when the genome
    // is too short.
    virtual bool ApplyGenes(std::span<const float> genes, int& position);
    // Writes the current constants back into the inputs' values.
    virtual void WriteConstantsToInputs(CFunctionInputPtrList& inputs);
    virtual void OnOptimizationGenerationEnd() {}
    // Called once the periods are settled.
    virtual void PrepareOptimizationHook() {}
    // Before the first stored bar of a period is performed.
    virtual void BeginPeriod(int barIndex);
    // Perform on the kept input vector of the bar.
    virtual void PerformStoredBar(int barIndex, CNumericVector& outputs);
    // As ApplyGenes, for a genome the function may repair: genes it had to correct are written
    // back (a prediction orders its thresholds). Base: ApplyGenes.
    virtual bool ApplyGenesInPlace(std::span<float> genes, int& position) { return ApplyGenes(genes, position); }

    // ---- the optimisation ----
    // Reads and keeps every bar's input vector (the bar's date appended). A result code: 0, 4 a
    // series cannot be opened or has no rows, 5 no database, 7 out of memory, 10/12 lock refused.
    int CollectInputVectors(CUDBDatabase* database, CFunctionInputPtrList& inputs, CFunctionOutputPtrList& outputs,
                            bool includeDisabled);
    // Keeps the given vectors (the bar's date last in each) in place of collected ones.
    void SetInputVectors(std::vector<std::unique_ptr<CNumericVector>> vectors);
    // The genetic settings of type 20 of the field's definition field.
    void LoadGeneticSettings(std::int32_t fieldId);
    void SetGeneticSettings(const CUDBFieldGeneticData& settings);
    bool PrepareOptimization(CUDBDatabase* database, engine::GeneticSearch* search, int signalColumn,
                             std::int32_t usageFieldId);
    bool ConfigureGeneticAlgorithm(engine::GeneticSearch& search);
    bool ApplyGenome(std::span<const float> genes);
    // ApplyGenome through ApplyGenesInPlace: the genome may come back repaired.
    bool ApplyGenomeInPlace(std::span<float> genes);
    // A new population before its evaluation: a prediction searched by the generational variant
    // applies every genome in order, so that each is repaired before it is judged or compared.
    void PrepareGenomes(const std::vector<std::span<float>>& genomes);
    float EvaluateGenome(std::span<const float> genes);
    float EvaluateFitness(bool secondPeriod);
    void CollectPeriodOutputs(CSignalAnalysisTradingValuesList& values, int from, int to);
    bool PerformInnerForSamples(std::vector<CNumericVector*>& samples, int column, int count);
    void ReportGenerationProgress();
    void OnGenerationEnd();
    void AdvanceGeneration();
    float GetNoFitnessValue() const;
    bool HasBestGenome() const { return !m_bestGenome.empty(); }
    bool ApplyBestGenome() { return ApplyGenome(m_bestGenome); }
    const std::vector<float>& GetBestGenome() const { return m_bestGenome; }
    std::int64_t GetTotalEvaluations() const;
    bool SaveProgressRows(CUDBDatabase* database, std::int32_t fieldId);
    // Runs a prepared optimisation to its end: the search, the best genome applied, the progress
    // rows; the result of the search's Run (or -1 when nothing was prepared).
    int RunOptimization(engine::GeneticSearch& search, foundation::TaskHandle task);

    // ---- periods ----
    void LoadOptimizationSetup(std::int32_t usageFieldId);
    void SplitDataSetSizes(int n);
    void SplitByPercentages();
    void ComputePeriodRange(std::uint32_t flags, foundation::DateTime& start, foundation::DateTime& end, int& from,
                            int& to, std::int32_t usageFieldId);
    void SplitSecondPeriod();

    // ---- trading-style genes and results ----
    void AddStyleGenes(engine::GeneticSearch& search);
    bool ApplyStyleGenes(std::span<const float> genes, int& position);
    void StoreOptimizedSettings(CFunctionInputPtrList& inputs);
    void UpdateFieldRecord();

    // ---- members ----
    CSignalAnalysisTradingValuesList& GetFirstTradingValues() { return m_firstTradingValues; }
    CSignalAnalysisTradingValuesList& GetSecondTradingValues() { return m_secondTradingValues; }
    const std::vector<std::unique_ptr<CNumericVector>>& GetInputVectors() const { return m_inputVectors; }
    int GetBarCount() const { return static_cast<int>(m_inputVectors.size()); }
    const CUDBFieldGeneticData& GetGeneticSettings() const { return m_geneticSettings; }
    std::uint32_t GetGeneticFlags() const { return m_geneticSettings.m_flags; }
    int GetGenerationCounter() const { return m_generationCounter; }
    int GetPlannedGenerations() const { return m_plannedGenerations; }
    bool IsStopRequested() const { return m_stop; }
    void SetReportProgress(bool report) { m_report = report; }
    int GetFirstBar() const { return m_firstBar; }
    // subset: a Subset below kSubsetCount.
    int GetSubsetCount(int subset) const { return m_subsetCount[checkedSubset(subset)]; }
    int GetSubsetFirst(int subset) const { return m_subsetFirst[checkedSubset(subset)]; }
    int GetSubsetLast(int subset) const { return m_subsetLast[checkedSubset(subset)]; }
    void SetSubsetRange(int subset, int first, int last)
    {
        m_subsetFirst[checkedSubset(subset)] = first;
        m_subsetLast[subset] = last;
    }
    const foundation::DateTime& GetSubsetStart(int subset) const { return m_subsetStart[checkedSubset(subset)]; }
    const foundation::DateTime& GetSubsetEnd(int subset) const { return m_subsetEnd[checkedSubset(subset)]; }
    int GetFirstPeriodFrom() const { return m_firstFrom; }
    int GetFirstPeriodTo() const { return m_firstTo; }
    int GetSecondPeriodFrom() const { return m_secondFrom; }
    int GetSecondPeriodTo() const { return m_secondTo; }
    // The optimisation range and its subset settings (as read from the field's "Field
    // Optimization" row).
    void SetOptimizationRange(const foundation::DateTime& start, const foundation::DateTime& end,
                              short crossValidationPercent, short testingPercent, std::int32_t placement);
    float GetInitialFitness() const { return m_initialFitness; }
    float GetBestFitness() const { return m_bestFitness; }
    float GetBestSecondFitness() const { return m_bestSecondFitness; }
    const CUDBTradingStyleData& GetSavedTradingStyle() const { return m_savedTradingStyle; }

protected:
    // Steps 2 and 3 of EvaluateFitness: the trade simulator over values with the function's style
    // (for the second period with the cross-validation dates); the no-fitness value when unusable.
    float SimulateFitness(const CSignalAnalysisTradingValuesList& values, bool secondPeriod);
    // Whether this function is a prediction, which keeps its own progress and periods.
    bool IsPredictionLike() const { return IsPrediction(); }
    bool SecondFitnessChecking() const { return (GetGeneticFlags() & kGeneticSecondFitness) != 0; }
    void LoadTrainingPeriods();
    static int checkedSubset(int subset)
    {
        assert(subset >= 0 && subset < kSubsetCount);
        return subset;
    }

    engine::GeneticSearch* m_search = nullptr; // not owned; set during an optimisation
    std::vector<std::unique_ptr<CNumericVector>> m_inputVectors;
    CSignalAnalysisTradingValuesList m_firstTradingValues;
    CSignalAnalysisTradingValuesList m_secondTradingValues;
    int m_generationCounter = 0;
    int m_evaluationsInGeneration = 0;
    int m_signalColumn = 0;
    float m_initialFitness = 0.0f;
    float m_initialSecondFitness = 0.0f;
    float m_bestFitness = 0.0f;
    float m_bestSecondFitness = 0.0f;
    float m_previousBestFitness = -3.4028235e38f;
    float m_previousBestSecondFitness = -3.4028235e38f;
    int m_improvementGeneration = -1;
    std::vector<float> m_bestGenome;
    bool m_improved = false;
    bool m_stop = false;
    std::vector<double> m_secondFitnessHistory;
    CUDBTradingStyleData m_savedTradingStyle;
    CUDBFieldGeneticData m_geneticSettings;
    int m_plannedGenerations = 0;
    foundation::DateTime m_optimizationStart{0.0};
    foundation::DateTime m_optimizationEnd{0.0};
    short m_crossValidationPercent = 0;
    short m_testingPercent = 0;
    std::int32_t m_placementFlags = 0;
    int m_subsetCount[kSubsetCount] = {0, 0, 0};
    int m_subsetFirst[kSubsetCount] = {-1, -1, -1};
    int m_subsetLast[kSubsetCount] = {-1, -1, -1};
    foundation::DateTime m_subsetStart[kSubsetCount];
    foundation::DateTime m_subsetEnd[kSubsetCount];
    int m_firstBar = -1;
    int m_firstFrom = -1;
    int m_firstTo = -1;
    int m_secondFrom = -1;
    int m_secondTo = -1;
    bool m_report = true;
};

namespace engine {

// The fitness callback of a function's optimisation: finds the calling thread's function; with
// none it answers 0 and asks to stop. Otherwise it reports the progress, advances the task by one
// step and answers the no-fitness value with a stop once the user asked to stop the task or the
// function's stop mark is set, else the genome's fitness.
float EvaluateFunctionGenome(std::span<const float> genes, int& stop);
// The generation-end callback: the calling thread's function, when it is optimisable, ends its
// generation.
void OnGeneticGenerationEnd();
// The population callback: the calling thread's optimisable function prepares the genomes of a
// population about to be evaluated (COptimizableFunction::PrepareGenomes).
void OnGeneticPopulation(const std::vector<std::span<float>>& genomes);
// The fitness callback of a prediction's post-processing search: no task or no prediction answers
// 0 with an abort. Otherwise the progress is reported and the genome evaluated, also when the task
// is to stop or the stop mark is set: the abort is then set and the algorithm drops the value.
// EvaluateFunctionGenome hands predictions to it.
float EvaluateGenomeCallback(std::span<const float> genes, int& abort);

} // namespace engine
