#pragma once

#include "database/portfolio/values/UDBFieldGeneticData.h"
#include "engine/functions/FieldFitnessCallbacks.h"
#include "engine/functions/OptimizableFunction.h"
#include "engine/functions/PredictionComponent.h"
#include "foundation/numeric/NumericVector.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CFunctionInputPtrList;
class CFunctionOutputPtrList;
class CGeneticAlgorithm;
class CGenome;
class PQNetwork;

// The function of a prediction field: the outputs of a neural network fed, bar by bar, with the
// recent history of the field's inputs. It owns one engine wrapper (PQNetwork_Double or
// PQNetwork_Float), which holds the network inside an engine library of the topology folder or,
// for a custom prediction library, the library the user chose.
//
// Order of use by the processing driver (one worker thread): construction; Initialize with the
// bound lists; LoadNetworkSettings; CreateNetwork; RestoreState or ClearState; Perform per bar;
// SaveState. Recall never throws: a missing network, unloadable weights or an engine error make
// every output missing, and the status word says why.
class CPredictionFunction : public COptimizableFunction, public engine::PredictionFitnessTarget {
public:
    // Bits of the status word besides the engine's result code (shifted left by 4).
    enum StatusBits : std::uint16_t {
        kStatusAnalysisMask = 0x0FFF, // the state flags training left in "Field Analysis"
        kStatusNoNetwork = 0x1000,    // no usable network, or getResponse failed
        kStatusWeightsNotLoaded = 0x2000,
        kStatusNotFinite = 0x8000, // a network output was infinite or not a number
    };
    // Bits of a desired input's [Processing] flags that choose the output post-processing.
    enum PostprocessingMode : std::int32_t {
        kPostprocessThresholds = 0x100,
        kPostprocessScaling = 0x200,
        kPostprocessModeMask = 0xF00,
        kPostprocessSearched = 0x1000, // the thresholds are searched
    };
    // Bits of the definition row's [Origin Flags] the function takes at construction.
    static constexpr std::uint32_t kOriginExcludeDisabledInputs = 0x100000;
    static constexpr std::uint32_t kOriginOptimizedForData = 0x200000;
    // A stored seed that asks for a new random one each time.
    static constexpr std::int32_t kRandomSeed = 2147483647;
    static constexpr int kPostprocessingValues = 4;
    static constexpr int kRangeValues = 3;
    static constexpr int kCreateAttempts = 6;

    CPredictionFunction(const CUDBFieldsSet& row, std::int32_t fieldId, std::string weightFilePath);
    ~CPredictionFunction() override;

    bool IsPrediction() const override { return true; }
    bool ExcludesDisabledInputs() const override { return m_excludeDisabledInputs; }
    short GetLag() const override { return m_lookback; }
    short GetLead() const override { return 0; }
    std::int32_t GetTrainingStepCount() const override { return m_epochs; }

    // ---- settings and the network ----
    // Reads the "Field Training" row (of the definition field, or of the field itself when it
    // keeps settings of its own) and its "Field Components" rows; false when a row is missing or
    // does not suit the topology.
    bool LoadNetworkSettings(bool definitionSettings);
    // The engine library's path, the topology's components and the engine's precision.
    bool ResolveNetworkDll();
    // Creates and configures the network with the field's sizes; up to six attempts.
    bool CreateNetwork();
    void Initialize(CFunctionInputPtrList& inputs, CFunctionOutputPtrList& outputs, bool inner) override;
    bool BuildInputLayout();
    bool LoadOutputSettings();
    void ResetTrainingResults(bool keepArrays);

    // ---- recall and state ----
    void Perform(const CNumericVector& inputs, CNumericVector& outputs) override;
    double ApplyPostprocessing(double value, int output) const;
    void ClearState(CFunctionInputPtrList& inputs, CFunctionOutputPtrList& outputs) override;
    bool RestoreState(CUDBDatabase* database) override;
    bool SaveState(CUDBDatabase* database, bool overwrite) override;

    // ---- genes of the current output's post-processing ----
    std::int32_t StoreOptimizedInputs(std::int32_t, CFunctionInputPtrList&) override { return 0; }
    void WriteConstantsToInputs(CFunctionInputPtrList&) override {}
    void AddGenes(engine::GeneticSearch& search) override;
    // The base slot reads the genome only: the ordered thresholds are taken, not written back.
    bool ApplyGenes(std::span<const float> genes, int& position) override;
    // 0 the genome ended (or nothing to take), 1 taken, 2 taken after putting the thresholds in
    // order, which are then written back into the genome.
    int ApplyPostprocessingGenes(std::span<float> genes, int& position);

