/*
 * Fits a function's constants and trading style to past data with a genetic search. Input vectors
 * are collected or handed over first; PrepareOptimization then loads the style, fixes the bar
 * ranges and registers the genes, and RunOptimization runs the search. The search calls back
 * through free functions that find the running function in thread-local state; a genome is written
 * into the function, its signals are computed over the stored bars and a trade simulation gives
 * the fitness. Generation ends keep the best genome, which is applied again after the run.
 */
#include "engine/functions/OptimizableFunction.h"

#include "database/common/FieldTypes.h"
#include "database/common/IDList.h"
#include "database/common/MarketType.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/series/UDBSeriesSetPtrList.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationRangeTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationTable.h"
#include "database/portfolio/tables/UDBFieldProgressTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "engine/functions/FunctionInput.h"
#include "engine/functions/FunctionOutput.h"
#include "engine/functions/GeneticSearch.h"
#include "engine/functions/ThreadCallbackContext.h"
#include "engine/trading/TradeSimulator.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/numeric/RandomSeed.h"
#include "foundation/text/StringHelpers.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <mutex>

using foundation::DateTime;
using foundation::IsMissing;
using foundation::kMissingValue;

namespace {

constexpr short kGeneticSettingsType = 20;
constexpr int kUnlimitedGenerations = 1000000;
constexpr int kDefaultPlannedGenerations = 100;
constexpr float kFlaggedNoFitness = -1e38f;

bool isUnsetDate(const DateTime& date)
{
    return date.IsValid() && date.Value() == 0.0;
}

bool isUsableDate(const DateTime& date)
{
    return date.IsValid() && date.Value() != 0.0;
}

double barDate(const CNumericVector& vector)
{
    return vector.Size() > 0 ? vector[vector.Size() - 1] : kMissingValue;
}

} // namespace

// ---- thread callback context ----

namespace engine {

namespace {
// The search's callbacks carry no pointer to the function, so it is parked here per thread;
// searches on different threads do not see each other's function.
thread_local foundation::TaskHandle t_task = 0;
thread_local CFunction* t_function = nullptr;

std::mutex& factoryMutex()
{
    static std::mutex mutex;
    return mutex;
}
GeneticSearchFactory& factory()
{
    static GeneticSearchFactory instance;
    return instance;
}
} // namespace

void RegisterThreadCallbackContext(foundation::TaskHandle task, CFunction* function)
{
    t_task = task;
    t_function = function;
}

void UnregisterThreadCallbackContext()
{
    t_task = 0;
    t_function = nullptr;
}

void GetThreadCallbackContext(foundation::TaskHandle& task, CFunction*& function)
{
    task = t_task;
    function = t_function;
}

void SetGeneticSearchFactory(GeneticSearchFactory newFactory)
{
    std::lock_guard lock(factoryMutex());
    factory() = std::move(newFactory);
}

std::unique_ptr<GeneticSearch> CreateGeneticSearch(bool steadyState)
{
    GeneticSearchFactory make;
    {
        std::lock_guard lock(factoryMutex());
        // Copied under the lock and called outside it, so a slow factory holds nobody up and one
        // that installs another factory does not deadlock on the mutex.
        make = factory();
    }
    return make ? make(steadyState) : nullptr;
}

// The prediction branch of EvaluateFunctionGenome. Without a task or a prediction on this thread
// it aborts the search; on a stop request it sets abort but still evaluates this genome.
float EvaluateGenomeCallback(std::span<const float> genes, int& abort)
{
    foundation::TaskHandle task = 0;
    CFunction* function = nullptr;
    GetThreadCallbackContext(task, function);
    auto* prediction = dynamic_cast<COptimizableFunction*>(function);
    if (!task || !prediction || !prediction->IsPrediction()) {
        abort = 1;
        return 0.0f;
    }
    prediction->ReportGenerationProgress();
    abort = foundation::App().IsTaskStopRequested(task) || prediction->IsStopRequested() ? 1 : 0;
    return prediction->EvaluateGenome(genes);
}

// Outside the prediction branch a stop request is answered with the no-fitness value and no
// evaluation, so the genome cannot become the best. On that path stop is written only to end the
// search and is otherwise left as it came.
float EvaluateFunctionGenome(std::span<const float> genes, int& stop)
{
    foundation::TaskHandle task = 0;
    CFunction* function = nullptr;
    GetThreadCallbackContext(task, function);
    auto* optimizable = dynamic_cast<COptimizableFunction*>(function);
    if (!optimizable) {
        stop = 1;
        return 0.0f;
    }
    if (optimizable->IsPrediction())
        return EvaluateGenomeCallback(genes, stop);
    // Must come before EvaluateGenome: it counts the evaluation, and EvaluateGenome takes a count
    // of 1 as the start of a generation.
    optimizable->ReportGenerationProgress();
    auto& app = foundation::App();
    app.AdvanceTaskProgress(task, 1);
    if (app.IsTaskStopRequested(task) || optimizable->IsStopRequested()) {
        stop = 1;
        return optimizable->GetNoFitnessValue();
    }
    return optimizable->EvaluateGenome(genes);
}

void OnGeneticGenerationEnd()
{
    foundation::TaskHandle task = 0;
    CFunction* function = nullptr;
    GetThreadCallbackContext(task, function);
    if (auto* optimizable = dynamic_cast<COptimizableFunction*>(function))
        optimizable->OnGenerationEnd();
}

void OnGeneticPopulation(const std::vector<std::span<float>>& genomes)
{
    foundation::TaskHandle task = 0;
    CFunction* function = nullptr;
    GetThreadCallbackContext(task, function);
    if (auto* optimizable = dynamic_cast<COptimizableFunction*>(function))
        optimizable->PrepareGenomes(genomes);
}

} // namespace engine

// ---- construction ----

COptimizableFunction::COptimizableFunction(const CUDBFieldsSet& row, std::int32_t outputFieldId)
    : CFunction(row, outputFieldId)
{
    // Zero dates mean not set and are told apart from Null ones, which SplitByPercentages leaves
    // in a subset it found no bars for.
    for (int s = 0; s < kSubsetCount; ++s)
        m_subsetStart[s] = m_subsetEnd[s] = DateTime(0.0);
    if (row.m_pendingUpdateType == kPendingDelete || !GetDatabase() || GetFieldId() == 0)
        return;
    // A portfolio without the table has no optimisation range.
    foundation::GuardedAll([&] {
        CUDBFieldOptimizationSet set(GetDatabase());
        set.SetFilterId("[Field ID]", GetFieldId());
        set.Open();
        if (!set.IsEOF()) {
            m_optimizationStart = set.m_start;
            m_optimizationEnd = set.m_end;
            m_crossValidationPercent = set.m_crossValPercent;
            m_testingPercent = set.m_testingPercent;
            m_placementFlags = set.m_flags;
        }
        set.Close();
    });
}

