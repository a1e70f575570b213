// The correlation analysis of a field: Pearson coefficients per lag against its correlated fields.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/FieldTypes.h"
#include "database/common/IDList.h"
#include "database/common/TableNames.h"
#include "database/portfolio/CorrelationByLag.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/tables/UDBFieldCorrelationDataTable.h"
#include "database/portfolio/tables/UDBFieldCorrelationFieldsTable.h"
#include "database/portfolio/tables/UDBFieldCorrelationTable.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/StringHelpers.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

// Runs a field's stored correlation settings against its list of correlated fields and stores one
// coefficient row per lag for each pair. The field, or each instance behind a placeholder field,
// has its bars read once; each correlated field is then aligned to those dates and fed bar by bar
// to CorrelationByLag. Old rows go before new ones are written, and the enabled flag is cleared
// after the pairs are done. Trimming follows, and the significance rows come last so that trimming
// cannot touch them.
constexpr int kAnalysisTaskKind = 2;
// Serves both as the upper limit of the percentage setting and as the divisor that applies it.
constexpr short kFullRange = 100;
constexpr unsigned short kLagAnalysed = 0x100;
constexpr int kKeptEachEnd = 100;
// Above this count the two kept ends no longer cover the whole list. With 203 rows the bounds sit
// at indexes 100 and 102, so one row lies between them.
constexpr int kTrimAbove = 200;
constexpr int kMinimumAverageCount = 30;
// Confidence levels in percent, with the two-sided critical values of the normal distribution. The
// normal values stand in for Student's t, which is why a minimum average count is asked for.
constexpr struct {
    short level;
    double t;
} kCriticalLevels[] = {{90, 1.645}, {95, 1.96}, {99, 2.576}};

// A trimming bound cut to its fifteen decimals, as its text reads back under every locale.
double RoundedBound(double value)
{
    // Text that does not parse leaves the bound unrounded.
    return foundation::ParseNumber(foundation::FormatDouble(value, foundation::kFullDecimals, false)).value_or(value);
}

// One field's bars over a range: dates and values, oldest first.
struct Bars {
    // The two vectors run in step: index i of both is the same bar, so a cut must resize both.
    std::vector<double> dates;
    std::vector<double> values;
};

// Appends to bars, so the caller passes an empty one. True needs both an opened range and at least
// one bar.
bool readBars(CUDBDatabase& database, long dataId, long groupId, const std::string& column,
              const foundation::DateTime& start, const foundation::DateTime& end, Bars& bars)
{
    bool opened = false;
    foundation::Guarded([&] {
        CUDBSeriesSet set(&database, dataId, groupId, 0);
        set.m_stepping = true;
        const short index = set.SelectColumn(column);
        if (set.OpenRange(0, start, end, 0, 0) != CUDBSeriesSet::kOpened)
            return;
        opened = true;
        for (; !set.IsEOF(); set.MoveNext()) {
            bars.dates.push_back(set.GetValueAt(0, true));
            // Position 0 is the date, so the selected column lies one further on.
            bars.values.push_back(set.GetValueAt(index + 1, true));
        }
        set.Close();
    });
    return opened && !bars.values.empty();
}

} // namespace

