// The prediction analysis of one output and period: its values against its target's.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/PredictionAccuracy.h"
#include "database/portfolio/values/UDBFieldAnalysisData.h"
#include "database/portfolio/tables/UDBFieldPostprocessingTable.h"
#include "database/portfolio/tables/UDBFieldTrainingTable.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"

#include <string>
#include <vector>

namespace {

// Measures how well an output's values matched its target's over a period and leaves the result in
// the caller's analysis data. ComputePredictionAnalysis checks the request, collects the settings,
// settles the dates and column names, and lets readBars load the bars into memory. It then hands
// them one at a time to a PredictionAccuracy, which does the counting and stores the outcome. The
// codes below tell the caller how far this came.
constexpr int kDone = 0;
// The request cannot be answered: a bad id or date, no series or target, no postprocessing row for
// a signal that needs one, or too few bars before the start for the offset.
constexpr int kNotPossible = 2;
constexpr int kOpenFailed = 4;
constexpr int kStopped = 9;
constexpr int kNoColumn = 12;
constexpr short kTargetIsChange = 0x8; // of the training row's [Criterion Flags]

// Says nothing about validity, so callers test IsValid separately. A zero date is a valid one that
// means "not set".
bool isZeroDate(const foundation::DateTime& date)
{
    return date.Value() == 0.0;
}

// The output's and the desired field's values of the series from a date to the end, oldest first.
struct AnalysisBars {
    // Parallel lists: index t is the same bar in each of them.
    std::vector<double> dates;
    std::vector<double> predictions;
    std::vector<double> targets;
};

// kDone, or kOpenFailed when the set cannot be opened with these names.
int readBars(CUDBDatabase& database, long dataId, const std::string& output, const std::string& desired,
             const foundation::DateTime& from, const foundation::DateTime& end, AnalysisBars& bars)
{
    // Speaks of the opening alone: a range without bars still gives kDone, with empty lists.
    bool opened = false;
    foundation::Guarded([&] {
        CUDBSeriesSet set(&database, dataId, 0, 0);
        set.m_stepping = true;
        // The columns are chosen before the range is opened. Value 0 of a row is its date, so a
        // selected column with index 0 is read as value 1, hence the + 1 below.
        const short outputIndex = set.SelectColumn(output);
        const short desiredIndex = set.SelectColumn(desired);
        if (set.OpenRange(0, from, end, 0, 0) != CUDBSeriesSet::kOpened)
            return;
        opened = true;
        for (; !set.IsEOF(); set.MoveNext()) {
            bars.dates.push_back(set.GetValueAt(0, true));
            bars.predictions.push_back(set.GetValueAt(outputIndex + 1, true));
            bars.targets.push_back(set.GetValueAt(desiredIndex + 1, true));
        }
        set.Close();
    });
    return opened ? kDone : kOpenFailed;
}

} // namespace