COptimizableFunction::~COptimizableFunction() = default;

// ---- base slots ----

std::int32_t COptimizableFunction::StoreOptimizedInputs(std::int32_t, CFunctionInputPtrList&)
{
    return 0;
}

void COptimizableFunction::AddGenes(engine::GeneticSearch&) {}

bool COptimizableFunction::ApplyGenes(std::span<const float>, int&)
{
    return false;
}

void COptimizableFunction::WriteConstantsToInputs(CFunctionInputPtrList&) {}

void COptimizableFunction::BeginPeriod(int) {}

void COptimizableFunction::PerformStoredBar(int barIndex, CNumericVector& outputs)
{
    // An index out of range or an empty slot leaves outputs untouched, which is why callers set
    // the output to missing before each bar.
    if (barIndex >= 0 && barIndex < GetBarCount() && m_inputVectors[static_cast<std::size_t>(barIndex)])
        Perform(*m_inputVectors[static_cast<std::size_t>(barIndex)], outputs);
}

// ---- input vectors ----

int COptimizableFunction::CollectInputVectors(CUDBDatabase* database, CFunctionInputPtrList& inputs,
                                              CFunctionOutputPtrList& outputs, bool includeDisabled)
{
    // Answers 0 on success, 5 without a database, 7 when memory or a series could not be had, 10
    // or 12 for two outcomes of opening the range, and 4 for the rest, including no rows.
    if (!database)
        return 5;
    const bool exclude = ExcludesDisabledInputs() && !includeDisabled;
    CUDBSeriesSetPtrList series;
    int result = 0;
    // Out of memory is an answer of its own, not a failure to report.
    const bool collected = foundation::GuardedAll([&] {
        try {
            int opened = outputs.OpenOutputSeries(database, series, false, GetTask());
            if (opened == kSeriesOpened)
                opened = inputs.OpenInputSeries(database, series, kFilterCollectInputs, exclude, GetTask());
            if (opened != kSeriesOpened) {
                result = opened == kSeriesNoDatabase ? 5 : opened == kSeriesNotCreated ? 7 : 4;
            } else {
                // The whole range of the driving series.
                const int open = series.OpenAllRange(0x111, DateTime(1.0), DateTime::Null(), GetTask());
                if (open == 1)
                    result = 10;
                else if (open == 2)
                    result = 12;
                else if (open != 0)
                    result = 4;
            }
            if (result == 0) {
                const int rows = series[0]->GetRowCount();
                if (rows <= 0) {
                    result = 4;
                } else {
                    const bool withDate = UsesDateInput();
                    int length = 0;
                    for (const auto& input : inputs)
                        if (input->PassesFilter(kFilterCollectInputs, exclude))
                            ++length;
                    if (withDate)
                        ++length;
                    // Slots are only made when there are none. A list filled earlier keeps its
                    // length as the upper limit, so 500 old vectors let at most 500 new ones in.
                    if (m_inputVectors.empty())
                        m_inputVectors.resize(static_cast<std::size_t>(rows));
                    CNumericVector values(length);
                    std::size_t slot = 0;
                    while (!series.IsAtEnd() && slot < m_inputVectors.size()) {
                        // Rows still inside a pending lag are stepped over without a vector, so
                        // fewer slots may be filled than there are rows; the resize after the loop
                        // drops the unused ones.
                        if (!series.HasPendingLag()) {
                            inputs.ReadInputValues(values, kFilterCollectInputs, exclude, nullptr);
                            const double date = series[0]->GetValueRowDate().Value();
                            if (withDate && length > 0)
                                values[length - 1] = date;
                            m_inputVectors[slot++] = std::make_unique<CNumericVector>(values, date);
                        }
                        series.StepAll();
                    }
                    m_inputVectors.resize(slot);
                }
            }
        } catch (const std::bad_alloc&) {
            // Caught inside the guard so that it keeps its own code; passing out to GuardedAll
            // would turn it into the general 4.
            result = 7;
        }
    });
    if (!collected)
        result = 4;
    // Done on failure as well, and before CloseAll: the inputs and outputs must not keep links
    // into the series list, which ends with this call.
    inputs.ClearSeriesLinks();
    outputs.ClearSeriesLinks();
    foundation::GuardedAll([&] { series.CloseAll(); });
    return result;
}

void COptimizableFunction::SetInputVectors(std::vector<std::unique_ptr<CNumericVector>> vectors)
{
    m_inputVectors = std::move(vectors);
}

// ---- settings ----

void COptimizableFunction::LoadGeneticSettings(std::int32_t fieldId)
{
    if (CUDBDatabase* database = GetDatabase()) {
        foundation::GuardedAll([&] {
            // The definition field's own settings, else the stored defaults, else the built-in ones.
            const long definitionField = database->GetDefinitionFieldId(fieldId, false, false);
            database->LoadGeneticSettings(m_geneticSettings, definitionField != 0 ? definitionField : fieldId,
                                          kGeneticSettingsType, false);
        });
    }
    SetGeneticSettings(m_geneticSettings);
}

void COptimizableFunction::SetGeneticSettings(const CUDBFieldGeneticData& settings)
{
    // LoadGeneticSettings passes the member itself, which need not be copied onto itself; only the
    // planned generations are then derived anew.
    if (&settings != &m_geneticSettings)
        m_geneticSettings.CopyFrom(settings);
    // Zero generations means no limit, yet the progress steps and the history need a size: 100 is
    // planned and AdvanceGeneration raises it when reached.
    m_plannedGenerations = m_geneticSettings.m_maximumGenerations != 0 ? m_geneticSettings.m_maximumGenerations
                                                                       : kDefaultPlannedGenerations;
}

void COptimizableFunction::SetOptimizationRange(const DateTime& start, const DateTime& end,
                                                short crossValidationPercent, short testingPercent,
                                                std::int32_t placement)
{
    m_optimizationStart = start;
    m_optimizationEnd = end;
    m_crossValidationPercent = crossValidationPercent;
    m_testingPercent = testingPercent;
    m_placementFlags = placement;
}

float COptimizableFunction::GetNoFitnessValue() const
{
    // Code that looks for no fitness compares with this value exactly, so the genetic flags have
    // to stay the same from ConfigureGeneticAlgorithm to SaveProgressRows.
    return GetGeneticFlags() != 0 ? kFlaggedNoFitness : -FLT_MAX;
}

std::int64_t COptimizableFunction::GetTotalEvaluations() const
{
    // Widened before multiplying: a population of 5000 over 1000000 generations is 5000000000,
    // past the 32-bit range.
    return static_cast<std::int64_t>(m_geneticSettings.m_populationSize) * m_plannedGenerations;
}

// ---- preparation ----