    // ---- training data ----
    // Counters of a subset of the sample store, in their stored order.
    enum SampleCounter : int {
        kSamplesAccepted = 0,
        kSamplesDropped,     // the subset was full
        kMissingBeforeFirst, // a missing value before the subset's first sample
        kMissingBetween,     // a missing value between accepted samples
        kMissingPending,     // since the last accepted sample
        kLeadingSkipped,     // set by training: leading samples skipped for a dynamic network
        kSpareCounter,
        kConditionRefused, // an "only when" condition was 0 or missing
        kDateMismatch,     // accepted with an input standing on another date
        kSampleCounterCount
    };
    // One subset (training, cross validation, testing) of the samples.
    struct SampleSubset {
        int capacity = 0;
        std::vector<double> inputDoubles; // capacity x network inputs, double engines
        std::vector<float> inputFloats;   // the same for float engines
        std::vector<double> desiredDoubles;
        std::vector<float> desiredFloats;
        std::array<int, kSampleCounterCount> counters{};
        foundation::DateTime firstDate = foundation::DateTime::Null();
        foundation::DateTime lastDate = foundation::DateTime::Null();
    };
    // Result codes of gathering.
    enum GatherResult : int {
        kGatherDone = 0,
        kGatherNothing = 2,
        kGatherOpenFailed = 4,
        kGatherMemory = 7,
        kGatherCancelled = 9,
        kGatherLockRefused = 10,
        kGatherOutputLock = 12,
    };
    // Turns the bars of the training period into samples (the history filled from lookback bars
    // before the period); a GatherResult or the code of a failed series open.
    int GatherTrainingData(CUDBDatabase* database, CFunctionInputPtrList& inputs, CFunctionOutputPtrList& outputs,
                           bool includeTesting);
    // Sizes the subsets by the split of barCount; false without resolved settings.
    bool AllocateSampleStore(int barCount, bool includeTesting);
    // One bar into the history and, when it makes a sample, into its subset: the subset, or -2.
    int AddTrainingSample(const CNumericVector& inputs, const CNumericVector& desired, bool beforePeriod,
                          const foundation::DateTime& date, bool includeTesting);
    const SampleSubset& GetSamples(int subset) const { return m_samples.at(static_cast<std::size_t>(subset)); }
    // The split of the training period from the field's training row.
    void SetTrainingSplit(short crossValidationPercent, short testingPercent, std::int32_t testSetOrder);

    // Writes the samples of the three subsets as text files for the separate network product:
    // basePath, and "_CrossVal." and "_Testing." before its extension. 0 written, 1 cancelled
    // (the files removed), 2 not possible, 3 a file could not be written.
    int ExportNetworkDataFiles(const std::string& basePath);
    // The three file paths of a base path.
    static std::array<std::string, kSubsetCount> ExportFilePaths(const std::string& basePath);

    // ---- training ----
    // Runs the passes; true when the status word ends at 0 (the best pass's weights in the weight
    // file). With learningCurve each epoch adds a learning-curve point to the task.
    bool Train(bool learningCurve);
    // The early-stopping test after each epoch: true to stop.
    bool OnEpochEnded();
    void ResetEpochTracking();
    bool RecordsLearningCurve() const { return m_learningCurve; }
    bool HasCrossValidationSamples() const { return m_samples[kCrossValidation].counters[kSamplesAccepted] > 0; }
    void CountEpoch() { ++m_epochsSeen; }
    int GetPassesRun() const { return m_passesRun; }
    int GetEpochOfBestCost() const { return m_bestEpoch; }
    int GetEpochsTrained() const { return m_epochsTrained; }
    const std::vector<double>& GetCostHistory() const { return m_costHistory; }
    const std::vector<double>& GetCrossValidationCostHistory() const { return m_crossValidationCostHistory; }
    void SetTrainingSettings(std::int32_t epochs, std::int32_t passes, std::int32_t improvementEpochs);

