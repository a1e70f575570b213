// The signal analysis of a field: its bars loaded from its series, simulated and summarised.

#include "engine/processing/FieldSignalAnalysis.h"

#include "database/common/FieldTypes.h"
#include "database/common/MarketType.h"
#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/series/UDBSeriesColumns.h"
#include "database/portfolio/tables/UDBFieldSignalAnalysisTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "engine/processing/FieldProcessing.h"
#include "engine/trading/TradeSimulator.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/numeric/MissingValue.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using foundation::DateTime;
using foundation::IsMissing;
using foundation::kMissingValue;

namespace engine {

namespace {

constexpr double kAlwaysLong = 1.0;        // the signal of a field analysed without a signal column
constexpr int kSignalAnalysisTaskKind = 2; // the progress sub-task of a simulation
constexpr int kNothingToRead = 1;
// What the headline figures need: trades, wins and losses, long and short.
constexpr std::uint16_t kHeadlineStatistics = kStatTrades | kStatWinLoss | kStatLongShort;
constexpr const char* kCloseName = "Close";
// The order types of a style: flag bits 8 to 15 except the stops-as-exit-signals bit.
constexpr std::int32_t kOrderTypeBits = 0xFF00 & ~kStopsAsExitSignals;
// What a marker field trades without: limit orders, profit stops, stop losses and lengths.
constexpr std::int32_t kMarkerClearedFlags = 0x700 | kStopLossMask | kStopLengthMask;

bool isUnset(const DateTime& date)
{
    return !date.IsValid() || date.Value() == 0.0;
}

// One column a trading-field list reads, and the bars it looks ahead.
struct ListedColumn {
    int column = 0;
    int offset = 0;
};

// The simulator's progress as a sub-task of the field's processing.
class SubTaskProgress : public TradeProgress {
public:
    explicit SubTaskProgress(foundation::TaskHandle task) : m_task(task) {}
    void Advance(int steps) override { foundation::App().AdvanceTaskProgress(m_task, steps); }
    bool ShouldStop() override { return m_task != 0 && foundation::App().ShouldTaskStop(m_task, true); }

private:
    foundation::TaskHandle m_task;
};

using SharedTradingValues = std::shared_ptr<const CSignalAnalysisTradingValuesList>;

// The bar lists built lately, each with the shared series columns it was built from and how it
// took them: the same column objects (the series cache hands out the same ones for as long as the
// bars are unchanged) and the same plan give the same list, so a field analysed again (its
// optimisation does it many times) shares the list instead of building it anew. Bounded by bytes;
// a list whose columns nobody but this memo holds any more can never be asked again and goes first.
class TradingValuesMemo {
public:
    struct Source {
        SharedSeriesColumns columns;
        std::vector<int> plan; // the kinds' columns and offsets and the signal column

        bool operator==(const Source& other) const
        {
            if (!columns.cached || columns.first != other.columns.first || columns.rows != other.columns.rows ||
                columns.dates != other.columns.dates || columns.values != other.columns.values)
                return false;
            return plan == other.plan;
        }
    };

    static TradingValuesMemo& Instance()
    {
        static TradingValuesMemo memo;
        return memo;
    }

    SharedTradingValues Find(const Source& source)
    {
        const std::lock_guard lock(m_mutex);
        for (Entry& entry : m_entries)
            if (entry.source == source) {
                entry.lastUse = ++m_uses;
                return entry.values;
            }
        return nullptr;
    }