bool COptimizableFunction::PrepareOptimization(CUDBDatabase* database, engine::GeneticSearch* search, int signalColumn,
                                               std::int32_t usageFieldId)
{
    if (m_inputVectors.empty())
        return false;
    m_signalColumn = signalColumn;
    if (database)
        SetDatabase(database);
    // The setup fixes the ranges and the style, so it runs before the hook, and both run before
    // genes take their starting values from the style.
    LoadOptimizationSetup(usageFieldId);
    PrepareOptimizationHook();
    // One slot more than generations, because slot 0 holds the initial genome's second fitness.
    if (SecondFitnessChecking())
        m_secondFitnessHistory.assign(static_cast<std::size_t>(m_plannedGenerations) + 1, kMissingValue);
    return search ? ConfigureGeneticAlgorithm(*search) : true;
}

bool COptimizableFunction::ConfigureGeneticAlgorithm(engine::GeneticSearch& search)
{
    // RunOptimization accepts only the search remembered here. It is kept as a plain pointer and
    // so has to outlive the run and the saving of progress.
    m_search = &search;
    while (search.GeneCount() > 0)
        search.RemoveGene(0);
    search.InstallCallbacks();
    m_generationCounter = 0;
    m_evaluationsInGeneration = 0;
    // All bests start at the no-fitness value, so the first genome with a real fitness above it
    // counts as an improvement.
    const float none = GetNoFitnessValue();
    m_initialFitness = m_initialSecondFitness = m_bestFitness = m_bestSecondFitness = none;
    m_previousBestFitness = m_previousBestSecondFitness = none;
    m_improvementGeneration = 0;
    m_improved = m_stop = false;
    m_bestGenome.clear();

    const CUDBFieldGeneticData& g = m_geneticSettings;
    search.SetMaximize(true);
    search.SetPopulationSize(g.m_populationSize);
    search.SetCrossoverRate(static_cast<float>(g.m_crossover));
    search.SetReuseDuplicateFitness(true);
    search.SetStatisticsInterval(1);
    search.SetMutationRetries(25);
    std::int32_t seed = g.m_seed;
    if (seed == foundation::kRandomSeedEveryRun)
        seed = foundation::FreshRandomSeed(); // a different search on every run
    search.Seed(seed);
    // Zero in the settings lifts the limit, which the search gets as one million generations; the
    // time limit is stored in minutes, so 5 becomes 300 seconds.
    search.SetMaxGenerations(g.m_maximumGenerations != 0 ? g.m_maximumGenerations : kUnlimitedGenerations);
    if (g.m_maximumTime != 0) {
        search.SetMaxSeconds(g.m_maximumTime * 60);
        search.SetTerminationFlags(1);
    } else {
        search.SetTerminationFlags(0);
    }
    // Constant genes come first and style genes after them; ApplyGenome reads the genome in the
    // same order.
    if (g.m_flags & kGeneticConstants)
        AddGenes(search);
    if (g.m_flags & kGeneticStyle) {
        // The live style may still hold the last genome of an earlier run. The starting values of
        // the genes are taken from it, so the saved one is put back first.
        GetTradingStyle().Assign(m_savedTradingStyle, true);
        AddStyleGenes(search);
    }
    const int genes = search.GeneCount();
    if (genes == 0) {
        search.SetMutationRate(static_cast<float>(g.m_mutation));
        return false;
    }
    // The configured rate is divided among the genes, so 0.5 over 10 genes becomes 0.05. The
    // branch above has already left with false when there are no genes, which also keeps this
    // division from a zero divisor.
    search.SetMutationRate(static_cast<float>(g.m_mutation / genes));
    return true;
}

// ---- evaluation ----

bool COptimizableFunction::ApplyGenome(std::span<const float> genes)
{
    if (genes.empty())
        return false;
    // position carries on from the constants to the style genes. A false answer may come after
    // some genes were already written, so the function then holds a mixture until the next genome
    // is applied.
    int position = 0;
    if ((GetGeneticFlags() & kGeneticConstants) && !ApplyGenes(genes, position))
        return false;
    if (GetGeneticFlags() & kGeneticStyle)
        return ApplyStyleGenes(genes, position);
    return true;
}

bool COptimizableFunction::ApplyGenomeInPlace(std::span<float> genes)
{
    if (genes.empty())
        return false;
    int position = 0;
    // Same walk as ApplyGenome, but the constants get writable genes and so can change the genome
    // itself; the style genes are only read.
    if ((GetGeneticFlags() & kGeneticConstants) && !ApplyGenesInPlace(genes, position))
        return false;
    if (GetGeneticFlags() & kGeneticStyle)
        return ApplyStyleGenes(genes, position);
    return true;
}

void COptimizableFunction::PrepareGenomes(const std::vector<std::span<float>>& genomes)
{
    // Only predictions outside the steady-state variant have their genomes prepared. The answers
    // are ignored, since EvaluateGenome applies the genome again and rejects a bad one.
    if (!m_search || !IsPrediction() || (GetGeneticFlags() & kGeneticSteadyState))
        return;
    for (std::span<float> genome : genomes)
        ApplyGenomeInPlace(genome);
}

float COptimizableFunction::EvaluateGenome(std::span<const float> genes)
{
    if (!ApplyGenome(genes))
        return GetNoFitnessValue();
    // The count is 1 during the first evaluation of a generation, so m_improved tells whether this
    // generation has raised the best.
    if (m_evaluationsInGeneration == 1)
        m_improved = false;
    const float f = EvaluateFitness(false);
    if (f > m_bestFitness) {
        m_improved = true;
        m_bestFitness = f;
        // The second period is simulated only for a genome that beats the best on the first, so
        // m_bestSecondFitness belongs to that genome and is not itself a maximum.
        if (SecondFitnessChecking())
            m_bestSecondFitness = EvaluateFitness(true);
    }
    return f;
}

float COptimizableFunction::EvaluateFitness(bool secondPeriod)
{
    // Style genes do not change the signals. When only the style is searched, they are collected
    // while the counter is 0 or 1 and reused afterwards, leaving just the trade simulation.
    if ((GetGeneticFlags() & kGeneticConstants) || m_generationCounter <= 1) {
        if (secondPeriod)
            CollectPeriodOutputs(m_secondTradingValues, m_secondFrom, m_secondTo);
        else
            CollectPeriodOutputs(m_firstTradingValues, m_firstFrom, m_firstTo);
    }
    return SimulateFitness(secondPeriod ? m_secondTradingValues : m_firstTradingValues, secondPeriod);
}

