// The genetic network optimisation of a prediction field: each candidate set-up is applied,
// created, trained and scored; the best of all generations keeps its weights and settings.

#include "prediction/PredictionFunction.h"

#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldProgressTable.h"
#include "engine/functions/FieldFitnessCallbacks.h"
#include "engine/functions/FunctionInput.h"
#include "engine/functions/GeneticSearch.h"
#include "engine/functions/ThreadCallbackContext.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/numeric/RandomSeed.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/TimeUnits.h"
#include "prediction/GeneticAlgorithm.h"
#include "prediction/Genome.h"
#include "prediction/PQNetwork.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>

using foundation::kMissingValue;

namespace {

// These constants set the run limits, the worst scores, the tie nudges and the file and table
// names. The suffixes and row indexes matter outside a single run, because they name the weight
// copies beside the weights file and the layout of the progress rows.
constexpr short kNetworkGeneticType = 10;
// With no generation limit set, progress is planned for 100 generations and the plan grows tenfold
// when reached: 100, 1000, 10000 and so on up to the cap of 1000000.
constexpr int kDefaultPlannedGenerations = 100;
constexpr int kUnlimitedGenerations = 1000000;
constexpr int kPlanGrowth = 10;
constexpr int kMutationRetries = 25;
constexpr int kStopAtTimeLimit = 1;
constexpr std::int32_t kRandomSeed = 2147483647;
constexpr float kCostWorst = 1.0f;
constexpr float kCorrelationWorst = -1.0f;
// The tie factors move an equal fitness by one part in ten thousand towards the worse side. The
// additive step is for a fitness of exactly 0, which a factor could not move.
constexpr double kTieShrink = 0.9999;
constexpr double kTieGrow = 1.0001;
constexpr double kTieStep = 0.0001;
constexpr double kSampleRatioShare = 0.75;
constexpr double kPenaltyScale = 10000.0;
constexpr double kFitnessCap = 10000.0;
constexpr double kFlatVariance = 1e-8;
constexpr float kNoBestBelow = -9.9e37f;
constexpr int kTestTaskKind = 20;
// Weights are kept in two stages: the first copy belongs to the best candidate found so far, the
// second to the result accepted for the whole run. SaveBestAllGenerationsWeights restores from the
// second.
constexpr const char* kBestTrainSuffix = "_BestTrain";
constexpr const char* kBestAllGensSuffix = "_BestAllGens";
constexpr std::uint16_t kStatusCopyFailed = 2;
constexpr std::uint16_t kStatusNoNetwork = 256;
constexpr std::uint32_t kCostFromValidation = 0x2;
constexpr std::uint32_t kCheckCostFromValidation = 0xB;
constexpr const char* kSignalSuffix = "_S";
constexpr const char* kTestingSuffix = "_T";
constexpr long kSummaryIndex = -1;
constexpr long kInitialIndex = 0;

// A valid date can still hold the value 0, which counts as not set here.
bool isSetDate(const foundation::DateTime& date)
{
    return date.IsValid() && date.Value() != 0.0;
}

// Makes sure a progress table exists; a portfolio without it gets it on demand.
void ensureProgressTable(CUDBDatabase* database, std::int32_t fieldId, const char* suffix)
{
    if (!database)
        return;
    foundation::Guarded([&] {
        CUDBFieldProgressTable table(database, fieldId, suffix);
        table.OpenOrCreate(true, 0);
        table.Close();
    });
}

// The error_code overload makes a failed copy come back as false instead of an exception, so
// callers must test the result. An existing target is overwritten.
bool copyFile(const std::string& from, const std::string& to)
{
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

} // namespace

// The worst fitness is also the mark for "no usable result": callers compare with it exactly and
// pull scores beyond it back to it. A cost therefore counts only below 1 and a correlation only
// above -1. With postprocessing the scale is that of the threshold search, so its own no-fitness
// value is used.
float CPredictionFunction::GetWorstFitness() const
{
    if (m_networkSettings.m_flags & kOptimizePostprocessing)
        return GetNoFitnessValue();
    return (m_networkSettings.m_flags & kFitnessFromCorrelation) ? kCorrelationWorst : kCostWorst;
}

std::int64_t CPredictionFunction::GetMaxGeneticEvaluations() const
{
    // The cast comes before the multiplication so that the product is formed in 64 bits: 5000
    // candidates over 1000000 generations are 5000000000, too many for 32 bits.
    return static_cast<std::int64_t>(m_networkSettings.m_populationSize) * m_networkPlanned;
}

void CPredictionFunction::SetNetworkOptimizationSettings(const CUDBFieldGeneticData& settings)
{
    m_networkSettings = settings;
    m_networkPlanned = settings.m_maximumGenerations ? settings.m_maximumGenerations : kDefaultPlannedGenerations;
}

// Without a database the settings stay as they are, but the planned generations are still worked
// out from them again.
void CPredictionFunction::LoadOptimizationFlags()
{
    if (GetDatabase())
        GetDatabase()->LoadGeneticSettings(m_networkSettings, GetFieldId(), kNetworkGeneticType, false);
    m_networkPlanned =
        m_networkSettings.m_maximumGenerations ? m_networkSettings.m_maximumGenerations : kDefaultPlannedGenerations;
    // This has to follow the load, which may bring the flag back. Only signal fields may optimise
    // postprocessing, and the flag also decides which worst fitness applies.
    if (!IsSignalField())
        m_networkSettings.m_flags &= ~kOptimizePostprocessing;
}

// Resets the results of an earlier run, then hands the settings to the algorithm. It must run
// before the first candidate is scored, since every later comparison starts from the worst fitness
// stored here. The algorithm is kept by address only, so it has to outlive its use through
// m_networkAlgorithm.
void CPredictionFunction::SetUpGeneticOptimization(CGeneticAlgorithm& algorithm)
{
    const float worst = GetWorstFitness();
    m_networkGeneration = m_networkEvaluations = 0;
    // Both results start at the worst fitness, so a candidate that only reaches the worst value
    // never counts as an improvement. m_generationBest is reset here and not between generations:
    // it holds the best training fitness of the run so far.
    m_generationBest = GeneticResult();
    m_bestOfAll = GeneticResult();
    for (GeneticResult* r : {&m_generationBest, &m_bestOfAll}) {
        r->fitness = r->checkFitness = worst;
        r->finalTrainingCost = 3.4028234663852886e38;
    }
    m_networkInitialFitness = m_networkInitialCheck = worst;
    m_improvedInGeneration = m_networkStop = false;
    // An empty check genome means that no best has been recorded yet in check mode.
    // EvaluateGeneticCandidate and RestoreBestGeneticResult both rely on that.
    m_checkGenome.clear();
    if (m_networkPlanned == 0)
        m_networkPlanned = m_networkSettings.m_maximumGenerations ? m_networkSettings.m_maximumGenerations
                                                                  : kDefaultPlannedGenerations;

    m_networkAlgorithm = &algorithm;
    algorithm.SetGenerationEndCallback(&prediction::OnPredictionGenerationEnd);
    // One more slot than planned generations, because the generation with index g is stored in
    // slot g + 1.
    if (m_networkSettings.m_flags & kNetworkCheckMode)
        m_checkHistory.assign(static_cast<std::size_t>(m_networkPlanned) + 1, kMissingValue);
    algorithm.SetMaximize(IsMaximizing());
    algorithm.SetPopulationSize(m_networkSettings.m_populationSize);
    algorithm.SetCrossoverRate(static_cast<float>(m_networkSettings.m_crossover));
    algorithm.m_reuseDuplicateFitness = 1;
    algorithm.SetStatisticsInterval(1);
    algorithm.SetMutationRetries(kMutationRetries);
    std::int32_t seed = m_networkSettings.m_seed;
    // The value of kRandomSeed asks for a fresh seed on each run; any other setting is passed on
    // unchanged, which gives the generator the same start every time.
    if (seed == kRandomSeed)
        seed = foundation::FreshRandomSeed();
    algorithm.m_random.Seed(seed);
    // The algorithm gets the very high cap when no limit is set, while m_networkPlanned holds the
    // smaller number that progress is measured against.
    algorithm.SetMaxGenerations(m_networkSettings.m_maximumGenerations ? m_networkSettings.m_maximumGenerations
                                                                       : kUnlimitedGenerations);
    // The time setting is in minutes and the algorithm expects seconds, so 5 becomes 300. A
    // setting of 0 leaves the run without a time limit.
    if (m_networkSettings.m_maximumTime) {
        algorithm.SetMaxSeconds(foundation::kSecondsPerMinute * m_networkSettings.m_maximumTime);
        algorithm.SetTerminationFlags(kStopAtTimeLimit);
    } else {
        algorithm.SetTerminationFlags(0);
    }
    // The genes must be added before the mutation rate is set, as the rate depends on their
    // number.
    AddNetworkGenes(algorithm);
    const int genes = algorithm.GeneCount();
    // The setting is spread over the genes: a mutation of 2 with 40 genes gives a rate of 0.05 per
    // gene. Without genes it is used undivided, which avoids a division by zero.
    algorithm.SetMutationRate(
        static_cast<float>(genes ? m_networkSettings.m_mutation / genes : m_networkSettings.m_mutation));
    ensureProgressTable(GetDatabase(), kNestedProgressField, kSignalSuffix);
}

// Computes the Pearson correlation of network output and desired value over the chosen subsets,
// pooled into one set of sums instead of averaged per subset. A missing network, a chosen subset
// without samples in memory or a failed response gives the worst fitness.
float CPredictionFunction::ComputeOutputCorrelation(bool check)
{
    const float worst = GetWorstFitness();
    const std::uint32_t flags = m_networkSettings.m_flags;
    bool use[kSubsetCount] = {false, false, false};
    if (check) {
        use[kCrossValidation] = true;
    } else {
        use[kTraining] = (flags & kGeneticTraining) != 0;
        // In check mode the cross validation samples are held back from the training score, so
        // that the check score comes from samples that did not steer the search.
        use[kCrossValidation] = (flags & kGeneticCrossValidation) && !(flags & kNetworkCheckMode);
        use[kTestingSubset] = (flags & kGeneticTesting) != 0;
    }
    if (!m_network)
        return worst;
    double so = 0, sd = 0, soo = 0, sdd = 0, sod = 0;
    long long count = 0;
    for (int s = 0; s < kSubsetCount; ++s) {
        if (!use[s])
            continue;
        SampleSubset& subset = m_samples[static_cast<std::size_t>(s)];
        const bool held = m_doublePrecision ? !subset.inputDoubles.empty() : !subset.inputFloats.empty();
        if (!held)
            return worst;
        // The response is requested for the full capacity of the subset, but only the first n
        // entries, the accepted samples, go into the sums.
        const int n = subset.counters[kSamplesAccepted];
        std::vector<double> outputs(static_cast<std::size_t>(subset.capacity) * m_outputCount);
        int result = 0;
        if (m_doublePrecision) {
            result = m_network->GetResponse(subset.capacity, subset.inputDoubles.data(), outputs.data());
        } else {
            std::vector<float> floats(outputs.size());
            result = m_network->GetResponse(subset.capacity, subset.inputFloats.data(), floats.data());
            outputs.assign(floats.begin(), floats.end());
        }
        if (result != 0)
            return worst;
        for (int i = 0; i < n; ++i) {
            const double o = outputs[static_cast<std::size_t>(i)];
            const double d = m_doublePrecision ? subset.desiredDoubles[static_cast<std::size_t>(i)]
                                               : subset.desiredFloats[static_cast<std::size_t>(i)];
            so += o, sd += d, soo += o * o, sdd += d * d, sod += o * d;
        }
        count += n;
    }
    // Both terms are a variance scaled by count squared. Outputs 1, 2 against desired 2, 4 give a
    // = 2*20 - 36 = 4 and b = 2*5 - 9 = 1, and the result is (2*10 - 18) / sqrt(4) = 1.
    const double a = count * sdd - sd * sd;
    const double b = count * soo - so * so;
    // A constant output or constant target has no correlation and would divide by zero. Four
    // outputs of 0.5 give b = 4*1 - 4 = 0 and so the worst fitness. The same test catches the case
    // where no subset was chosen or no sample accepted.
    if (std::fabs(a) <= kFlatVariance || std::fabs(b) <= kFlatVariance)
        return worst;
    return static_cast<float>((count * sod - so * sd) / std::sqrt(a * b));
}

// Scores the network that was trained last, from the correlation, the trading simulation or the
// training cost, in that order of precedence. With check set the same measure is taken on the
// check data. It trains nothing itself, so it must be called while the candidate's costs and
// network are still current.
float CPredictionFunction::ComputeCandidateFitness(bool check)
{
    const float worst = GetWorstFitness();
    if (foundation::App().ShouldTaskStop(GetTask(), false))
        return worst;
    const std::uint32_t flags = m_networkSettings.m_flags;
    double fitness = worst;
    if (flags & kFitnessFromCorrelation) {
        fitness = ComputeOutputCorrelation(check);
    } else if (flags & kOptimizePostprocessing) {
        if ((flags & kNetworkSubsetMask) == (GetGeneticFlags() & kNetworkSubsetMask)) {
            // The subsets of the threshold search: its own best fitness.
            fitness = check ? m_bestSecondFitness : m_bestFitness;
        } else {
            // The subsets differ from those of the threshold search, so its fitness cannot be
            // reused: the outputs are collected for the network's own period and simulated again.
            CSignalAnalysisTradingValuesList& values = check ? m_networkCheckValues : m_networkTrainingValues;
            CollectPeriodOutputs(values, check ? m_networkCheckFrom : m_networkTrainingFrom,
                                 check ? m_networkCheckTo : m_networkTrainingTo);
            fitness = SimulateFitness(values, check);
        }
    } else {
        const std::uint32_t subsets = flags & kNetworkSubsetMask;
        // The validation cost needs validation samples and a matching subset choice. With the
        // choice kCheckCostFromValidation the normal score uses the training cost and only the
        // check score uses the validation cost; with other choices both use the training cost,
        // except for kCostFromValidation.
        const bool validation = HasCrossValidationSamples() &&
                                (subsets == kCostFromValidation || (check && subsets == kCheckCostFromValidation));
        fitness = validation ? m_finalCrossValidationCost : m_finalTrainingCost;
    }
    // A NaN would make every later comparison false, so it is turned into the worst fitness here.
    if (!std::isfinite(fitness))
        return worst;
    // Networks with too few training samples per weight are penalised. With a target ratio of 10
    // the limit is 7.5; 600 samples for 100 weights give 6, so the penalty is 1.5 * 10000 = 15000.
    // A fitness already at the worst value is left alone so that it keeps its meaning as a mark.
    if ((flags & (kSizeForData | kPenaliseFewSamples)) && fitness != worst) {
        const std::int32_t w = CountNetworkWeights();
        if (w > 0) {
            const double r = static_cast<double>(GetSubsetCount(kTraining)) / w;
            const double limit = kSampleRatioShare * m_targetRatio;
            if (r < limit) {
                const double p = (limit - r) * kPenaltyScale;
                // When maximising, the fitness is capped at 10000 first, so that a shortfall of 1
                // already brings even a huge fitness down to 0 or less. When minimising, the
                // penalty is added to the cost.
                if (IsMaximizing())
                    fitness = std::min(fitness, kFitnessCap) - p;
                else
                    fitness += p;
            }
        }
    }
    return static_cast<float>(fitness);
}

// Trains the candidate and returns its fitness, with everything worth keeping copied to
// m_generationBest if it beats the best so far. It runs under a task of its own, which replaces
// the current one until the end; the last lines must be reached to put the previous task back.
float CPredictionFunction::TrainAndScoreCandidate()
{
    const float worst = GetWorstFitness();
    foundation::AppServices& app = foundation::App();
    const foundation::TaskHandle previous = GetTask();
    const bool postprocessing = (m_networkSettings.m_flags & kOptimizePostprocessing) != 0;
    // Postprocessing counts as one step on top of the training passes. It is ticked off below even
    // when training fails, unless the task is being stopped.
    foundation::TaskScope test(app.AddTask(previous, kTestTaskKind, "Test", m_passes + (postprocessing ? 1 : 0)));
    SetTask(test ? test.Handle() : previous);
    float r = worst;
    std::unique_ptr<engine::GeneticSearch> nested;
    if (!Train(false) || app.ShouldTaskStop(GetTask(), false)) {
        if (postprocessing && !app.ShouldTaskStop(GetTask(), false))
            app.AdvanceTaskProgress(GetTask(), 1);
    } else {
        if (postprocessing) {
            nested = CreateNestedSearch();
            r = nested ? OptimizeCandidatePostprocessing(*nested) : worst;
            if (!std::isfinite(r) || r < worst)
                r = worst;
            app.AdvanceTaskProgress(GetTask(), 1);
        } else {
            r = ComputeCandidateFitness(false);
            if (!std::isfinite(r) || (IsMaximizing() ? r < worst : r > worst))
                r = worst;
        }
        // This is decided before the tie handling changes r, so an equal result is never an
        // improvement.
        const bool improved = IsMaximizing() ? r > m_generationBest.fitness : r < m_generationBest.fitness;
        // A tie is made slightly worse, because the weights kept are those of the earlier
        // candidate and the algorithm must go on ranking that one first. When maximising, 0.5
        // becomes 0.49995 and -0.5 becomes -0.50005; when minimising, 0.5 becomes 0.50005.
        if (r == m_generationBest.fitness && r != worst) {
            if (IsMaximizing())
                r = static_cast<float>(r > 0 ? r * kTieShrink : r < 0 ? r * kTieGrow : r - kTieStep);
            else
                r = static_cast<float>(r > 0 ? r * kTieGrow : r < 0 ? r * kTieShrink : r + kTieStep);
        }
        if (improved && !app.ShouldTaskStop(GetTask(), false)) {
            m_improvedInGeneration = true;
            // All candidates share one weights file, so the weights are copied at once, before the
            // next candidate is trained.
            if (copyFile(m_weightFilePath, m_weightFilePath + kBestTrainSuffix))
                m_bestWeightsCopies = true;
            else
                m_status = kStatusCopyFailed;
            m_generationBest.fitness = r;
            m_generationBest.finalTrainingCost = m_finalTrainingCost;
            m_generationBest.bestEpoch = m_bestEpoch;
            m_generationBest.epochsTrained = m_epochsTrained;
            for (int s = 0; s < kSubsetCount; ++s)
                m_generationBest.counters[static_cast<std::size_t>(s)] =
                    m_samples[static_cast<std::size_t>(s)].counters;
            // The check fitness is computed only for an improved candidate, and now, while its
            // network and costs are still in place.
            if (m_networkSettings.m_flags & kNetworkCheckMode)
                m_generationBest.checkFitness = ComputeCandidateFitness(true);
            m_generationBest.costs = m_costHistory;
            m_generationBest.crossValidationCosts = m_crossValidationCostHistory;
            if (postprocessing) {
                m_generationBest.postprocessingGenome = GetBestGenome();
                if (m_currentOutput >= 0 && m_currentOutput < m_outputCount)
                    m_generationBest.postprocessingValues =
                        m_outputs[static_cast<std::size_t>(m_currentOutput)].postprocessing;
            }
            // The rows go under the nested field first. RecordBestOfAllGenerations copies them to
            // the real field if this candidate is accepted.
            if (nested && IsCurrentOutputThresholded())
                SaveProgressRows(GetDatabase(), kNestedProgressField);
        }
    }
    if (nested) {
        // The nested search goes with the candidate; nothing may reach it afterwards.
        nested.reset();
        m_search = nullptr;
    }
    test.Complete(false);
    SetTask(previous);
    return r;
}

// Turns one genome into a fitness: apply its settings, build the network, then train and score it.
// Each failure returns the worst fitness, so the search goes on with the other candidates.
float CPredictionFunction::EvaluateGeneticCandidate(std::span<const float> genome)
{
    foundation::AppServices& app = foundation::App();
    const float worst = GetWorstFitness();
    // A steady-state run's first generation is its start population: no iteration to show yet.
    if (!(m_networkSettings.m_flags & kGeneticSteadyState) || m_networkGeneration > 0)
        app.SetTaskIterationInfo(GetTask(), m_networkGeneration + 1, m_networkPlanned);
    // The failure paths here advance the progress by one step themselves, since the training that
    // would otherwise report it is never reached.
    if (!ApplyNetworkGenome(genome)) {
        app.AdvanceTaskProgress(GetTask(), 1);
        return worst;
    }
    bool created = false;
    // Leaving out disabled inputs changes the input layout with each genome, so the layout is
    // built before the network and the samples are rebuilt to match it.
    if (m_excludeDisabledInputs) {
        created = BuildInputLayout() && CreateNetwork();
        if (created)
            RebuildSamplesForSelectedInputs();
    } else {
        created = CreateNetwork();
    }
    if (!created) {
        m_status = kStatusNoNetwork;
        app.AdvanceTaskProgress(GetTask(), 1);
        return worst;
    }
    float r = TrainAndScoreCandidate();
    if (!std::isfinite(r))
        r = worst;
    // In check mode the first usable candidate is recorded at once. OnGeneticGenerationEnd returns
    // early on a stop, so without this a run stopped in its first generation would have no check
    // genome and no best result.
    if ((m_networkSettings.m_flags & kNetworkCheckMode) && m_improvedInGeneration && r != worst &&
        m_checkGenome.empty() && !app.ShouldTaskStop(GetTask(), false)) {
        m_checkGenome.assign(genome.begin(), genome.end());
        RecordBestOfAllGenerations();
        // Replaces the one-based number just set by RecordBestOfAllGenerations, so a best found in
        // the very first generation carries 0 until that generation ends.
        m_bestOfAll.generation = m_networkGeneration;
    }
    return r;
}

// Counts the evaluations of the current generation; the count is set back to 0 when the generation
// ends. Both tests look at the count before it is raised.
void CPredictionFunction::ReportGeneticProgress()
{
    foundation::AppServices& app = foundation::App();
    const float worst = GetWorstFitness();
    const bool check = (m_networkSettings.m_flags & kNetworkCheckMode) != 0;
    // One evaluation has been counted and the second is being reported, so m_generationBest can
    // only hold the first candidate's result: this is the starting point of the learning curve.
    if (m_networkGeneration == 0 && m_networkEvaluations == 1) {
        m_networkInitialFitness = m_generationBest.fitness;
        if (check)
            m_networkInitialCheck = m_generationBest.checkFitness;
        app.AddTaskLearningCurvePoint(GetTask(), m_networkInitialFitness, check ? m_networkInitialCheck : worst, worst);
    }
    if (m_networkEvaluations == 0) {
        // The flag is cleared at the first evaluation of each generation, so at the generation's
        // end it tells whether this generation brought an improvement.
        m_improvedInGeneration = false;
        app.SetTaskIterationInfo(GetTask(), m_networkGeneration + 1, m_networkPlanned);
    }
    ++m_networkEvaluations;
}

// Promotes the best training result to the result of the run: values, weights copy and, for a
// thresholded output, the rows of its threshold search. The stored generation counts from 1.
void CPredictionFunction::RecordBestOfAllGenerations()
{
    m_bestOfAll = m_generationBest;
    m_bestOfAll.generation = m_networkGeneration + 1;
    // An earlier error status is kept and not overwritten by the copy failure.
    if (!copyFile(m_weightFilePath + kBestTrainSuffix, m_weightFilePath + kBestAllGensSuffix) && m_status == 0)
        m_status = kStatusCopyFailed;
    CUDBDatabase* database = GetDatabase();
    if (!(m_networkSettings.m_flags & kOptimizePostprocessing) || !IsCurrentOutputThresholded() || !database)
        return;
    // The best candidate's threshold search becomes the field's own search progress.
    const std::int32_t fieldId = GetOutputFieldId();
    ensureProgressTable(database, fieldId, kSignalSuffix);
    foundation::Guarded([&] {
        // The old rows are removed first, so the table holds the search of one candidate only.
        database->DeleteWhere(CUDBFieldProgressTable::TableName(fieldId, kSignalSuffix));
        CUDBFieldProgressSet from(database, kNestedProgressField, kSignalSuffix);
        from.Open(kDaoReadOnly);
        CUDBFieldProgressSet to(database, fieldId, kSignalSuffix);
        to.Open();
        // NaN values are stored as the missing value.
        const auto value = [](double v) { return std::isnan(v) ? kMissingValue : v; };
        for (; !from.IsEOF(); from.MoveNext()) {
            to.AddNew();
            to.m_index = from.m_index;
            to.m_value1 = value(from.m_value1);
            to.m_value2 = value(from.m_value2);
            to.Update();
        }
        to.Close();
        from.Close();
    });
}

void CPredictionFunction::AdvanceNetworkGeneration()
{
    ++m_networkGeneration;
    // The plan grows only when no generation limit is set. The step count of the task and the
    // check history are enlarged with it; otherwise generations past the old plan would have no
    // slot. New slots start as missing.
    if (m_networkGeneration >= m_networkPlanned && m_networkSettings.m_maximumGenerations == 0 &&
        m_networkPlanned < kUnlimitedGenerations) {
        m_networkPlanned = std::min(m_networkPlanned * kPlanGrowth, kUnlimitedGenerations);
        foundation::App().SetTaskStepCount(GetTask(), GetMaxGeneticEvaluations());
        if (!m_checkHistory.empty())
            m_checkHistory.resize(static_cast<std::size_t>(m_networkPlanned) + 1, kMissingValue);
    }
}

// Called by the algorithm after each generation: decides whether the best so far becomes the
// result of the run, then brings generation count, learning curve and progress up to the
// algorithm's own state. The decision must come first because it uses the old generation index.
void CPredictionFunction::OnGeneticGenerationEnd()
{
    foundation::AppServices& app = foundation::App();
    if (!m_networkAlgorithm || app.ShouldTaskStop(GetTask(), false))
        return;
    const bool check = (m_networkSettings.m_flags & kNetworkCheckMode) != 0;
    const float worst = GetWorstFitness();
    if (check) {
        const auto slot = static_cast<std::size_t>(m_networkGeneration) + 1;
        if (m_networkGeneration <= m_networkPlanned && slot < m_checkHistory.size())
            m_checkHistory[slot] = m_generationBest.checkFitness;
        const auto better = [&](float a, float b) { return IsMaximizing() ? a > b : a < b; };
        // In check mode a better training fitness is not enough: after the first generation the
        // check fitness must beat the recorded one, or equal it with a better training fitness.
        if (m_improvedInGeneration &&
            (m_networkGeneration == 0 || better(m_generationBest.checkFitness, m_bestOfAll.checkFitness) ||
             (m_generationBest.checkFitness == m_bestOfAll.checkFitness &&
              better(m_generationBest.fitness, m_bestOfAll.fitness)))) {
            // Genome and copied weights have to belong to the same candidate, since
            // SaveBestAllGenerationsWeights puts the two together again.
            m_checkGenome = m_networkAlgorithm->m_population->GetBest(false).m_genes;
            RecordBestOfAllGenerations();
        } else if (m_networkSettings.m_improvementGenerations != 0 &&
                   m_networkGeneration - m_bestOfAll.generation + 1 >= m_networkSettings.m_improvementGenerations) {
            m_networkStop = true;
        }
    } else if (m_improvedInGeneration) {
        RecordBestOfAllGenerations();
    }
    // The nested rows may only be cleared after the recording above, which reads them.
    if (CUDBDatabase* database = GetDatabase())
        foundation::Guarded(
            [&] { database->DeleteWhere(CUDBFieldProgressTable::TableName(kNestedProgressField, kSignalSuffix)); });
    // The algorithm can be more than one generation ahead. With a population of 50 and 48 counted
    // evaluations, catching up two generations advances the progress by 50 and then by 2, so each
    // generation adds up to the full population even when not every member was evaluated.
    while (m_networkGeneration < m_networkAlgorithm->m_generation) {
        const float best = m_generationBest.fitness;
        AdvanceNetworkGeneration();
        app.AddTaskLearningCurvePoint(GetTask(), best, check ? m_generationBest.checkFitness : kMissingValue, worst);
        const int population = m_networkSettings.m_populationSize;
        app.AdvanceTaskProgress(GetTask(), m_networkGeneration < m_networkAlgorithm->m_generation
                                               ? population
                                               : population - m_networkEvaluations);
    }
    m_networkEvaluations = 0;
}

// Restores nothing itself: it only tells whether the run produced a usable best. In check mode
// that is the recorded genome, otherwise the algorithm's best genome, which must also have a
// fitness above the no-result bound. The reason for a failure is reported only in diagnostic mode.
bool CPredictionFunction::RestoreBestGeneticResult()
{
    std::string text;
    bool ok = false;
    if (m_networkSettings.m_flags & kNetworkCheckMode) {
        ok = !m_checkGenome.empty();
        if (!ok)
            text = "No best with CheckCrossVal";
    } else if (m_networkAlgorithm) {
        const CGenome& best = m_networkAlgorithm->GetBestGenome(false);
        ok = !best.m_genes.empty() && best.m_fitness > kNoBestBelow;
        if (best.m_genes.empty())
            text = "No best stored in GA";
        else if (!ok)
            text = "Best fitness set to WorstFitness, expecting " + foundation::FormatDoubleFull(m_bestOfAll.fitness);
    } else {
        text = "GA no longer available";
    }
    foundation::AppServices& app = foundation::App();
    if (!ok && app.IsDiagnosticMode())
        app.AddFieldMessage(GetOutputFieldId(), "BWMode: No Best - " + text, foundation::kMessageDiagnostic, 0);
    return ok;
}

// Puts the field into the state of the run's best candidate: settings from the genome, then the
// network, the weights file, the postprocessing and the training figures. A false result after the
// genome was applied leaves its settings in place, while the training figures are still those of
// the last candidate.
bool CPredictionFunction::SaveBestAllGenerationsWeights()
{
    std::vector<float> genome = m_checkGenome;
    if (!(m_networkSettings.m_flags & kNetworkCheckMode)) {
        if (!m_networkAlgorithm)
            return false;
        genome = m_networkAlgorithm->GetBestGenome(false).m_genes;
    }
    if (genome.empty())
        return false;
    const bool usable = ApplyNetworkGenome(genome);
    if (!usable)
        return false;
    // The network of the best set-up, with the weights kept for it.
    if (!CreateNetwork())
        return false;
    if (!copyFile(m_weightFilePath + kBestAllGensSuffix, m_weightFilePath))
        return false;
    if (m_networkSettings.m_flags & kOptimizePostprocessing) {
        // Values of an output whose thresholds are not searched come from its ranges alone.
        if (m_currentOutput >= 0 && m_currentOutput < m_outputCount)
            m_outputs[static_cast<std::size_t>(m_currentOutput)].postprocessing = m_bestOfAll.postprocessingValues;
        // The genome must be set before ApplyBestGenome, which takes no argument and works from
        // the stored one.
        m_bestGenome = m_bestOfAll.postprocessingGenome;
        ApplyBestGenome();
    }
    m_finalTrainingCost = m_bestOfAll.finalTrainingCost;
    m_bestEpoch = m_bestOfAll.bestEpoch;
    m_epochsTrained = m_bestOfAll.epochsTrained;
    m_costHistory = m_bestOfAll.costs;
    m_crossValidationCostHistory = m_bestOfAll.crossValidationCosts;
    for (int s = 0; s < kSubsetCount; ++s)
        m_samples[static_cast<std::size_t>(s)].counters = m_bestOfAll.counters[static_cast<std::size_t>(s)];
    return true;
}

// ---- periods, nested searches and the progress table ----

void CPredictionFunction::ComputeOptimizationPeriod()
{
    foundation::DateTime start, end;
    ComputePeriodRange(m_networkSettings.m_flags, start, end, m_networkTrainingFrom, m_networkTrainingTo,
                       GetOutputFieldId());
}

// In check mode, moves the values dated inside the validation period from the training list to the
// check list, so that the two scores use separate data. Without check mode or without both dates
// the lists and bar ranges stay unchanged.
void CPredictionFunction::SelectSamplesInOptimizationPeriod()
{
    const SampleSubset& validation = m_samples[kCrossValidation];
    if (!(m_networkSettings.m_flags & kNetworkCheckMode) || !isSetDate(validation.firstDate) ||
        !isSetDate(validation.lastDate))
        return;
    const auto inside = [&](const CSignalAnalysisTradingValues& v) {
        return !(v.m_date < validation.firstDate) && !(validation.lastDate < v.m_date);
    };
    CSignalAnalysisTradingValuesList kept;
    bool moved = false;
    std::size_t i = 0;
    // Only the first unbroken run inside the period is moved, so the values are expected in date
    // order. If values 2 and 3 of 0 to 4 are inside, they go to the check list; the loop stops at
    // 4, which is appended to 0 and 1 below.
    for (; i < m_networkTrainingValues.size(); ++i) {
        if (inside(m_networkTrainingValues[i])) {
            m_networkCheckValues.push_back(m_networkTrainingValues[i]);
            moved = true;
        } else if (moved) {
            break;
        } else {
            kept.push_back(m_networkTrainingValues[i]);
        }
    }
    kept.insert(kept.end(), m_networkTrainingValues.begin() + static_cast<std::ptrdiff_t>(i),
                m_networkTrainingValues.end());
    m_networkTrainingValues = std::move(kept);
    const int base = std::max(GetFirstBar(), 0);
    // Subset indexes count from the first bar, so with a first bar of 200 index 30 becomes 230. A
    // negative index means none and stays -1 instead of becoming a valid bar.
    const auto offset = [base](int index) { return index < 0 ? -1 : base + index; };
    m_networkTrainingFrom = offset(GetSubsetFirst(kTraining));
    m_networkTrainingTo = offset(GetSubsetLast(kTraining));
    m_networkCheckFrom = offset(GetSubsetFirst(kCrossValidation));
    m_networkCheckTo = offset(GetSubsetLast(kCrossValidation));
}

std::unique_ptr<engine::GeneticSearch> CPredictionFunction::CreateNestedSearch() const
{
    return engine::CreateGeneticSearch((GetGeneticFlags() & kGeneticSteadyState) != 0);
}

// Runs the threshold search for the network just trained and returns the fitness reached with the
// best thresholds. The order matters: inputs are refreshed, weights loaded and output ranges
// computed before thresholds are built from them.
float CPredictionFunction::OptimizeCandidatePostprocessing(engine::GeneticSearch& search)
{
    const float none = GetNoFitnessValue();
    const auto& stored = GetInputVectors();
    if (stored.empty())
        return none;
    // Inner functions changed with the candidate: their columns come from the raw samples.
    std::vector<int> changed;
    if (m_inputList)
        for (std::size_t p = 0; p < m_inputList->size(); ++p) {
            const CFunctionInput& input = *(*m_inputList)[p];
            if (input.HasInnerFunction() && !input.IsDisabled() && !input.IsCondition() && input.m_order >= 0)
                changed.push_back(static_cast<int>(p));
        }
    if (!changed.empty()) {
        // The copy below pairs raw and stored samples by position, so a different number of
        // samples, or vectors of different size, ends the candidate without a fitness.
        if (m_rawInputs.size() != stored.size())
            return none;
        for (std::size_t i = 0; i < stored.size(); ++i) {
            const CNumericVector* raw = m_rawInputs[i].get();
            CNumericVector* kept = stored[i].get();
            if (!raw || !kept || raw->Size() != kept->Size())
                return none;
            // The last element is the date on both sides.
            for (int p : changed)
                if (p < kept->Size() - 1)
                    (*kept)[p] = (*raw)[p];
        }
    }
    m_history.ClearRing();
    // LoadWeights reports success with 0. Without a network the load is skipped and the flag
    // becomes false.
    m_weightsLoaded = m_network && m_network->LoadWeights(m_weightFilePath) == 0;
    if (!ComputeOutputRanges())
        return none;
    if (IsCurrentOutputThresholded()) {
        SetReportProgress(false);
        if (!ConfigureGeneticAlgorithm(search))
            return none;
        BuildThresholdCandidates();
        // The flag is set only while the nested search runs and then gets its former value back,
        // not simply false.
        const bool running = m_networkOptimizationRunning;
        m_networkOptimizationRunning = true;
        search.Run();
        m_networkOptimizationRunning = running;
        if (!HasBestGenome() || foundation::App().ShouldTaskStop(GetTask(), false))
            return none;
        ApplyBestGenome();
    } else {
        BuildThresholdCandidates();
    }
    // With the thresholds applied, the candidate is scored by the network's own settings,
    // including the penalty for too few samples.
    return ComputeCandidateFitness(false);
}

// Rewrites the progress table of the field from scratch. Row -1 holds the best generation, the
// generations run and the seconds; row 0 the first candidate's fitness; rows from 1 on one
// generation each, with its best and its check fitness.
void CPredictionFunction::WriteGeneticProgressTable(CUDBDatabase* database)
{
    const std::int32_t fieldId = GetOutputFieldId();
    if (!database || fieldId == 0)
        return;
    const float worst = GetWorstFitness();
    const bool check = (m_networkSettings.m_flags & kNetworkCheckMode) != 0;
    ensureProgressTable(database, fieldId, kTestingSuffix);
    foundation::Guarded([&] {
        database->DeleteWhere(CUDBFieldProgressTable::TableName(fieldId, kTestingSuffix));
        if (!m_networkAlgorithm)
            return;
        const CGeneticAlgorithm& algorithm = *m_networkAlgorithm;
        CUDBFieldProgressSet rows(database, fieldId, kTestingSuffix);
        rows.Open();
        // The worst fitness only marks the lack of a result, so it is stored as missing and not as
        // a real score.
        const auto value = [worst](double v) { return v == static_cast<double>(worst) ? kMissingValue : v; };
        const auto add = [&](long index, double v1, double v2, double v3) {
            rows.AddNew();
            rows.m_index = index;
            rows.m_value1 = v1;
            rows.m_value2 = v2;
            rows.m_value3 = v3;
            rows.Update();
        };
        // During a run the time is measured up to now; afterwards the algorithm's stored duration
        // is used.
        const double seconds = algorithm.m_running && algorithm.m_startTime != 0
                                   ? static_cast<double>(algorithm.Now() - algorithm.m_startTime)
                                   : algorithm.m_elapsedSeconds;
        add(kSummaryIndex, m_bestOfAll.generation, algorithm.m_generation, seconds);
        add(kInitialIndex, value(m_networkInitialFitness), check ? value(m_networkInitialCheck) : kMissingValue,
            kMissingValue);
        for (int g = 1; g <= algorithm.m_generation; ++g) {
            double best = kMissingValue;
            // The algorithm counts generations from 0 and the rows from 1, so row 5 takes the
            // entry of generation 4. A generation without an entry stays missing.
            for (const auto& entry : algorithm.m_history)
                if (entry.generation == g - 1)
                    best = IsMaximizing() ? entry.maxFitness : entry.minFitness;
            const double history = check && static_cast<std::size_t>(g) < m_checkHistory.size()
                                       ? m_checkHistory[static_cast<std::size_t>(g)]
                                       : kMissingValue;
            add(g, value(best), check ? value(history) : kMissingValue, kMissingValue);
        }
        rows.Close();
    });
}

namespace prediction {

// The algorithm passes only the genome, so the field being optimised is looked up in the context
// of the calling thread. Without a task or a prediction function there, abort is set and the
// returned 0 is not a fitness.
float EvaluateNetworkGenome(CGenome& genome, int& abort)
{
    foundation::TaskHandle task = 0;
    CFunction* function = nullptr;
    engine::GetThreadCallbackContext(task, function);
    if (!task || !function || !function->IsPrediction()) {
        abort = 1;
        return 0.0f;
    }
    bool stop = false;
    const float fitness = PredictionFunctionFitnessCallback(genome.m_genes, stop);
    abort = stop ? 1 : 0;
    return fitness;
}

void OnPredictionGenerationEnd()
{
    foundation::TaskHandle task = 0;
    CFunction* function = nullptr;
    engine::GetThreadCallbackContext(task, function);
    // The check makes the cast valid; without a prediction function in the thread's context the
    // call does nothing.
    if (function && function->IsPrediction())
        static_cast<CPredictionFunction&>(*function).OnGeneticGenerationEnd();
}

} // namespace prediction