    // ---- post-processing thresholds ----
    // Recalls every stored sample (raw outputs) and measures each output's minimum, maximum and
    // mean over the search's bars; false when a recall left a status.
    bool ComputeOutputRanges();
    bool IsCurrentOutputThresholded() const;
    // The current output's post-processing values from its range.
    void BuildThresholdCandidates();
    void PerformStoredBar(int barIndex, CNumericVector& outputs) override;
    void OnOptimizationGenerationEnd() override;
    // Writes every post-processed output's values (and, when searched, the trading style).
    void SavePostprocessing(CFunctionOutputPtrList& outputs);
    // The network outputs of stored sample i (the date last).
    const CNumericVector* GetSampleOutputs(int sample) const
    {
        return sample >= 0 && sample < static_cast<int>(m_sampleOutputs.size())
                   ? &m_sampleOutputs[static_cast<std::size_t>(sample)]
                   : nullptr;
    }
    void SetNetworkOptimizationRunning(bool running) { m_networkOptimizationRunning = running; }

    // ---- network genome ----
    // Flags of the network optimisation settings: what the genome searches.
    enum NetworkOptimization : std::uint32_t {
        kOptimizePostprocessing = 0x100,
        kOptimizeElements = 0x10000,
        kOptimizeTaps = 0x20000,
        kOptimizeMomentum = 0x40000,
        kOptimizeStepSize = 0x80000,
        kSizeForData = 0x100000,
        kOptimizeWeightUpdate = 0x1000000,
        kOptimizeInputs = 0x2000000,
        kOptimizeTopology = 0x4000000,
        kOptimizeScaling = 0x8000000,
    };
    // The settings and, from them, the planned generations (100 without a maximum).
    void SetNetworkOptimizationSettings(const CUDBFieldGeneticData& settings);
    const CUDBFieldGeneticData& GetNetworkOptimizationSettings() const { return m_networkSettings; }
    // Adds the genes of the set-up the settings search.
    void AddNetworkGenes(CGeneticAlgorithm& algorithm);
    // Takes a genome back into the settings; false when the candidate is not usable.
    bool ApplyNetworkGenome(std::span<const float> genome);
    // Sizes the hidden layers so that the training samples per weight stay near the target ratio.
    void SizeHiddenLayersForData(int taps);
    std::int32_t CountNetworkWeights();
    short GetInputMemoryTaps() const;
    const std::vector<int>& GetTopologyCandidates() const { return m_topologyCandidates; }
    std::int32_t GetWeightUpdateSamplesInUse() const { return m_weightUpdateSamplesInUse; }
    short GetCriterionFlags() const { return m_criterionFlags; }
    int GetMaximumOptimizedInputs() const { return m_maximumOptimizedInputs; }

    // ---- genetic network optimisation ----
    // The search's result for one candidate, kept for the best of a generation and of all.
    struct GeneticResult {
        float fitness = 0.0f;
        float checkFitness = 0.0f;
        double finalTrainingCost = 0.0;
        int bestEpoch = 0;
        int epochsTrained = 0;
        std::vector<double> costs;
        std::vector<double> crossValidationCosts;
        std::array<std::array<int, kSampleCounterCount>, kSubsetCount> counters{};
        int generation = 0;
        std::vector<float> postprocessingGenome; // the nested threshold search's best (flag 0x100)
        // The current output's values the candidate was scored with (flag 0x100), also when its
        // thresholds are not searched.
        std::array<double, kPostprocessingValues> postprocessingValues{};
    };
    static constexpr std::uint32_t kNetworkSubsetMask = 0xF;
    static constexpr std::uint32_t kNetworkCheckMode = 0x8;
    static constexpr std::uint32_t kFitnessFromCorrelation = 0x200;
    static constexpr std::uint32_t kMaximizeMask = 0xF00;
    static constexpr std::uint32_t kPenaliseFewSamples = 0x200000;
    // The type-10 settings of the definition field; the planned generations.
    void LoadOptimizationFlags();
    void SetUpGeneticOptimization(CGeneticAlgorithm& algorithm);
    float EvaluateGeneticCandidate(std::span<const float> genome) override;
    float TrainAndScoreCandidate();
    float ComputeCandidateFitness(bool check);
    float ComputeOutputCorrelation(bool check);
    void OnGeneticGenerationEnd();
    void ReportGeneticProgress() override;
    bool RestoreBestGeneticResult();
    bool SaveBestAllGenerationsWeights();
    std::int64_t GetMaxGeneticEvaluations() const;
    float GetWorstFitness() const override;
    bool IsMaximizing() const { return (m_networkSettings.m_flags & kMaximizeMask) != 0; }
    bool IsNetworkOptimizationStopped() const { return m_networkStop; }
    int GetNetworkGeneration() const { return m_networkGeneration; }
    int GetPlannedNetworkGenerations() const { return m_networkPlanned; }
    const GeneticResult& GetBestOfAllGenerations() const { return m_bestOfAll; }
    float GetInitialNetworkFitness() const { return m_networkInitialFitness; }