float COptimizableFunction::SimulateFitness(const CSignalAnalysisTradingValuesList& values, bool secondPeriod)
{
    // Works on a copy, because the dates of the cross-validation subset must not stay in the style
    // used for the first period.
    CUDBTradingStyleData style = GetTradingStyle();
    if (secondPeriod) {
        style.m_usageDates.m_startDate = m_subsetStart[kCrossValidation];
        style.m_usageDates.m_endDate = m_subsetEnd[kCrossValidation];
    }
    CTradeSimulator simulator;
    simulator.ResetStatistics();
    simulator.SetStyle(style);
    simulator.SetRequiredStatistics();
    simulator.SetDataPeriod(static_cast<std::uint32_t>(GetPeriodFlags()));
    if (values.empty())
        return GetNoFitnessValue();
    simulator.Run(values, nullptr, nullptr);
    const double fitness = simulator.GetFitness();
    // A NaN compares false with everything and a positive infinity could never be beaten, so both
    // become the no-fitness value, as does the missing value.
    if (!std::isfinite(fitness) || IsMissing(fitness))
        return GetNoFitnessValue();
    return static_cast<float>(fitness);
}

// Walks bars and values side by side by date, both ascending, and stores a signal where the dates
// are equal. A value passed over without a bar of its date keeps its old signal; those left after
// the last bar become missing. A refused range, which includes one of a single bar, changes
// nothing.
void COptimizableFunction::CollectPeriodOutputs(CSignalAnalysisTradingValuesList& values, int from, int to)
{
    const int count = GetBarCount();
    if (count == 0 || !(0 <= from && from < to && to < count) || !m_inputVectors[0])
        return;
    const int length = m_inputVectors[0]->Size();
    CNumericVector output(1);
    std::size_t v = 0;
    bool begun = false;
    for (int bar = from; bar <= to && v < values.size(); ++bar) {
        const CNumericVector* vector = m_inputVectors[static_cast<std::size_t>(bar)].get();
        // Vectors that differ in length from the first are left out, and BeginPeriod waits for the
        // first bar that is really performed.
        if (!vector || vector->Size() != length)
            continue;
        if (!begun) {
            BeginPeriod(bar);
            begun = true;
        }
        output[0] = kMissingValue;
        PerformStoredBar(bar, output);
        const double date = barDate(*vector);
        while (v < values.size() && values[v].m_date.Value() < date)
            ++v;
        if (v < values.size() && values[v].m_date.Value() == date) {
            const int column = m_signalColumn >= 0 && m_signalColumn < output.Size() ? m_signalColumn : 0;
            values[v++].m_signal = output[column];
        }
    }
    for (; v < values.size(); ++v)
        values[v].m_signal = kMissingValue;
}

// Writes the function's output into a column of samples sorted by date. A sample between two bars
// ends with the earlier bar's value: with bars on days 1 and 3, a sample of day 2 is written at
// day 1 and passed over at day 3. False means that some vectors were unusable.
bool COptimizableFunction::PerformInnerForSamples(std::vector<CNumericVector*>& samples, int column, int count)
{
    const int bars = GetBarCount();
    if (bars == 0 || !m_inputVectors[0])
        return false;
    const int length = m_inputVectors[0]->Size();
    count = std::min<int>(count, static_cast<int>(samples.size()));
    CNumericVector output(1);
    int s = 0;
    bool complete = true;
    bool begun = false;
    for (int bar = 0; bar < bars && s < count; ++bar) {
        const CNumericVector* vector = m_inputVectors[static_cast<std::size_t>(bar)].get();
        if (!vector || vector->Size() != length) {
            complete = false;
            continue;
        }
        if (!begun) {
            BeginPeriod(bar);
            begun = true;
        }
        output[0] = kMissingValue;
        PerformStoredBar(bar, output);
        const double date = barDate(*vector);
        // Samples passed by without a bar on or before them keep what they had.
        while (s < count && barDate(*samples[static_cast<std::size_t>(s)]) < date)
            ++s;
        if (s >= count)
            break;
        CNumericVector& sample = *samples[static_cast<std::size_t>(s)];
        if (column >= 0 && column < sample.Size())
            sample[column] = output[0];
        if (barDate(sample) == date)
            ++s;
    }
    // The sample the walk stands on keeps a provisional value of the last bar before it.
    if (s < count && bars > 0) {
        const CNumericVector* last = m_inputVectors[static_cast<std::size_t>(bars - 1)].get();
        if (last && barDate(*last) < barDate(*samples[static_cast<std::size_t>(s)]))
            ++s;
    }
    for (; s < count; ++s) {
        CNumericVector& sample = *samples[static_cast<std::size_t>(s)];
        if (column >= 0 && column < sample.Size())
            sample[column] = kMissingValue;
    }
    return complete;
}

// ---- progress ----

void COptimizableFunction::ReportGenerationProgress()
{
    auto& app = foundation::App();
    const float none = GetNoFitnessValue();
    // Runs before each evaluation, so a count of 1 here means that the very first genome has just
    // been evaluated and m_bestFitness is still its fitness alone.
    if (m_generationCounter == 0 && m_evaluationsInGeneration == 1) {
        m_initialFitness = m_bestFitness;
        if (SecondFitnessChecking()) {
            m_initialSecondFitness = m_bestSecondFitness;
            if (!m_secondFitnessHistory.empty())
                m_secondFitnessHistory[0] = m_initialSecondFitness;
            if (m_report)
                app.AddTaskLearningCurvePoint(GetTask(), m_initialFitness, m_initialSecondFitness, none);
        } else if (m_report) {
            app.AddTaskLearningCurvePoint(GetTask(), m_initialFitness, none, none);
        }
    }
    ++m_evaluationsInGeneration;
    if (m_report && m_evaluationsInGeneration == 1) {
        // Steady-state runs report their first generation and then every fiftieth, so counter
        // values 0, 49 and 99 are shown as 1, 50 and 100.
        const int interval = (GetGeneticFlags() & kGeneticSteadyState) ? 50 : 1;
        if (m_generationCounter == 0 || (m_generationCounter + 1) % interval == 0)
            app.SetTaskIterationInfo(GetTask(), m_generationCounter + 1, m_plannedGenerations);
    }
}