// Does nothing, and keeps the earlier results, unless the settings, the correlated fields and the
// instances all check out; the first delete comes after those tests.
void CUDBDatabase::RunCorrelationAnalysis(long fieldId)
{
    if (fieldId < 1)
        return;
    foundation::AppServices& app = foundation::App();
    CUDBFieldCorrelationSet settings(this);
    bool found = false;
    foundation::Guarded([&] {
        settings.SetFilterId(CUDBFieldCorrelationTable::kFieldID, fieldId);
        settings.Open();
        found = !settings.IsEOF();
    });
    // A stored date of zero counts as not set, even though it is a valid value.
    const auto usable = [](const foundation::DateTime& d) { return d.IsValid() && d.Value() != 0.0; };
    if (!found || !usable(settings.m_start) || !usable(settings.m_end) || settings.m_percentOfRange < 1 ||
        settings.m_percentOfRange > kFullRange || settings.m_samplesInAdvance < 0 ||
        !(settings.m_flags & CUDBFieldCorrelationSet::kFlagEnabled))
        return;

    std::vector<std::pair<long, unsigned short>> correlated;
    foundation::Guarded([&] {
        CUDBFieldCorrelationFieldsSet rows(this);
        rows.SetFilterId("[Def Field ID]", fieldId);
        rows.Open();
        for (; !rows.IsEOF(); rows.MoveNext())
            correlated.emplace_back(rows.m_corrFieldID, rows.m_flags);
        rows.Close();
    });
    if (correlated.empty())
        return;
    // The ids start at -1 so that a lookup that fills in nothing is caught by the test below.
    CUDBFieldTypeInfo info;
    long dataId = -1;
    long groupId = -1;
    GetFieldNameAndTypeInfo(fieldId, info, &dataId, &groupId);
    if (dataId < 0 || groupId < 0)
        return;
    // A placeholder field stands for a field in many series and is analysed once per instance; an
    // ordinary field is its own single instance.
    CIDList instances;
    if (info.originFlags & kOriginPlaceholder)
        GetGroupFieldInstances(fieldId, instances, false);
    else
        instances.push_back(fieldId);
    if (instances.empty())
        return;

    DeleteWhere(tables::kFieldCorrelationData, CUDBFieldCorrelationDataSet::kDefFieldId, foundation::DbValue(fieldId));
    foundation::TaskScope task(
        app.AddFieldTask(0, kAnalysisTaskKind, fieldId, static_cast<int>(instances.size() * correlated.size())));
    // Totals over all pairs, from which the average sample count of the significance rows is
    // taken.
    long rowsWritten = 0;
    long countSum = 0;
    const short minimumLag = settings.m_minimumLead;
    const short maximumLag = settings.m_lead;
    for (long instance : instances) {
        if (app.ShouldTaskStop(task, true))
            break;
        CUDBFieldTypeInfo instanceInfo;
        long instanceData = -1;
        long instanceGroup = -1;
        const std::string column = GetFieldNameAndTypeInfo(instance, instanceInfo, &instanceData, &instanceGroup, true);
        foundation::DateTime end = settings.m_end;
        Bars analysed;
        // One instance without bars in the range ends the whole run as failed, with the enabled
        // flag still set.
        if (!readBars(*this, instanceData, instanceGroup, column, settings.m_start, end, analysed)) {
            task.Fail();
            return;
        }
        // Keeps the oldest part of the range, plus one bar: 250 bars at 50 percent give last =
        // 125, so 126 bars stay.
        if (settings.m_percentOfRange < kFullRange) {
            const std::size_t last =
                analysed.values.size() * static_cast<std::size_t>(settings.m_percentOfRange) / kFullRange;
            if (last < analysed.values.size()) {
                analysed.values.resize(last + 1);
                analysed.dates.resize(last + 1);
            }
        }
        const int steps = static_cast<int>(analysed.values.size());
        for (const auto& [correlatedId, flags] : correlated) {
            CUDBFieldTypeInfo other;
            long otherData = -1;
            long otherGroup = -1;
            const std::string otherColumn =
                correlatedId ? GetFieldNameAndTypeInfo(correlatedId, other, &otherData, &otherGroup, true) : "";
            // After a stop request the remaining pairs fall through here without work, and the
            // outer loop then ends.
            if (correlatedId == 0 || (otherData <= 0 && otherGroup <= 0) || app.ShouldTaskStop(task, true)) {
                if (!app.ShouldTaskStop(task, false))
                    app.AdvanceTaskProgress(task, steps);
                continue;
            }
            foundation::TaskScope sub(app.AddFieldTask(task, kAnalysisTaskKind, correlatedId, steps));
            Bars values;
            // The result is not tested: a correlated field without bars leaves values empty, and
            // every analysed bar is then paired with a missing value.
            readBars(*this, otherData, otherGroup, otherColumn, foundation::DateTime(analysed.dates.front()),
                     foundation::DateTime(analysed.dates.back()), values);
            database::CorrelationByLag lags({settings.m_flags & 0xF, flags & 0xF,
                                             (settings.m_flags & kLagAnalysed) != 0, settings.m_samplesInAdvance,
                                             minimumLag, maximumLag});
            // The correlated field's bar of each analysed date: its last bar on or before it.
            std::size_t at = 0;
            // Both date lists ascend, so the position only moves forward. For analysed dates 1, 2,
            // 3, 4 and correlated dates 2 and 4, the pairs are missing, 2, 2, 4.
            for (std::size_t b = 0; b < analysed.values.size(); ++b) {
                while (at + 1 < values.dates.size() && values.dates[at + 1] <= analysed.dates[b])
                    ++at;
                const bool present = !values.dates.empty() && values.dates[at] <= analysed.dates[b];
                // A bar is added even when its partner is missing, so that a lag keeps counting
                // analysed bars.
                lags.AddBar(analysed.values[b], present ? values.values[at] : foundation::kMissingValue);
                app.AdvanceTaskProgress(sub, 1);
            }
            sub.Complete(false);
            // Copies: the fuzzing build's clang 14 cannot capture structured bindings in a lambda.
            const auto correlatedField = correlatedId;
            const auto correlatedFlags = flags;
            foundation::Guarded([&] {
                CUDBFieldCorrelationDataSet rows(this);
                rows.Open();
                for (const database::LagCorrelation& r : lags.Results()) {
                    rows.AddNew();
                    rows.m_defFieldId = static_cast<std::int32_t>(fieldId);
                    // The definition id is the field that was asked for; this one is the instance
                    // whose bars were used.
                    rows.m_fieldId = static_cast<std::int32_t>(instance);
                    rows.m_corrFieldId = static_cast<std::int32_t>(correlatedField);
                    rows.m_lead = static_cast<short>(r.lag);
                    rows.m_count = static_cast<std::int32_t>(r.count);
                    rows.m_correlation = r.correlation;
                    rows.m_flags = static_cast<short>(correlatedFlags);
                    rows.Update();
                    // Counted after Update, so a row that failed to store does not enter the
                    // average.
                    ++rowsWritten;
                    countSum += r.count;
                }
                rows.Close();
            });
        }
    }
    // A stopped run leaves no partial results, and the enabled flag stays set so that the analysis
    // can run again.
    if (app.ShouldTaskStop(task, false)) {
        DeleteWhere(tables::kFieldCorrelationData, CUDBFieldCorrelationDataSet::kDefFieldId,
                    foundation::DbValue(fieldId));
        task.Fail();
        return;
    }
    // With the flag cleared, a further call returns at the settings check until it is set again.
    foundation::Guarded([&] {
        settings.Edit();
        settings.m_flags = static_cast<unsigned short>(settings.m_flags & ~CUDBFieldCorrelationSet::kFlagEnabled);
        settings.Update();
        settings.Close();
    });
    // Keep about the 101 strongest coefficients of either sign.
    foundation::Guarded([&] {
        CUDBFieldCorrelationDataSet rows(this);
        rows.SetFilterId(CUDBFieldCorrelationDataSet::kDefFieldId, fieldId);
        rows.SetSortOrder(CUDBFieldCorrelationDataSet::kCorrelation, true);
        rows.Open();
        // Coefficients of all instances, correlated fields and lags are ranked together, not per
        // pair. The bounds below need them in descending order.
        std::vector<double> coefficients;
        for (; !rows.IsEOF(); rows.MoveNext())
            coefficients.push_back(rows.m_correlation);
        rows.Close();
        if (static_cast<int>(coefficients.size()) <= kTrimAbove)
            return;
        const double upper = coefficients[kKeptEachEnd];
        const double lower = coefficients[coefficients.size() - 1 - kKeptEachEnd];
        // The comparisons are strict, so rows equal to a bound stay. Equal bounds have nothing
        // between them.
        if (upper > lower)
            Execute("DELETE FROM [" + std::string(tables::kFieldCorrelationData) + "] WHERE " +
                        CUDBFieldCorrelationDataSet::kDefFieldId + " = ? AND " +
                        CUDBFieldCorrelationDataSet::kCorrelation + " > ? AND " +
                        CUDBFieldCorrelationDataSet::kCorrelation + " < ?",
                    {foundation::DbValue(static_cast<std::int32_t>(fieldId)), foundation::DbValue(RoundedBound(lower)),
                     foundation::DbValue(RoundedBound(upper))});
    });
    if (rowsWritten > 0) {
        // Whole-number average over every row written, including those just trimmed.
        const long average = countSum / rowsWritten;
        if (average >= kMinimumAverageCount)
            foundation::Guarded([&] {
                CUDBFieldCorrelationDataSet rows(this);
                rows.Open();
                for (const auto& level : kCriticalLevels) {
                    rows.AddNew();
                    rows.m_defFieldId = static_cast<std::int32_t>(fieldId);
                    rows.m_fieldId = 0;
                    rows.m_corrFieldId = 0;
                    // Rows with both field ids zero are significance rows, and their lead column
                    // holds the confidence level instead of a lag.
                    rows.m_lead = level.level;
                    rows.m_count = static_cast<std::int32_t>(average);
                    // The smallest coefficient significant at this level, from r = t / sqrt(t² + n
                    // - 2). For n = 100 and t = 1.96 that is sqrt(3.8416 / 101.8416), about 0.194.
                    rows.m_correlation = std::sqrt(level.t * level.t / (level.t * level.t + average - 2));
                    rows.m_flags = 0;
                    rows.Update();
                }
                rows.Close();
            });
    }
}