    // A list built from other columns of the same plan and size that nobody but this memo holds
    // any more, taken out of it for the caller to bring up to date, with the bars whose inputs
    // differ from those of source (a bar reads its row and, looking ahead, the next): after a
    // write of a few bars the list is mended instead of built again. Null when there is none,
    // or when too many bars differ for mending to pay.
    SharedTradingValues TakeEarlier(const Source& source, std::vector<std::size_t>& changed)
    {
        changed.clear();
        Entry earlier;
        {
            const std::lock_guard lock(m_mutex);
            auto best = m_entries.end();
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                const SharedSeriesColumns& held = it->source.columns;
                if (it->values.use_count() == 1 && held.rows == source.columns.rows &&
                    held.values.size() == source.columns.values.size() && it->source.plan == source.plan &&
                    (best == m_entries.end() || it->lastUse > best->lastUse))
                    best = it;
            }
            if (best == m_entries.end())
                return nullptr;
            earlier = std::move(*best);
            m_entries.erase(best);
        }
        const std::size_t rows = source.columns.rows;
        const std::size_t most = rows / kMendDivisor + 1;
        auto compare = [&](const double* was, const double* now) {
            if (was == now)
                return true;
            for (std::size_t block = 0; block < rows; block += kCompareBlock) {
                const std::size_t end = std::min(rows, block + kCompareBlock);
                if (std::memcmp(was + block, now + block, (end - block) * sizeof(double)) == 0)
                    continue;
                for (std::size_t row = block; row < end; ++row)
                    if (std::memcmp(was + row, now + row, sizeof(double)) != 0) {
                        if (row > 0)
                            changed.push_back(row - 1);
                        changed.push_back(row);
                    }
                if (changed.size() > 2 * most)
                    return false;
            }
            return true;
        };
        const SharedSeriesColumns& was = earlier.source.columns;
        bool few = compare(was.Dates(), source.columns.Dates());
        for (std::size_t c = 0; few && c < was.values.size(); ++c)
            few = compare(was.Values(c), source.columns.Values(c));
        std::sort(changed.begin(), changed.end());
        changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
        if (!few || changed.size() > most)
            return nullptr;
        return earlier.values;
    }