void COptimizableFunction::OnGenerationEnd()
{
    if (!m_search)
        return;
    bool improved = false;
    if (SecondFitnessChecking()) {
        // Slot 0 belongs to the initial genome, so the generation just ended, counted from 0, goes
        // one slot higher.
        const auto slot = static_cast<std::size_t>(m_generationCounter) + 1;
        if (m_generationCounter + 1 <= m_plannedGenerations && slot < m_secondFitnessHistory.size())
            m_secondFitnessHistory[slot] = m_bestSecondFitness;
        // With a second period a better first fitness is not enough: the second must rise too, or
        // stay equal while the first rises. This keeps genomes that merely fit the first period
        // better from replacing the stored one.
        improved = m_improved &&
                   (m_generationCounter == 0 || m_bestSecondFitness > m_previousBestSecondFitness ||
                    (m_bestSecondFitness == m_previousBestSecondFitness && m_bestFitness > m_previousBestFitness));
        const int patience = m_geneticSettings.m_improvementGenerations;
        // Counts generations since the stored genome. If it came from generation 3 and patience is
        // 5, the stop comes at counter 7, as 7 - 3 + 1 = 5, after generations 4 to 8 brought
        // nothing.
        if (!improved && patience != 0 && m_generationCounter - m_improvementGeneration + 1 >= patience)
            m_stop = true;
    } else {
        improved = m_improved;
    }
    // The first generation always leaves a genome to fall back on. It has to be copied now,
    // because PopulationBest speaks only of the current population.
    if (m_generationCounter == 0 || improved) {
        m_bestGenome = m_search->PopulationBest();
        m_previousBestFitness = m_bestFitness;
        m_previousBestSecondFitness = m_bestSecondFitness;
        m_improvementGeneration = m_generationCounter + 1;
    }
    auto& app = foundation::App();
    // The search may be more than one generation ahead; each one is caught up separately so that
    // the curve and the counter miss none.
    while (m_generationCounter < m_search->Generation()) {
        const float none = GetNoFitnessValue();
        if (m_report)
            app.AddTaskLearningCurvePoint(GetTask(), m_bestFitness,
                                          SecondFitnessChecking() ? m_bestSecondFitness : kMissingValue, none);
        else
            OnOptimizationGenerationEnd();
        AdvanceGeneration();
        if (m_report) {
            // Duplicate genomes take a known fitness without a callback, so their progress steps
            // are added here: 42 evaluations in a population of 50 leave 8.
            const int population = m_geneticSettings.m_populationSize;
            if (m_generationCounter < m_search->Generation())
                app.AdvanceTaskProgress(GetTask(), population);
            else if (population - m_evaluationsInGeneration > 0)
                app.AdvanceTaskProgress(GetTask(), population - m_evaluationsInGeneration);
        }
    }
    m_evaluationsInGeneration = 0;
}

void COptimizableFunction::AdvanceGeneration()
{
    ++m_generationCounter;
    // Open-ended runs grow their plan tenfold, 100 to 1000 and on up to 1000000, and the step
    // count and history grow with it so that later slots exist.
    if (m_generationCounter >= m_plannedGenerations && m_geneticSettings.m_maximumGenerations == 0 &&
        m_plannedGenerations < kUnlimitedGenerations) {
        m_plannedGenerations = std::min(m_plannedGenerations * 10, kUnlimitedGenerations);
        foundation::App().SetTaskStepCount(GetTask(), GetTotalEvaluations());
        if (SecondFitnessChecking())
            m_secondFitnessHistory.resize(static_cast<std::size_t>(m_plannedGenerations) + 1, kMissingValue);
    }
}

bool COptimizableFunction::SaveProgressRows(CUDBDatabase* database, std::int32_t fieldId)
{
    if (fieldId == 0 || !database)
        return false;
    return foundation::GuardedAllOr(false, [&] {
        // Made on demand: the first optimisation of a field has no table yet.
        CUDBFieldProgressTable table(database, fieldId, "_S");
        table.OpenOrCreate(true, 0);
        table.Close();
        // Rows of an earlier run go first. Without a search that is all that happens, and it
        // counts as success.
        database->DeleteWhere(CUDBFieldProgressTable::TableName(fieldId, "_S"));
        if (!m_search)
            return true;
        CUDBFieldProgressSet set(database, fieldId, "_S");
        set.Open();
        const float none = GetNoFitnessValue();
        // Keeps the no-fitness value out of the stored curve, where it would look like a real
        // number.
        auto value = [none](double v) { return v == static_cast<double>(none) ? kMissingValue : v; };
        auto add = [&](long index, double v1, double v2, double v3) {
            set.AddNew();
            set.m_index = index;
            set.m_value1 = v1;
            set.m_value2 = v2;
            set.m_value3 = v3;
            set.Update();
        };
        const bool second = SecondFitnessChecking();
        const int generations = m_search->Generation();
        double bestGeneration = 0;
        if (second) {
            bestGeneration = m_previousBestSecondFitness == m_initialSecondFitness ? 0 : m_improvementGeneration;
        } else {
            const float best = m_search->BestFitness();
            bestGeneration = best == m_initialFitness ? 0 : m_search->BestGeneration() + 1;
        }
        // Row -1 is a summary of best generation, generations run and seconds; row 0 holds the
        // initial fitness and rows from 1 the generations. A best generation of 0 means that
        // nothing beat the initial genome.
        add(-1, bestGeneration, generations, m_search->ElapsedSeconds());
        add(0, value(m_initialFitness), second ? value(m_initialSecondFitness) : kMissingValue, kMissingValue);
        for (int g = 1; g <= generations; ++g) {
            float best = none;
            m_search->GenerationBestFitness(g, best);
            const double history = second && static_cast<std::size_t>(g) < m_secondFitnessHistory.size()
                                       ? m_secondFitnessHistory[static_cast<std::size_t>(g)]
                                       : kMissingValue;
            add(g, value(best), IsMissing(history) ? kMissingValue : value(history), kMissingValue);
        }
        set.Close();
        return true;
    });
}

int COptimizableFunction::RunOptimization(engine::GeneticSearch& search, foundation::TaskHandle task)
{
    // The genes and counters belong to the search that was configured last; another one is refused
    // with -1.
    if (m_search != &search)
        return -1;
    SetTask(task);
    int result = 0;
    {
        // The callbacks find this function only while the scope lives, and the inner braces end it
        // before the results are handled.
        engine::ThreadCallbackScope scope(task, this);
        result = search.Run();
    }
    // The function still holds the last genome evaluated, so the best one is applied before the
    // settings are used or stored.
    if (HasBestGenome())
        ApplyBestGenome();
    SaveProgressRows(GetDatabase(), GetOutputFieldId());
    SetTask(0);
    return result;
}

// ---- periods ----

void COptimizableFunction::LoadOptimizationSetup(std::int32_t usageFieldId)
{
    // The style the field trades with; usageFieldId decides its data-trading settings.
    if (GetDatabase() && GetOutputFieldId() > 0) {
        foundation::GuardedAll([&] {
            GetDatabase()->GetFieldTradingStyle(GetOutputFieldId(), CUDBTradingUsageSet::kUsageTrading,
                                                GetTradingStyle(), usageFieldId, true);
        });
    }
    // Predictions take their subsets from stored date ranges, other functions from the
    // percentages. Without a period flag neither is needed, and ComputePeriodRange falls back on
    // all bars.
    if (GetGeneticFlags() & kGeneticPeriodMask) {
        if (IsPrediction())
            LoadTrainingPeriods();
        else
            SplitByPercentages();
    }
    DateTime start, end;
    ComputePeriodRange(GetGeneticFlags(), start, end, m_firstFrom, m_firstTo, usageFieldId);
    GetTradingStyle().m_usageDates.m_startDate = start;
    GetTradingStyle().m_usageDates.m_endDate = end;
    // Saved after the dates are in, so the style that ConfigureGeneticAlgorithm puts back is the
    // one prepared here.
    m_savedTradingStyle.Assign(GetTradingStyle(), true);
}