// Returns before the confusion counts are cleared leave data as it was. Later failures leave it
// with cleared counts.
int CUDBDatabase::ComputePredictionAnalysis(long outputId, CUDBFieldAnalysisData& data, foundation::TaskHandle task,
                                            bool fillRange)
{
    if (outputId <= 0 || !data.m_startDate.IsValid() || !data.m_endDate.IsValid())
        return kNotPossible;
    CUDBFieldTypeInfo info;
    long dataId = 0;
    long groupId = 0;
    GetFieldNameAndTypeInfo(outputId, info, &dataId, &groupId);
    long processing = 0;
    short offset = 0;
    // Besides the target's id this fetches the processing flags and the offset, the number of bars
    // by which the target lies ahead of the prediction.
    const long desiredId = dataId > 0 ? GetDesiredFieldId(outputId, 0, 0, &processing, &offset) : 0;
    if (dataId <= 0 || desiredId == 0)
        return kNotPossible;

    database::PredictionAccuracySettings settings;
    settings.signal = info.type == kFieldTypeSignal;
    settings.processingFlags = static_cast<std::int32_t>(processing);
    if (settings.signal && (processing & database::PredictionAccuracy::kPostprocessMask)) {
        bool found = false;
        foundation::Guarded([&] {
            CUDBFieldPostprocessingSet row(this);
            row.SetFilterId(CUDBFieldPostprocessingTable::kFieldID, outputId);
            row.Open(kFirstRowReadOnly);
            if (row.IsEOF())
                return;
            found = true;
            for (std::size_t i = 0; i < settings.postprocessing.size(); ++i)
                settings.postprocessing[i] = row.m_values[i];
        });
        // The postprocessing values are part of the calculation here, so a missing row ends it.
        // The training row below is optional: without it targetIsChange keeps its default.
        if (!found)
            return kNotPossible;
    }
    foundation::Guarded([&] {
        CUDBFieldTrainingSet training(this);
        // Looked up under the definition field, whereas the postprocessing row above belongs to
        // the output itself.
        training.SetFilterId(CUDBFieldTrainingTable::kFieldID, GetDefinitionFieldId(outputId, true, true));
        training.Open(kFirstRowReadOnly);
        if (!training.IsEOF())
            settings.targetIsChange = (training.m_criterionFlags & kTargetIsChange) != 0;
    });

    foundation::DateTime start = data.m_startDate;
    foundation::DateTime end = data.m_endDate;
    // The two ends are filled independently: a given start with a zero end keeps the start and
    // takes the last date of the series.
    if (fillRange && (isZeroDate(start) || isZeroDate(end))) {
        foundation::DateTime first = foundation::DateTime::Null();
        foundation::DateTime last = foundation::DateTime::Null();
        std::int32_t period = 0;
        MergeSeriesDateRange(dataId, first, last, period, 0);
        if (isZeroDate(start) && first.IsValid())
            start = first;
        if (isZeroDate(end) && last.IsValid())
            end = last;
    }

    database::PredictionAccuracy accuracy(settings);
    data.m_confusionCounts = {};
    // Still zero means no range was given or found. That counts as done, with a result holding no
    // bars.
    if (isZeroDate(start) || isZeroDate(end)) {
        accuracy.Store(data);
        return kDone;
    }

    bool pendingUsed = false;
    std::string outputColumn = GetFieldNameInSeries(outputId, dataId, false, pendingUsed);
    std::string desiredColumn = GetFieldNameInSeries(desiredId, dataId, false, pendingUsed);
    if (outputColumn.empty() || desiredColumn.empty())
        return kNoColumn;
    // The readers begin offset bars before the start (one bar for offset 0, whose base is the
    // previous bar's target); a series without bars that far back begins at its first bar.
    foundation::DateTime from = start;
    {
        CUDBSeriesSet probe(this, dataId, 0, 0);
        const int back = offset > 0 ? offset : 1;
        from = probe.GetDateBefore(start, back);
        // With an offset the earlier bars are required. Without one the first bar merely lacks a
        // base.
        if (!from.IsValid() || isZeroDate(from)) {
            if (offset > 0)
                return kNotPossible;
            from = start;
        }
    }
    AnalysisBars bars;
    int result = readBars(*this, dataId, outputColumn, desiredColumn, from, end, bars);
    if (result != kDone) {
        // A rename that is still pending keeps the old column names.
        bars = {};
        outputColumn = GetFieldNameInSeries(outputId, dataId, true, pendingUsed);
        desiredColumn = GetFieldNameInSeries(desiredId, dataId, true, pendingUsed);
        result = readBars(*this, dataId, outputColumn, desiredColumn, from, end, bars);
        if (result != kDone)
            return kOpenFailed;
    }

    foundation::AppServices& app = foundation::App();
    const std::size_t k = offset > 0 ? static_cast<std::size_t>(offset) : 0;
    // The last k bars have no target yet and are left out: with 10 bars and an offset of 3, t ends
    // at 6, paired with the target of bar 9. Adding k to t, rather than subtracting it from the
    // unsigned size, keeps a series shorter than k from wrapping around.
    for (std::size_t t = 0; t + k < bars.dates.size(); ++t) {
        // Bars loaded from before the start are not counted, but with offset 0 they still supply
        // the base: bar 0 is skipped and its target becomes the base of bar 1.
        if (bars.dates[t] < start.Value())
            continue;
        double base = foundation::kMissingValue;
        if (k > 0)
            base = bars.targets[t];
        else if (t > 0)
            base = bars.targets[t - 1];
        accuracy.AddBar(bars.predictions[t], bars.targets[t + k], base);
        // Task 0 means there is nobody to ask. A stopped run stores its confusion counts so far
        // and not the full result.
        if (task != 0 && app.ShouldTaskStop(task, true)) {
            accuracy.StoreConfusion(data);
            return kStopped;
        }
    }
    accuracy.Store(data);
    return kDone;
}