    // ---- the network optimisation's own fitness callback ----
    bool IsNoImprovementStop() const override { return m_networkStop; }
    int GetGeneticGeneration() const override { return m_networkGeneration; }
    // The candidate being asked for is already counted by ReportGeneticProgress.
    int GetCandidatesEvaluated() const override { return m_networkEvaluations > 0 ? m_networkEvaluations - 1 : 0; }
    int GetFirstCandidateError() const override { return m_status; }

    // ---- trading fitness, progress tables and the post-processing of candidates ----
    // Flag 0x100: the nested threshold search of one candidate over the stored samples with the
    // candidate's weights; its trading fitness, or the no-fitness value.
    float OptimizeCandidatePostprocessing(engine::GeneticSearch& search);
    // The bar range of the training trading fitness from the network flags' subsets.
    void ComputeOptimizationPeriod();
    // Check mode: the trading values inside the cross-validation samples' dates go to the check
    // list; the training and check bar ranges follow the sample subsets.
    void SelectSamplesInOptimizationPeriod();
    // The trading values the network optimisation's trading fitness is taken on.
    CSignalAnalysisTradingValuesList& GetNetworkTradingValues(bool check)
    {
        return check ? m_networkCheckValues : m_networkTrainingValues;
    }
    int GetNetworkPeriodFrom(bool check) const { return check ? m_networkCheckFrom : m_networkTrainingFrom; }
    int GetNetworkPeriodTo(bool check) const { return check ? m_networkCheckTo : m_networkTrainingTo; }
    // The run's progress into the field's "_T" progress table.
    void WriteGeneticProgressTable(CUDBDatabase* database);
    // The temporary progress table of the nested searches (field id -1, "_S").
    static constexpr std::int32_t kNestedProgressField = -1;

    // ---- raw samples of input optimisation ----
    // Every bar as a raw sample (all input values with the date, the desired values), then the
    // training data as usual; a GatherResult or the code of a failed series open.
    int GatherOptimizationData(CUDBDatabase* database, CFunctionInputPtrList& inputs, CFunctionOutputPtrList& outputs);
    // Once per optimisation; false when memory runs out.
    bool AllocateRawSamples(int count);
    // Keeps bar index's values; a slot already filled is not overwritten.
    void StoreRawSample(int index, const CNumericVector& inputs, const CNumericVector& desired, double date);
    int GetRawSampleCount() const { return static_cast<int>(m_rawInputs.size()); }
    const CNumericVector* GetRawInputs(int index) const
    {
        return index >= 0 && index < GetRawSampleCount() ? m_rawInputs[static_cast<std::size_t>(index)].get() : nullptr;
    }
    // The inner functions' columns recomputed over the raw samples, the input arrays sized for the
    // current layout and the sample store rebuilt; false when no input is in use, a computation
    // failed or there are no raw samples (the store is then left as it is).
    bool RebuildSamplesForSelectedInputs();
    bool RebuildSampleStore();
    // One raw sample into the subset whose sample dates enclose its date: the subset, or -2.
    int AddStoredSampleByDate(const CNumericVector& inputs, const CNumericVector& desired,
                              const foundation::DateTime& date);

    // ---- stored optimised settings ----
    using COptimizableFunction::StoreOptimizedSettings;
    // Writes the optimised network set-up into the field's rows: training, components, inputs and
    // post-processing; false when a step failed (what was written stays).
    bool StoreOptimizedSettings();

    // ---- population of the post-processing search ----
    // A prediction's genomes carry ordered thresholds: they are written back before evaluation.
    bool ApplyGenesInPlace(std::span<float> genes, int& position) override
    {
        return ApplyPostprocessingGenes(genes, position) != 0;
    }