void COptimizableFunction::SplitDataSetSizes(int n)
{
    // Divisions round down and training takes the remainder: 105 bars with 20 percent testing and
    // 10 percent cross-validation give X = 21, V = 10 and T = 74.
    const int X = n * m_testingPercent / 100;
    const int V = n * m_crossValidationPercent / 100;
    const int T = n - V - X;
    m_subsetCount[kTraining] = T;
    m_subsetCount[kCrossValidation] = V;
    m_subsetCount[kTestingSubset] = X;
    int first[kSubsetCount] = {-1, -1, -1};
    // The placement picks the order of the blocks from the oldest bar: 0 is T V X, 1 is X V T, 2
    // is V T X, 3 is V X T, 4 is T X V and 5 is X T V. In case 0 the 105 bars above start their
    // blocks at 0, 74 and 84. Other values give no subsets.
    switch (m_placementFlags & 0xF) {
    case 0:
        first[0] = 0, first[1] = T, first[2] = n - X;
        break;
    case 1:
        first[0] = X + V, first[1] = X, first[2] = 0;
        break;
    case 2:
        first[0] = V, first[1] = 0, first[2] = n - X;
        break;
    case 3:
        first[0] = X + V, first[1] = 0, first[2] = V;
        break;
    case 4:
        first[0] = 0, first[1] = n - V, first[2] = T;
        break;
    case 5:
        first[0] = X, first[1] = n - V, first[2] = 0;
        break;
    default:
        break;
    }
    for (int s = 0; s < kSubsetCount; ++s) {
        m_subsetFirst[s] = first[s];
        // An empty subset has no bars to point at.
        m_subsetLast[s] = first[s] >= 0 && m_subsetCount[s] > 0 ? first[s] + m_subsetCount[s] - 1 : -1;
        if (m_subsetCount[s] <= 0)
            m_subsetFirst[s] = -1;
    }
}

void COptimizableFunction::SplitByPercentages()
{
    // Nothing of an earlier split survives: without a range there are no subsets.
    m_firstBar = -1;
    for (int s = 0; s < kSubsetCount; ++s) {
        m_subsetStart[s] = m_subsetEnd[s] = DateTime::Null();
        m_subsetFirst[s] = m_subsetLast[s] = -1;
        m_subsetCount[s] = 0;
    }
    if (!isUsableDate(m_optimizationStart) || !isUsableDate(m_optimizationEnd))
        return;
    const double from = m_optimizationStart.Value(), to = m_optimizationEnd.Value();
    auto inRange = [&](const std::unique_ptr<CNumericVector>& v) {
        if (!v)
            return false;
        const double d = barDate(*v);
        return d >= from && d <= to;
    };
    int n = 0;
    for (int b = 0; b < GetBarCount(); ++b) {
        if (!inRange(m_inputVectors[static_cast<std::size_t>(b)]))
            continue;
        if (m_firstBar < 0)
            m_firstBar = b;
        ++n;
    }
    SplitDataSetSizes(n);
    int i = 0;
    for (int b = 0; b < GetBarCount(); ++b) {
        const auto& v = m_inputVectors[static_cast<std::size_t>(b)];
        if (!inRange(v))
            continue;
        int subset = -1;
        // i counts only bars within the range, so subset positions are relative to m_firstBar and
        // not to the start of the vectors.
        for (int s = 0; s < kSubsetCount && subset < 0; ++s)
            if (m_subsetFirst[s] >= 0 && i >= m_subsetFirst[s] && i <= m_subsetLast[s])
                subset = s;
        if (subset >= 0) {
            const DateTime date(barDate(*v));
            if (m_subsetStart[subset].GetStatus() == DateTime::Status::Null)
                m_subsetStart[subset] = date;
            m_subsetEnd[subset] = date;
        }
        ++i;
    }
}

void COptimizableFunction::LoadTrainingPeriods()
{
    // A prediction's subsets are the stored date ranges of its training split.
    if (m_inputVectors.empty())
        return;
    const DateTime& trainingStart = m_subsetStart[kTraining];
    // Ranges that are already known are kept; the table is read only while the training start is
    // unset.
    if (trainingStart.GetStatus() == DateTime::Status::Null || isUnsetDate(trainingStart)) {
        m_firstBar = -1;
        for (int s = 0; s < kSubsetCount; ++s) {
            m_subsetFirst[s] = m_subsetLast[s] = -1;
            m_subsetStart[s] = m_subsetEnd[s] = DateTime(0.0);
        }
        if (GetDatabase() && GetOutputFieldId() > 0)
            foundation::Guarded([&] {
                CUDBFieldOptimizationRangeSet rows(GetDatabase());
                rows.SetFilterId("[Field ID]", GetOutputFieldId());
                rows.Open(kDaoReadOnly);
                for (; !rows.IsEOF(); rows.MoveNext()) {
                    // The subset number comes from the table and indexes fixed arrays, so rows
                    // with other numbers are skipped.
                    if (rows.m_subset < 0 || rows.m_subset >= kSubsetCount)
                        continue;
                    m_subsetStart[rows.m_subset] = rows.m_start;
                    m_subsetEnd[rows.m_subset] = rows.m_end;
                }
                rows.Close();
            });
    }
    if (!isUsableDate(m_optimizationStart) || (m_firstBar >= 0 && m_subsetFirst[kTraining] >= 0))
        return;
    const double from = m_optimizationStart.Value();
    const double to = isUsableDate(m_optimizationEnd) ? m_optimizationEnd.Value() : DBL_MAX;
    for (int b = 0; b < GetBarCount(); ++b) {
        const auto& v = m_inputVectors[static_cast<std::size_t>(b)];
        if (!v)
            continue;
        const double d = barDate(*v);
        if (d < from || d > to)
            continue;
        if (m_firstBar < 0)
            m_firstBar = b;
        const int i = b - m_firstBar;
        // Gaps between subsets are allowed, and a bar in two overlapping ranges counts for both.
        for (int s = 0; s < kSubsetCount; ++s) {
            if (!isUsableDate(m_subsetStart[s]) || !isUsableDate(m_subsetEnd[s]))
                continue;
            if (d < m_subsetStart[s].Value() || d > m_subsetEnd[s].Value())
                continue;
            if (m_subsetFirst[s] < 0)
                m_subsetFirst[s] = i;
            m_subsetLast[s] = i;
        }
    }
}