    void Store(Source source, SharedTradingValues values)
    {
        const std::size_t bytes = values->size() * sizeof(CSignalAnalysisTradingValues);
        const std::lock_guard lock(m_mutex);
        std::erase_if(m_entries, [](const Entry& entry) { return entry.source.columns.dates.use_count() == 1; });
        if (bytes > kMemoBytes)
            return;
        m_entries.push_back({std::move(source), std::move(values), bytes, ++m_uses});
        std::size_t held = 0;
        for (const Entry& entry : m_entries)
            held += entry.bytes;
        while (held > kMemoBytes) {
            const auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                                 [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
            held -= oldest->bytes;
            m_entries.erase(oldest);
        }
    }

private:
    static constexpr std::size_t kMemoBytes = std::size_t{96} << 20;
    // Above one bar in this many changed, a list is built again rather than mended.
    static constexpr std::size_t kMendDivisor = 8;
    // Rows compared at once while looking for the bars that changed.
    static constexpr std::size_t kCompareBlock = 512;

    struct Entry {
        Source source;
        SharedTradingValues values;
        std::size_t bytes = 0;
        std::uint64_t lastUse = 0;
    };

    std::mutex m_mutex;
    std::vector<Entry> m_entries;
    std::uint64_t m_uses = 0;
};

// The bars of LoadSignalAnalysisTradingValues, shared read-only (null unless the answer is done).
int loadTradingValues(CUDBDatabase& database, long dataId, const CUDBTradingStyleData& style, long signalFieldId,
                      foundation::TaskHandle task, SharedTradingValues& shared)
{
    shared.reset();
    if (dataId < 1)
        return kProcessFailed;
    const std::optional<int> answer = foundation::GuardedAllOr(std::optional<int>(), [&]() -> std::optional<int> {
        // The columns of each kind, by the names of the listed fields present in the series.
        std::vector<std::string> names;
        auto columnOf = [&](const std::string& name) {
            const auto found = std::find(names.begin(), names.end(), name);
            if (found != names.end())
                return static_cast<int>(found - names.begin());
            names.push_back(name);
            return static_cast<int>(names.size() - 1);
        };
        const bool hasClose = database.FindSeriesFieldId(dataId, kCloseName, true) > 0;
        std::array<std::vector<ListedColumn>, kTradingFieldKindCount> kinds;
        for (int kind = 0; kind < kTradingFieldKindCount; ++kind) {
            for (const CUDBTradingFieldData& entry : style.m_tradingFields[kind]) {
                std::string name = entry.m_fieldName;
                if (database.FindSeriesFieldId(dataId, name, true) <= 0) {
                    // A missing High, Low or Open reads the close.
                    if ((name == "High" || name == "Low" || name == "Open") && hasClose)
                        name = kCloseName;
                    else
                        continue;
                }
                kinds[kind].push_back({columnOf(name), entry.m_offset > 0 ? 1 : 0});
            }
        }
        const bool orderTypes = (style.m_flags & kOrderTypeBits) != 0;
        auto byDefault = [&](int kind, const char* name, bool wanted) {
            if (kinds[kind].empty() && wanted && database.FindSeriesFieldId(dataId, name, true) > 0)
                kinds[kind].push_back({columnOf(name), 0});
        };
        byDefault(kTradingValue, kCloseName, true);
        const bool withinBar = orderTypes || (style.m_slippage != 0.0 && (style.m_flags & kRestrictSlippage));
        byDefault(kTradingHigh, "High", withinBar);
        byDefault(kTradingLow, "Low", withinBar);
        byDefault(kTradingOpen, "Open", orderTypes);
        if (kinds[kTradingValue].empty())
            return kProcessFailed;

        int signalColumn = -1;
        if (signalFieldId > 0) {
            const std::string signalName = database.GetFieldName(signalFieldId, nullptr, nullptr, true);
            if (signalName.empty())
                return kProcessFieldGone;
            signalColumn = columnOf(signalName);
        }

        // Every bar of the range at once (shared with the series cache, never copied); a column
        // with offset 1 gives a bar the next row's value.
        SharedSeriesColumns read;
        const DateTime start = style.m_usageDates.m_startDate;
        const DateTime end = style.m_usageDates.m_endDate;
        switch (ReadSeriesColumns(database, dataId, names, start, end, task, read)) {
        case SeriesReadResult::kRead:
            break;
        case SeriesReadResult::kBusy:
            return kProcessSeriesBusy;
        case SeriesReadResult::kUnavailable:
            return kProcessFieldGone;
        case SeriesReadResult::kStopped:
            return kProcessStopped;
        default:
            return kProcessDataFailure;
        }
        // Without a start of its own the range starts at the series' first bar: none, nothing to read.
        if (isUnset(start) && read.Rows() == 0)
            return kNothingToRead;

        TradingValuesMemo::Source source{read, {signalColumn}};
        for (const auto& list : kinds) {
            source.plan.push_back(static_cast<int>(list.size()));
            for (const ListedColumn& listed : list) {
                source.plan.push_back(listed.column);
                source.plan.push_back(listed.offset);
            }
        }
        if ((shared = TradingValuesMemo::Instance().Find(source)))
            return kProcessDone;

        const std::size_t count = read.Rows();
        std::vector<const double*> cells(names.size());
        for (std::size_t c = 0; c < names.size(); ++c)
            cells[c] = read.Values(c);
        const double* dates = read.Dates();
        // A kind read from one column (the usual case) takes its cell; several are averaged. The
        // sum starts at 0.0 either way, so that a single -0.0 reads as 0.0 as an average would.
        auto valueOf = [&](const std::vector<ListedColumn>& list, std::size_t bar) {
            if (list.size() == 1) {
                const std::size_t row = bar + static_cast<std::size_t>(list[0].offset);
                const double cell = row < count ? cells[static_cast<std::size_t>(list[0].column)][row] : kMissingValue;
                return IsMissing(cell) ? kMissingValue : 0.0 + cell;
            }
            double sum = 0.0;
            for (const ListedColumn& listed : list) {
                const std::size_t row = bar + static_cast<std::size_t>(listed.offset);
                if (row >= count || IsMissing(cells[static_cast<std::size_t>(listed.column)][row]))
                    return kMissingValue;
                sum += cells[static_cast<std::size_t>(listed.column)][row];
            }
            return sum / static_cast<double>(list.size());
        };
        auto barAt = [&](std::size_t bar) {
            CSignalAnalysisTradingValues v;
            v.m_barNumber = static_cast<std::int32_t>(bar + 1);
            v.m_date = DateTime(dates[bar]);
            v.m_signal = signalColumn >= 0 ? cells[static_cast<std::size_t>(signalColumn)][bar] : kAlwaysLong;
            std::array<double, kTradingFieldKindCount> prices{};
            prices[kTradingValue] = valueOf(kinds[kTradingValue], bar);
            for (int kind = 1; kind < kTradingFieldKindCount; ++kind)
                prices[kind] = kinds[kind].empty() ? prices[kTradingValue] : valueOf(kinds[kind], bar);
            v.m_tradingValue = prices[kTradingValue];
            v.m_limitBasis = prices[kLimitBasis];
            v.m_trailBasis = prices[kTrailBasis];
            v.m_equityBasis = prices[kEquityBasis];
            v.m_tradingHigh = prices[kTradingHigh];
            v.m_tradingLow = prices[kTradingLow];
            v.m_tradingOpen = prices[kTradingOpen];
            return v;
        };
        std::vector<std::size_t> changed;
        if (SharedTradingValues earlier =
                read.cached ? TradingValuesMemo::Instance().TakeEarlier(source, changed) : nullptr) {
            // Only this thread holds the list now (the memo gave up its own hold), and it was made
            // mutable: mend it in place.
            auto& mended = const_cast<CSignalAnalysisTradingValuesList&>(*earlier);
            for (const std::size_t bar : changed)
                mended[bar] = barAt(bar);
            shared = std::move(earlier);
            TradingValuesMemo::Instance().Store(std::move(source), shared);
            return kProcessDone;
        }
        // Each bar built in registers and written once (no zero-filled list written over).
        auto values = std::make_shared<CSignalAnalysisTradingValuesList>();
        values->reserve(count);
        for (std::size_t bar = 0; bar < count; ++bar)
            values->push_back(barAt(bar));
        shared = values;
        if (read.cached)
            TradingValuesMemo::Instance().Store(std::move(source), shared);
        return kProcessDone;
    });
    if (!answer || *answer != kProcessDone)
        shared.reset();
    return answer ? *answer : kProcessFailed;
}

} // namespace

int LoadSignalAnalysisTradingValues(CUDBDatabase& database, long dataId, const CUDBTradingStyleData& style,
                                    CSignalAnalysisTradingValuesList& values, long signalFieldId,
                                    foundation::TaskHandle task)
{
    SharedTradingValues shared;
    const int result = loadTradingValues(database, dataId, style, signalFieldId, task, shared);
    if (shared)
        values = *shared;
    else
        values.clear();
    return result;
}

int RunSignalAnalysis(CUDBDatabase& database, long fieldId, CTradeSimulator& simulator,
                      CEquityByBarDataPtrList* barList, CEquityByTradeDataPtrList* tradeList,
                      foundation::TaskHandle task, bool noProgress)
{
    if (fieldId <= 0)
        return kProcessFailed;
    auto& app = foundation::App();
    const std::optional<int> answer = foundation::GuardedAllOr(std::optional<int>(), [&]() -> std::optional<int> {
        CUDBFieldTypeInfo info;
        long dataId = 0, groupId = 0;
        if (database.GetFieldNameAndTypeInfo(fieldId, info, &dataId, &groupId).empty())
            return kProcessFailed;
        const bool marker = info.type == kFieldTypeMarker;
        if (marker) {
            // Long on every bar, without orders, profit stops or stop lengths, intraday window or
            // slippage.
            CUDBTradingStyleData style = simulator.GetSettings().style;
            style.m_flags &= ~kMarkerClearedFlags;
            style.m_flags |= kTradeLong;
            style.m_enterStart = style.m_enterEnd = style.m_exitTime = DateTime(0.0);
            style.m_slippage = 0.0;
            simulator.SetStyle(style);
        }
        simulator.SetDataPeriod(static_cast<std::uint32_t>(database.GetPeriodFlags(dataId, 0)));
        SharedTradingValues shared;
        const int loaded =
            loadTradingValues(database, dataId, simulator.GetSettings().style, marker ? 0 : fieldId, task, shared);
        if (loaded != kProcessDone)
            return loaded;
        const CSignalAnalysisTradingValuesList& values = *shared;
        foundation::TaskScope subTask(
            task != 0 || (!noProgress && !marker)
                ? app.AddFieldTask(task, kSignalAnalysisTaskKind, fieldId, static_cast<int>(values.size()))
                : 0);
        SubTaskProgress progress(subTask);
        simulator.Run(values, barList, tradeList, subTask != 0 ? &progress : nullptr);
        // Asked before the sub-task completes: a completed sub-task is gone, and a task that is
        // gone reads as stopped.
        const bool stopped = app.ShouldTaskStop(task, true) || (subTask != 0 && app.ShouldTaskStop(subTask, true));
        subTask.Complete(stopped);
        return stopped ? kProcessStopped : kProcessDone;
    });
    return answer ? *answer : kProcessFailed;
}

int AnalyzeSignalField(CUDBDatabase& database, long fieldId, foundation::TaskHandle task)
{
    if (fieldId <= 0)
        return kProcessFailed;
    foundation::Guarded([&] {
        database.DeleteWhere(::tables::kFieldSignalAnalysis, CUDBFieldSigAnalTable::kFieldID,
                             foundation::DbValue(static_cast<std::int32_t>(fieldId)));
    });
    long dataId = 0, groupId = 0;
    const std::string name = database.GetFieldName(fieldId, &dataId, &groupId, true);
    if (dataId == 0 && groupId == 0)
        return kProcessFailed;

    CTradeSimulator simulator;
    CUDBTradingStyleData style;
    database.GetDefaultTradingStyle(dataId, groupId, style);
    if (style.m_marketType == kMarketUnknown) {
        foundation::App().AddFieldMessage(fieldId, "No trading styles are available for this data.",
                                          foundation::kMessageError, 0);
        return kProcessNoDataTrading;
    }
    // The series' "Date" field is analysed with the default alone.
    if (name != "Date") {
        CUDBTradingStyleData own;
        database.GetFieldTradingStyle(fieldId, CUDBTradingUsageSet::kUsageAnalysis, own, 0, true);
        if (own.m_tradingStyleId > 0) {
            const CUDBTradingUsageDateInfo dates = style.m_usageDates;
            style.Assign(own, true);
            style.m_tradingStyleId = own.m_tradingStyleId;
            style.m_usageDates = dates;
        }
    }
    if (style.m_tradingStyleId == 0)
        return kProcessReady;
    simulator.SetStyle(style);
    simulator.SetRequiredStatistics(kHeadlineStatistics);
    simulator.ResetStatistics();

    const int result = RunSignalAnalysis(database, fieldId, simulator, nullptr, nullptr, task, false);
    if (result == kProcessDone) {
        foundation::Guarded([&] {
            CUDBFieldSigAnalSet row(&database);
            row.SetFilterId(CUDBFieldSigAnalTable::kFieldID, fieldId);
            row.Open();
            if (row.EditOrAddNew()) {
                row.m_fieldID = static_cast<std::int32_t>(fieldId);
            }
            row.m_annualTrades = simulator.GetAnnualTrades(kGroupAll);
            row.m_annualGain = simulator.GetAnnualizedReturn();
            row.m_numberOfTrades = simulator.GetResults().groups[kGroupAll].m_tradeCount;
            row.m_percentGain = simulator.GetTotalGain(kGroupAll, true);
            row.m_percentWins = simulator.GetPercentWins(0);
            row.Update();
        });
    }
    if (result == kProcessDone || result == kProcessNothingFurther)
        (void)database.SetFieldProcessingCode(fieldId, kProcessAnalyzeSignal, false, DateTime::Null(), DateTime::Null(),
                                              0, DateTime::Null());
    return result;
}

} // namespace engine