    // ---- members ----
    PQNetwork* GetNetwork() const { return m_network.get(); }
    bool IsDoublePrecision() const { return m_doublePrecision; }
    bool IsSettingsReady() const { return m_settingsReady; }
    bool IsCustomLibrary() const { return m_customLibrary; }
    const std::string& GetEngineLibraryPath() const { return m_libraryPath; }
    const std::string& GetWeightFilePath() const { return m_weightFilePath; }
    bool AreWeightsLoaded() const { return m_weightsLoaded; }
    std::int32_t GetTopologyCode() const { return m_topologyCode; }
    std::int32_t GetSeed() const { return m_seed; }
    std::int32_t GetEpochs() const { return m_epochs; }
    std::int32_t GetPasses() const { return m_passes; }
    short GetTargetRatio() const { return m_targetRatio; }
    const CPredictionComponentPtrList& GetComponents() const { return m_components; }
    std::uint16_t GetStatus() const { return m_status; }
    void SetStatus(std::uint16_t status) { m_status = status; }
    bool IsRawOutputs() const { return m_rawOutputs; }
    void SetRawOutputs(bool raw) { m_rawOutputs = raw; }
    int GetTotalColumns() const { return m_totalColumns; }
    int GetNetworkInputCount() const { return m_networkInputs; }
    int GetOutputCount() const { return m_outputCount; }
    int GetCurrentOutput() const { return m_currentOutput; }
    void SetCurrentOutput(int output) { m_currentOutput = output; }
    double GetFinalTrainingCost() const { return m_finalTrainingCost; }
    double GetFinalCrossValidationCost() const { return m_finalCrossValidationCost; }

    // One network column of the layout.
    struct Column {
        std::int32_t flags = 0;   // the [Processing] flags of its input
        short changeDistance = 0; // the input's [Processing Size]
        short inputPosition = 0;  // the input's position in the list (its history column)
        short barsBack = 0;       // the column number within the input less its [Lead Size]
    };
    // One output's settings.
    struct Output {
        std::int32_t desiredFlags = 0;                              // the [Processing] flags of its desired input
        short desiredPosition = 0;                                  // the desired input's position in the list
        std::array<double, kPostprocessingValues> postprocessing{}; // thresholds or offset and scale
        std::array<double, kRangeValues> range{};                   // minimum, maximum, spare
    };
    const std::vector<Column>& GetColumns() const { return m_columns; }
    std::vector<Output>& GetOutputs() { return m_outputs; }

private:
    // The value of a history column, missing when outside the ring or missing there.
    double HistoryValue(int position, int back) const;
    // The value of network column c; missing when its history is.
    double ColumnValue(const Column& column) const;
    bool ConfigureNetwork(bool& componentFailure);
    void CopyCostHistory(std::vector<double>& history, int count, bool crossValidation);
    // Whether the file copy succeeded (an existing target is overwritten).
    static bool CopyWeightFile(const std::string& from, const std::string& to);
    void AddDiagnostic(const std::string& text) const;

    std::unique_ptr<PQNetwork> m_network;
    // The library loaded once by ResolveNetworkDll's precision probe and held for the function's
    // life: creating networks in it (again for every candidate of an optimisation) loads nothing.
    std::unique_ptr<PQNetwork> m_libraryHold;
    bool m_doublePrecision = false;  // the engine computes in double precision
    bool m_settingsReady = false;    // ResolveNetworkDll completed
    bool m_customLibrary = false;    // a library the user chose instead of a topology engine
    std::string m_libraryPath;       // the library to load
    std::string m_weightFilePath;    // "PQ Weights <field id>.pqw" in the work directory
    bool m_weightsLoaded = false;    // the weight file is in the current network
    std::int32_t m_topologyCode = 0; // four hexadecimal digits of the engine library's name
    short m_criterionFlags = 0;
    std::int32_t m_weightUpdateSamples = 0;
    std::int32_t m_weightUpdateSamplesInUse = 0;
    std::int32_t m_improvementEpochs = 0;
    std::int32_t m_epochs = 0;
    std::int32_t m_passes = 0;
    std::int32_t m_seed = 0;
    short m_targetRatio = 10;
    CPredictionComponentPtrList m_components;

    CFunctionInputPtrList* m_inputList = nullptr;   // not owned
    CFunctionOutputPtrList* m_outputList = nullptr; // not owned
    CNumericVector m_history;                       // input history, row 0 back the current bar
    short m_lookback = 0;
    int m_totalColumns = 0;
    int m_networkInputs = 0;
    int m_outputCount = 0;
    std::vector<Column> m_columns;
    std::vector<Output> m_outputs;
    std::vector<double> m_inputDoubles;
    std::vector<float> m_inputFloats;
    std::vector<double> m_outputDoubles;
    std::vector<float> m_outputFloats;