void COptimizableFunction::ComputePeriodRange(std::uint32_t flags, DateTime& start, DateTime& end, int& from, int& to,
                                              std::int32_t usageFieldId)
{
    start = end = DateTime(0.0);
    from = to = -1;
    if (flags & kGeneticPeriodMask) {
        static constexpr std::uint32_t bits[kSubsetCount] = {kGeneticTraining, kGeneticCrossValidation,
                                                             kGeneticTesting};
        const int base = std::max(m_firstBar, 0);
        for (int s = 0; s < kSubsetCount; ++s) {
            if (!(flags & bits[s]) || m_subsetFirst[s] < 0 || m_subsetLast[s] < 0)
                continue;
            const int first = base + m_subsetFirst[s], last = base + m_subsetLast[s];
            // Spans all chosen subsets, including what lies between them: with m_firstBar at 100,
            // training at 0 to 69 and testing at 80 to 99, the result is 100 to 199.
            from = from < 0 ? first : std::min(from, first);
            to = std::max(to, last);
            if (isUsableDate(m_subsetStart[s]) && isUsableDate(m_subsetEnd[s])) {
                if (isUnsetDate(start) || m_subsetStart[s] < start)
                    start = m_subsetStart[s];
                if (isUnsetDate(end) || m_subsetEnd[s] > end)
                    end = m_subsetEnd[s];
            }
        }
    }
    // A range past the kept bars would read vectors that do not exist.
    if (from < 0 || from >= to || to >= GetBarCount()) {
        // Falls back on all bars. This also replaces a range of one bar, since
        // CollectPeriodOutputs needs from below to.
        from = 0;
        to = GetBarCount() - 1;
    }
    if ((isUnsetDate(start) || isUnsetDate(end)) && usageFieldId != 0 && GetDatabase()) {
        foundation::GuardedAll([&] {
            DateTime first(0.0), last(0.0);
            CIDList ids;
            ids.push_back(usageFieldId);
            std::int32_t periodFlags = GetPeriodFlags();
            GetDatabase()->MergeFieldDateRange(ids, first, last, periodFlags, 18);
            SetPeriodFlags(periodFlags);
            if (isUnsetDate(start))
                start = first;
            if (isUnsetDate(end))
                end = last;
        });
    }
}

void COptimizableFunction::SplitSecondPeriod()
{
    const DateTime& cvStart = m_subsetStart[kCrossValidation];
    const DateTime& cvEnd = m_subsetEnd[kCrossValidation];
    if (!SecondFitnessChecking() || !isUsableDate(cvStart) || !isUsableDate(cvEnd))
        return;
    auto inside = [&](const CSignalAnalysisTradingValues& v) { return v.m_date >= cvStart && v.m_date <= cvEnd; };
    // Moves one unbroken run of values from the first list to the second: with values for days 1
    // to 10 and cross-validation on 4 to 6, the first keeps 1 to 3 and 7 to 10. The loop may stop
    // after the run because the values are in date order.
    CSignalAnalysisTradingValuesList kept;
    bool moved = false;
    std::size_t i = 0;
    for (; i < m_firstTradingValues.size(); ++i) {
        if (inside(m_firstTradingValues[i])) {
            m_secondTradingValues.push_back(m_firstTradingValues[i]);
            moved = true;
        } else if (moved) {
            break;
        } else {
            kept.push_back(m_firstTradingValues[i]);
        }
    }
    kept.insert(kept.end(), m_firstTradingValues.begin() + static_cast<std::ptrdiff_t>(i), m_firstTradingValues.end());
    m_firstTradingValues = std::move(kept);
    const int base = std::max(m_firstBar, 0);
    auto offset = [base](int index) { return index < 0 ? -1 : base + index; };
    // The stored positions are relative to m_firstBar and become bar indexes here; the -1 of an
    // empty subset stays -1, which CollectPeriodOutputs refuses.
    m_firstFrom = offset(m_subsetFirst[kTraining]);
    m_firstTo = offset(m_subsetLast[kTraining]);
    m_secondFrom = offset(m_subsetFirst[kCrossValidation]);
    m_secondTo = offset(m_subsetLast[kCrossValidation]);
    // PrepareOptimization calls the same hook, so an override has to bear being run more than
    // once.
    PrepareOptimizationHook();
}

// ---- trading-style genes and results ----

namespace {

// The style's genes in their order: the optimisation flag that asks for each.
constexpr std::int32_t kStyleGeneFlags[] = {
    kOptLimitUse,        kOptLimitValue,     kOptStopLossKind,    kOptStopLossValue, kOptStopProfitUse,
    kOptStopProfitValue, kOptStopLengthKind, kOptStopLengthValue, kOptReentry,       kOptDirection};

// Decides the gene type in AddStyleGenes: offsets in points get integer genes, other offsets real
// ones.
bool countsInPoints(const CUDBTradingStyleData& style)
{
    return (style.m_marketType == kMarketForexSpot || style.m_marketType == kMarketFutures) &&
           (style.m_flags & kOffsetsInPoints);
}

int modeOf(std::int32_t flags, std::int32_t first, std::int32_t second)
{
    return (flags & first) ? 1 : (flags & second) ? 2 : 0;
}

} // namespace

// Genes are added in the order of kStyleGeneFlags, and ApplyStyleGenes walks the same list. A
// change of order or selection in one of them alone would assign genes to the wrong settings.
void COptimizableFunction::AddStyleGenes(engine::GeneticSearch& search)
{
    const CUDBTradingStyleData& style = GetTradingStyle();
    const std::int32_t wanted = style.GetEffectiveOptimizationFlags(IsIntraday());
    const bool points = countsInPoints(style);
    const std::int32_t flags = style.m_flags;
    auto mode = [&](float maximum, float initial) { search.AddIntegerGene(0.0f, maximum, initial, 2, 0); };
    auto value = [&](double minimum, double maximum, double initial, bool integer) {
        if (integer)
            search.AddIntegerGene(static_cast<float>(minimum), static_cast<float>(maximum), static_cast<float>(initial),
                                  1, 0);
        else
            search.AddRealGene(static_cast<float>(minimum), static_cast<float>(maximum), static_cast<float>(initial), 1,
                               0);
    };
    for (std::int32_t gene : kStyleGeneFlags) {
        if (!(wanted & gene))
            continue;
        switch (gene) {
        case kOptLimitUse:
            // The sign of m_limit is part of the mode: 0 is no limit order, 1 a positive limit, 2
            // a zero or negative one. The value gene therefore works with the size alone.
            mode(2.0f, !(flags & kLimitOrders) ? 0.0f : style.m_limit > 0 ? 1.0f : 2.0f);
            break;
        case kOptLimitValue:
            value(style.m_limitOptMin, style.m_limitOptMax, std::fabs(style.m_limit), points);
            break;
        case kOptStopLossKind:
            mode(2.0f, static_cast<float>(modeOf(flags, kFixedStopLoss, kTrailingStopLoss)));
            break;
        case kOptStopLossValue:
            value(style.m_stopLossOptMin, style.m_stopLossOptMax, style.m_stop, points);
            break;
        case kOptStopProfitUse:
            search.AddIntegerGene(0.0f, 1.0f, (flags & kProfitStop) ? 1.0f : 0.0f, 2, 0);
            break;
        case kOptStopProfitValue:
            value(style.m_stopProfitOptMin, style.m_stopProfitOptMax, style.m_stopProfit, points);
            break;
        case kOptStopLengthKind:
            mode(2.0f, static_cast<float>(modeOf(flags, kFixedStopLength, kTrailingStopLength)));
            break;
        case kOptStopLengthValue:
            value(style.m_stopLengthOptMin, style.m_stopLengthOptMax, style.m_stopLength, true);
            break;
        case kOptReentry:
            // The re-entry mode sits in the bits from 20 up and is shifted down to fit the gene's
            // 0 to 4.
            search.AddIntegerGene(0.0f, 4.0f, static_cast<float>((flags & kReentryMask) >> 20), 2, 0);
            break;
        case kOptDirection:
            search.AddIntegerGene(1.0f, 3.0f, static_cast<float>(flags & kTradeDirectionMask), 2, 0);
            break;
        default:
            break;
        }
    }
}

bool COptimizableFunction::ApplyStyleGenes(std::span<const float> genes, int& position)
{
    CUDBTradingStyleData& style = GetTradingStyle();
    const std::int32_t wanted = style.GetEffectiveOptimizationFlags(IsIntraday());
    for (std::int32_t gene : kStyleGeneFlags) {
        if (!(wanted & gene))
            continue;
        // A genome too short for the selected genes is refused; settings written before that
        // remain in the style.
        if (position < 0 || position >= static_cast<int>(genes.size()))
            return false;
        const double g = genes[static_cast<std::size_t>(position++)];
        const int mode = static_cast<int>(g);
        std::int32_t& flags = style.m_flags;
        switch (gene) {
        case kOptLimitUse:
            flags &= ~kLimitOrders;
            if (mode > 0) {
                flags |= kLimitOrders;
                style.m_limit = mode == 1 ? std::fabs(style.m_limit) : -std::fabs(style.m_limit);
            }
            break;
        case kOptLimitValue:
            // The use gene comes earlier in the list and has set the sign already: with mode 2 a
            // limit of 0.5 became -0.5, and a value gene of 0.8 now makes it -0.8.
            style.m_limit = style.m_limit < 0 ? -g : g;
            break;
        case kOptStopLossKind:
            // The old kind is cleared first, otherwise fixed and trailing could both be set and
            // modeOf would read fixed.
            flags &= ~kStopLossMask;
            flags |= mode == 1 ? kFixedStopLoss : mode == 2 ? kTrailingStopLoss : 0;
            break;
        case kOptStopLossValue:
            style.m_stop = g;
            break;
        case kOptStopProfitUse:
            flags &= ~kProfitStop;
            if (mode == 1)
                flags |= kProfitStop;
            break;
        case kOptStopProfitValue:
            style.m_stopProfit = g;
            break;
        case kOptStopLengthKind:
            flags &= ~kStopLengthMask;
            flags |= mode == 1 ? kFixedStopLength : mode == 2 ? kTrailingStopLength : 0;
            break;
        case kOptStopLengthValue:
            style.m_stopLength = static_cast<short>(g);
            break;
        case kOptReentry:
            flags = (flags & ~kReentryMask) | ((mode << 20) & kReentryMask);
            break;
        case kOptDirection:
            flags = (flags & ~kTradeDirectionMask) | (mode & kTradeDirectionMask);
            break;
        default:
            break;
        }
    }
    return true;
}

// Writes constants and style back to the database as the function holds them now, so the best
// genome has to be applied first.
void COptimizableFunction::StoreOptimizedSettings(CFunctionInputPtrList& inputs)
{
    CUDBDatabase* database = GetDatabase();
    if ((GetGeneticFlags() & kGeneticConstants)) {
        WriteConstantsToInputs(inputs);
        if (database && GetOutputFieldId() != 0) {
            foundation::GuardedAll([&] {
                CUDBFieldInputsSet rows(database);
                rows.SetFilterId(CUDBFieldInputsTable::kPrimaryOutputFieldID, GetOutputFieldId());
                rows.SetSortOrder(CUDBFieldInputsTable::kOrder);
                rows.Open();
                // Rows and inputs are walked together by order number. The rows only move forward,
                // so the inputs must be sorted by m_order as well.
                for (const auto& input : inputs) {
                    // Rows of lower order belong to no input of the list.
                    while (!rows.IsEOF() && rows.m_order < input->m_order)
                        rows.MoveNext();
                    if (!rows.IsEOF()) {
                        if (rows.m_order == input->m_order)
                            input->WriteOptimizedValue(rows);
                    } else {
                        input->StoreToRecord(GetOutputFieldId(), 0, rows, true);
                    }
                }
                rows.Close();
            });
        }
    }
    if ((GetGeneticFlags() & kGeneticStyle) && database && GetOutputFieldId() > 0) {
        foundation::GuardedAll([&] {
            CUDBTradingStyleData& style = GetTradingStyle();
            // A style that does not belong to this field, or is an analysis style, is made private
            // first, so that the optimised values are not stored under a style of others.
            const bool own = style.m_parentFieldId == GetOutputFieldId() && !(style.m_flags & kAnalysisStyle);
            if (!own)
                style.MakePrivateToField(GetOutputFieldId(), false,
                                         database->GetQualifiedFieldName(GetOutputFieldId(), false, true), false);
            (void)database->SetFieldTradingStyle(GetOutputFieldId(), CUDBTradingUsageSet::kUsageBoth, style, false,
                                                 false);
        });
    }
    UpdateFieldRecord();
}

void COptimizableFunction::UpdateFieldRecord()
{
    CUDBDatabase* database = GetDatabase();
    if (GetOutputFieldId() == 0 || !database)
        return;
    foundation::GuardedAll([&] {
        CUDBFieldsSet row(database);
        row.SetFilterId(CUDBFieldsTable::kFieldID, GetOutputFieldId());
        row.Open();
        if (!row.IsEOF()) {
            row.Edit();
            // Added to the flags already there. The notification below goes out even when no row
            // was found.
            row.m_originFlags |= kOriginSuppliedWeights;
            row.Update();
        }
        row.Close();
        foundation::App().NotifyFieldChanged({.fieldId = GetOutputFieldId(),
                                              .flags = CUDBDatabase::kChangeFieldOptimized,
                                              .first = DateTime(0.0),
                                              .last = DateTime(0.0)});
    });
}