    std::uint16_t m_status = 0;
    bool m_statusRead = false;
    bool m_rawOutputs = false;
    bool m_excludeDisabledInputs = false;
    bool m_optimizedForData = false;
    bool m_continueTraining = false;
    std::int32_t m_resumedEpochs = 0; // epochs an interrupted training had done ([Value 2])
    std::int32_t m_resumeSecond = 0;  // the second resume counter ([Value 3])
    int m_currentOutput = 0;
    int m_firstGene = 0;
    bool m_bestWeightsCopies = false;
    double m_finalTrainingCost = 0.0;
    double m_finalCrossValidationCost = 0.0;
    int m_epochsTrained = 0;
    int m_bestEpoch = 0;
    double m_bestCost = 0.0;
    std::vector<double> m_costHistory;
    std::array<SampleSubset, kSubsetCount> m_samples;
    int m_runningBars = 0;            // bars of the training period seen while gathering
    bool m_learningCurve = false;     // the current training records learning curves
    double m_previousEpochCost = 0.0; // the cost after the previous epoch of the pass
    int m_epochsSeen = 0;             // epochs the callback has seen in the pass
    int m_passesRun = 0;
    std::vector<CNumericVector> m_sampleOutputs; // per stored sample: network outputs, then its date
    bool m_networkOptimizationRunning = false;
    CUDBFieldGeneticData m_networkSettings;          // the network optimisation's settings (type 10)
    std::vector<int> m_topologyCandidates;           // codes the topology gene chooses from
    int m_maximumOptimizedInputs = 0;                // inputs with inner genes that may be in use
    CGeneticAlgorithm* m_networkAlgorithm = nullptr; // the running network optimisation, not owned
    int m_networkGeneration = 0;
    int m_networkEvaluations = 0; // evaluations in the current generation
    int m_networkPlanned = 0;     // planned generations
    float m_networkInitialFitness = 0.0f;
    float m_networkInitialCheck = 0.0f;
    GeneticResult m_generationBest;
    GeneticResult m_bestOfAll;
    bool m_improvedInGeneration = false;
    bool m_networkStop = false;       // no improvement for the improvement generations
    std::vector<float> m_checkGenome; // check mode: the genome of the best of all generations
    std::vector<double> m_checkHistory;
    void RecordBestOfAllGenerations();
    void AdvanceNetworkGeneration();
    std::vector<double> m_crossValidationCostHistory;
    // Steps 6 to 9 of a sample: conditions, columns and desired values into subset s.
    int StoreSample(int s, const CNumericVector& desired);
    // Without the task: the candidate's nested search (flag 0x100), or null.
    std::unique_ptr<engine::GeneticSearch> CreateNestedSearch() const;
    std::vector<std::unique_ptr<CNumericVector>> m_rawInputs;  // per bar: every input's value, the date last
    std::vector<std::unique_ptr<CNumericVector>> m_rawDesired; // per bar: the desired values
    CSignalAnalysisTradingValuesList m_networkTrainingValues;  // trading fitness of the candidates
    CSignalAnalysisTradingValuesList m_networkCheckValues;     // ... and their check fitness
    int m_networkTrainingFrom = -1;
    int m_networkTrainingTo = -1;
    int m_networkCheckFrom = -1;
    int m_networkCheckTo = -1;

public:
    void SetContinueTraining(bool on) { m_continueTraining = on; }
    std::int32_t GetResumedEpochs() const { return m_resumedEpochs; }
    std::int32_t GetResumeSecond() const { return m_resumeSecond; }
};

namespace prediction {
// The engine's epoch-ended function: finds the training prediction function of the calling thread;
// 1 stops the training.
int OnNetworkEpochEnded(void* handle);
// The network optimisation's fitness function and generation end: they reach the prediction
// function of the calling thread.
float EvaluateNetworkGenome(CGenome& genome, int& abort);
void OnPredictionGenerationEnd();
// The creator of prediction fields for the field factory.
std::unique_ptr<CFunction> CreatePredictionFunction(CUDBDatabase& database, const CUDBFieldsSet& row,
                                                    std::int32_t fieldId);
} // namespace prediction
