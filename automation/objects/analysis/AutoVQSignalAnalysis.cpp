/*
 * Answers questions about the trades that a field's signal leads to, by simulating on demand and
 * reading the kept result. Apart from SetFieldID, the setters store settings and mark
 * m_recomputeDue; the result getters first pass through EnsureComputed, which resolves the style,
 * simulates into a fresh simulator and new lists, and takes these over only on success. Statistic,
 * GroupCount and RunViews wrap that step for the getters. The second shared state is m_rangeEmpty:
 * while it is set no simulation runs and the getters answer an empty value. The buy-and-hold
 * figures run a further simulation of their own on top of the first.
 */
#include "automation/objects/analysis/AutoVQSignalAnalysis.h"

#include "automation/AutomationHost.h"
#include "automation/objects/RowCollection.h"
#include "automation/objects/portfolio/AutoVQTradingStyle.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "engine/processing/FieldSignalAnalysis.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"

namespace automation {

namespace {

// Asked of the simulators whose results the getters read; the buy-and-hold run asks for
// kStatTrades instead.
constexpr std::uint16_t kAllStatistics = 0xFFF;
constexpr int kRunDone = 0;
// The one run result that is told apart from other failures: EnsureComputed turns it into
// E_OBJECT_REQUIRED, and every other result but kRunDone into E_FAIL.
constexpr int kRunNotFound = 12;
// Bit 0 of a style's m_usageFlags. EnsureComputed reads it from a resolved style, and the
// UseFieldDataTradingSettings pair reads and changes it.
constexpr std::int32_t kFieldDataTradingFlag = 1;

// Guards the direct indexing of the results' groups array. kTradeGroupCount itself is already out
// of range.
bool ValidGroup(long group)
{
    return group >= kGroupAll && group < kTradeGroupCount;
}

} // namespace

// Nothing is simulated here: m_recomputeDue starts out true, so the first question does the run.
// m_simulator also serves as the store of the client's date range and style until then.
CAutoVQSignalAnalysis::CAutoVQSignalAnalysis(AutomationHost& host)
    : m_host(host), m_bars(std::make_shared<CEquityByBarDataPtrList>()),
      m_trades(std::make_shared<CEquityByTradeDataPtrList>())
{
    m_simulator.SetRequiredStatistics(kAllStatistics);
    m_simulator.ResetStatistics();
}

// Each early return and failure leaves m_recomputeDue set, so the next question tries again. Only
// a completed run clears it, and from then on calls return at once until a setter marks a change.
HRESULT CAutoVQSignalAnalysis::EnsureComputed()
{
    // Tested before the kept result is considered, so even an already computed analysis answers
    // E_FAIL once the host is exiting.
    if (m_host.IsExiting())
        return E_FAIL;
    if (!m_recomputeDue)
        return S_OK;
    // New lists rather than cleared ones: bar and trade objects handed out keep the old run.
    m_bars = std::make_shared<CEquityByBarDataPtrList>();
    m_trades = std::make_shared<CEquityByTradeDataPtrList>();
    // Tells RunViews that its cached collections belong to the lists just replaced. Without this a
    // client would go on receiving the bars and trades of the previous run.
    m_barsStale = m_tradesStale = true;
    // The due mark stays set here, so each question over an empty range comes this way again and
    // gets new empty lists. The simulator is not touched and may still hold the results of an
    // earlier range.
    if (m_rangeEmpty)
        return S_OK;
    // Held outside the guarded block, so the database stays held for the whole simulation, which
    // works on it directly.
    database::PortfolioHold db(m_host.Databases(), "VQSA:PAC");
    if (!db)
        return E_HANDLE;
    return foundation::GuardedOr(E_FAIL, [&]() -> HRESULT {
        // The field's values are not ready yet. The client gets E_PENDING and can simply ask again
        // later, since the run is still due.
        if (db->IsFieldPendingProcessing(m_fieldId, true, false))
            return E_PENDING;
        const CUDBTradingStyleData& current = m_simulator.GetSettings().style;
        // Copied before the style is loaded, because the range belongs to the client and not to
        // the stored style. It is put back once before the run and once after it.
        const CUDBTradingUsageDateInfo range = current.m_usageDates;
        CUDBTradingStyleData style = current;
        if (m_styleId > 0) {
            // The wanted id is set first, as the load works on the style object that it also
            // fills.
            style.m_tradingStyleId = static_cast<std::int32_t>(m_styleId);
            (void)db->LoadTradingStyle(style, 0, m_fieldId, m_keepFieldDataTrading);
        } else {
            // The field's row decides 0; a row or preset of -1/-2 follows the signal's styles.
            style = CUDBTradingStyleData();
            style.m_tradingStyleId = static_cast<std::int32_t>(m_styleId);
            db->GetFieldTradingStyle(m_fieldId, CUDBTradingUsageSet::kUsageAnalysis, style, 0, true);
            // For ids of 0 and below the flag follows the style just resolved, so whatever an
            // earlier setting left in m_keepFieldDataTrading is overwritten. Only ids above 0 use
            // it as an input to the load.
            m_keepFieldDataTrading = (style.m_usageFlags & kFieldDataTradingFlag) != 0;
        }
        style.m_usageDates = range;
        // The run works on a separate simulator and separate lists, so a run that breaks off
        // halfway cannot leave m_simulator with a mixture of old and new results.
        CTradeSimulator fresh;
        fresh.SetStyle(style);
        // The data period is the other setting carried over from the old simulator; a new one
        // knows nothing of it.
        fresh.SetDataPeriod(m_simulator.GetSettings().dataPeriod);
        fresh.SetRequiredStatistics(kAllStatistics);
        fresh.ResetStatistics();
        auto bars = std::make_shared<CEquityByBarDataPtrList>();
        auto trades = std::make_shared<CEquityByTradeDataPtrList>();
        const int result = engine::RunSignalAnalysis(*db.get(), m_fieldId, fresh, bars.get(), trades.get(), 0, true);
        // The style part keeps the range the client set (the run may have resolved an offset).
        CUDBTradingStyleData kept = fresh.GetSettings().style;
        kept.m_usageDates = range;
        fresh.SetStyle(kept);
        if (result != kRunDone) {
            // After a failed run only the resolved style is kept. The statistics in m_simulator
            // are still those of the run before, but no getter reaches them, because
            // EnsureComputed reports the failure first.
            m_simulator.SetStyle(kept);
            return result == kRunNotFound ? E_OBJECT_REQUIRED : E_FAIL;
        }
        // The results are taken over together, and the due mark is cleared last, once simulator,
        // bars and trades all belong to the same run.
        m_simulator = fresh;
        m_bars = std::move(bars);
        m_trades = std::move(trades);
        m_recomputeDue = false;
        return S_OK;
    });
}

// The reader is passed as a function and not as a value because EnsureComputed may replace
// m_simulator and m_bars; it must look at them only afterwards. On failure the out value is left
// as the caller had it.
template <typename Value>
HRESULT CAutoVQSignalAnalysis::Statistic(Value& out, Value empty, const std::function<Value()>& read)
{
    const HRESULT result = EnsureComputed();
    if (Failed(result))
        return result;
    // Over an empty range the reader must not be called, as m_simulator can still hold the figures
    // of an earlier range.
    out = m_rangeEmpty ? empty : read();
    return S_OK;
}

// Reads one field of a trade group's statistics. A group out of range is no error: the call
// returns S_OK with the missing value, the same answer as for an empty range.
HRESULT CAutoVQSignalAnalysis::GroupCount(long group, double& value,
                                          const std::function<double(const CTradeGroupStatistics&)>& read)
{
    return Statistic<double>(value, foundation::kMissingValue, [&] {
        return ValidGroup(group) ? read(m_simulator.GetResults().groups[static_cast<std::size_t>(group)])
                                 : foundation::kMissingValue;
    });
}

// ---- range, style and field ----

HRESULT CAutoVQSignalAnalysis::get_EndDate(double& date)
{
    date = 0.0;
    const HRESULT result = EnsureComputed();
    if (Failed(result))
        return result;
    // Taken from the simulator's settings, so this is the range the client set and not one the run
    // worked out. Over an empty range it is still the date that was set.
    date = m_simulator.GetSettings().style.m_usageDates.m_endDate.Value();
    return S_OK;
}

HRESULT CAutoVQSignalAnalysis::get_StartDate(double& date)
{
    const HRESULT result = EnsureComputed();
    if (Failed(result))
        return result;
    date = m_simulator.GetSettings().style.m_usageDates.m_startDate.Value();
    return S_OK;
}

// Sets one end of the range and drags the other along if they would cross. With a range of 100 to
// 200, an end of 50 gives 50 to 50, and a start of 300 gives 300 to 300. A date of 0 is unset and
// moves nothing.
HRESULT CAutoVQSignalAnalysis::PutDate(double date, bool end, const char* tag)
{
    // Without a field there is no data whose dates the new range could be compared with.
    if (m_fieldId == 0)
        return E_NOTIMPL;
    database::PortfolioHold db(m_host.Databases(), tag);
    if (!db)
        return E_HANDLE;
    foundation::DateTime first{0.0};
    foundation::DateTime last{0.0};
    std::int32_t period = 0;
    // Asks for the first and last date of the field's data. A date that stays 0 switches off its
    // comparison in the test for an empty range below.
    foundation::Guarded([&] { db->MergeFieldDateRange(CIDList{m_fieldId}, first, last, period, 0); });
    CUDBTradingStyleData style = m_simulator.GetSettings().style;
    CUDBTradingUsageDateInfo& range = style.m_usageDates;
    const foundation::DateTime given{date};
    if (end) {
        range.m_endDate = given;
        if (range.m_startDate.Value() != 0.0 && date != 0.0 && date < range.m_startDate.Value())
            range.m_startDate = given;
    } else {
        range.m_startDate = given;
        if (range.m_endDate.Value() != 0.0 && date != 0.0 && date > range.m_endDate.Value())
            range.m_endDate = given;
    }
    const double start = range.m_startDate.Value();
    const double stop = range.m_endDate.Value();
    // Empty means that the range lies wholly outside the data. With data from 100 to 200, a start
    // of 250 or an end of 80 is empty, while a start of 200 still leaves the last date in.
    m_rangeEmpty = (start != 0.0 && last.Value() != 0.0 && start > last.Value()) ||
                   (stop != 0.0 && first.Value() != 0.0 && stop < first.Value());
    m_simulator.SetStyle(style);
    m_recomputeDue = true;
    return S_OK;
}

HRESULT CAutoVQSignalAnalysis::put_EndDate(double date)
{
    return PutDate(date, true, "VQSA:PRED");
}

HRESULT CAutoVQSignalAnalysis::put_StartDate(double date)
{
    return PutDate(date, false, "VQSA:PRSD");
}

HRESULT CAutoVQSignalAnalysis::get_TradingStyle(std::shared_ptr<CAutoVQTradingStyle>& style)
{
    style.reset();
    const HRESULT result = EnsureComputed();
    if (Failed(result))
        return result;
    // The field's own style is handed out as the stored style the run loaded.
    const long id = m_styleId != kFieldStyle ? m_styleId : m_simulator.GetSettings().style.m_tradingStyleId;
    return MakeBoundRow(m_host, id, &CAutoVQTradingStyle::put_ID, style);
}

// All checks come before the first assignment, so a refused style leaves the analysis and its last
// run as they were.
HRESULT CAutoVQSignalAnalysis::put_TradingStyle(const CAutoVQObject* style)
{
    if (!style)
        return RefuseArgument("style", "no trading style is given");
    const auto* given = dynamic_cast<const CAutoVQTradingStyle*>(style);
    long id = 0;
    if (!given || Failed(given->get_ID(id)))
        return E_FAIL;
    // An id of 0 cannot be stored as a choice, because m_styleId uses it for the field's own
    // style.
    if (id == 0)
        return RefuseArgument("style", "the trading style object is bound to no style");
    m_styleId = id;
    m_recomputeDue = true;
    // A style chosen by the client is loaded with this flag off; the next run passes it on to
    // LoadTradingStyle.
    m_keepFieldDataTrading = false;
    return S_OK;
}

// Stores only the special id. What it stands for is looked up in each run, so a change of the
// current style shows after the next setting change, not before.
HRESULT CAutoVQSignalAnalysis::UseCurrentStyleForSignal()
{
    m_styleId = CAutoVQTradingStyle::kCurrentForSignal;
    m_recomputeDue = true;
    return S_OK;
}

HRESULT CAutoVQSignalAnalysis::UseDefaultStyleForSignal()
{
    m_styleId = CAutoVQTradingStyle::kDefaultForSignal;
    m_recomputeDue = true;
    return S_OK;
}

// Takes both dates from a predefined range, replacing any set before. Unlike PutDate it does not
// compare dates itself but lets the database say whether the range has data.
HRESULT CAutoVQSignalAnalysis::SetRange(long rangeCode)
{
    if (m_fieldId == 0)
        return E_NOTIMPL;
    database::PortfolioHold db(m_host.Databases(), "VQSA:SDTOR");
    if (!db)
        return E_HANDLE;
    foundation::DateTime start{0.0};
    foundation::DateTime end{0.0};
    std::string message;
    // The fallback is false, so a check that fails counts as an empty range and later questions
    // answer empty values.
    const bool hasData = foundation::GuardedOr(
        false, [&] { return db->CheckAnalysisRange(m_fieldId, static_cast<short>(rangeCode), start, end, message); });
    CUDBTradingStyleData style = m_simulator.GetSettings().style;
    style.m_usageDates.m_startDate = start;
    style.m_usageDates.m_endDate = end;
    m_simulator.SetStyle(style);
    m_rangeEmpty = !hasData;
    m_recomputeDue = true;
    return S_OK;
}

// On an object that has not run yet the due mark is still set, so the first question already uses
// this id. To change the field after a run, put_FieldID is the call that leads to a new one.
HRESULT CAutoVQSignalAnalysis::SetFieldID(long fieldId)
{
    m_fieldId = fieldId;
    return fieldId > 0 ? S_OK : E_FAIL;
}

HRESULT CAutoVQSignalAnalysis::put_FieldID(long fieldId)
{
    m_fieldId = fieldId;
    m_recomputeDue = true;
    // The mark was judged against the data of the old field and says nothing about the new one.
    // The dates themselves stay in the simulator's style.
    m_rangeEmpty = false;
    return S_OK;
}

HRESULT CAutoVQSignalAnalysis::get_UseFieldDataTradingSettings(bool& use)
{
    use = false;
    const HRESULT result = EnsureComputed();
    if (Failed(result))
        return result;
    // Read after the run, since resolving the style can change the flag.
    use = (m_simulator.GetSettings().style.m_usageFlags & kFieldDataTradingFlag) != 0;
    return S_OK;
}

HRESULT CAutoVQSignalAnalysis::put_UseFieldDataTradingSettings(bool use)
{
    m_recomputeDue = true;
    m_keepFieldDataTrading = false;
    database::PortfolioHold db(m_host.Databases(), "VQSA:PUDTS");
    if (!db)
        return E_HANDLE;
    CUDBTradingStyleData style = m_simulator.GetSettings().style;
    // With use set, the settings are looked up by the field; otherwise by the id of the data the
    // field belongs to, which GetFieldName delivers through its second argument. The style is
    // stored only if the lookup succeeds.
    const bool found = foundation::GuardedOr(false, [&] {
        if (use)
            return db->GetDataTrading(style.m_dataTrading, 0, m_fieldId);
        long dataId = 0;
        db->GetFieldName(m_fieldId, &dataId);
        return dataId != 0 && db->GetDataTrading(style.m_dataTrading, dataId, 0);
    });
    if (!found)
        return E_FAIL;
    if (use)
        style.m_usageFlags |= kFieldDataTradingFlag;
    else
        style.m_usageFlags &= ~kFieldDataTradingFlag;
    m_simulator.SetStyle(style);
    return S_OK;
}

// ---- records ----

// The views of the last run's records: made once per run, handed out again until the next.
template <typename Collection, typename List>
HRESULT CAutoVQSignalAnalysis::RunViews(std::shared_ptr<Collection>& cache, bool& stale, const List& records,
                                        std::shared_ptr<Collection>& views)
{
    views.reset();
    const HRESULT result = EnsureComputed();
    if (Failed(result))
        return result;
    // The records argument is a reference to the member list pointer, so it shows the list that
    // EnsureComputed has just put there. Passed by value it would still be the old one.
    if (stale || !cache) {
        cache = Collection::Of(records);
        if (!cache)
            return E_FAIL;
        // Cleared only once a collection exists, so a failed build is tried again on the next
        // call.
        stale = false;
    }
    views = cache;
    return S_OK;
}

HRESULT CAutoVQSignalAnalysis::get_Bars(std::shared_ptr<CAutoVQSignalAnalysisBarCollection>& bars)
{
    return RunViews(m_barCollection, m_barsStale, m_bars, bars);
}

HRESULT CAutoVQSignalAnalysis::get_Trades(std::shared_ptr<CAutoVQSignalAnalysisTradeCollection>& trades)
{
    return RunViews(m_tradeCollection, m_tradesStale, m_trades, trades);
}

// Fills two parallel vectors: the same index in both is the same bar. They are cleared first, so a
// failure also leaves them empty.
HRESULT CAutoVQSignalAnalysis::GetEquityCurve(std::vector<double>& dates, std::vector<double>& equities)
{
    dates.clear();
    equities.clear();
    const HRESULT result = EnsureComputed();
    if (Failed(result) || m_rangeEmpty)
        return result;
    dates.reserve(m_bars->size());
    equities.reserve(m_bars->size());
    for (const CEquityByBarData& bar : *m_bars) {
        dates.push_back(bar.m_values.m_date.Value());
        equities.push_back(bar.m_endEquity);
    }
    return S_OK;
}

// ---- statistics ----

#define ORVANTA_SA_STAT(expression)                                                                                    \
    return Statistic<double>(value, foundation::kMissingValue, [&] { return m_simulator.expression; })

// Each getter down to the #undef is one Statistic call, which answers the missing value over an
// empty range. The macro contains the return and writes to a parameter that must be called value.
HRESULT CAutoVQSignalAnalysis::get_AnnualizedReturn(double& value)
{
    ORVANTA_SA_STAT(GetAnnualizedReturn());
}
HRESULT CAutoVQSignalAnalysis::get_AnnualTrades(long group, double& value)
{
    ORVANTA_SA_STAT(GetAnnualTrades(static_cast<int>(group)));
}
HRESULT CAutoVQSignalAnalysis::get_AverageWinLossRatio(long selector, bool percent, double& value)
{
    ORVANTA_SA_STAT(GetWinLossRatio(static_cast<int>(selector), percent));
}
HRESULT CAutoVQSignalAnalysis::get_CalmarRatio(double& value)
{
    ORVANTA_SA_STAT(GetCalmarRatio());
}
HRESULT CAutoVQSignalAnalysis::get_DownsideDeviation(bool percent, double& value)
{
    ORVANTA_SA_STAT(GetDownsideDeviation(percent));
}
// The per-bar change is the simulator's mean period return; the two sides use different names for
// it.
HRESULT CAutoVQSignalAnalysis::get_AverageChangePerBar(bool percent, double& value)
{
    ORVANTA_SA_STAT(GetMeanPeriodReturn(percent));
}
HRESULT CAutoVQSignalAnalysis::get_ExitEfficiency(long group, double& value)
{
    ORVANTA_SA_STAT(GetExitEfficiency(static_cast<int>(group)));
}
// The simulator takes the selector last: selector 2 with percent true and ratio false arrives
// there as true, false, 2. get_AnnualExpectancy reorders its arguments in the same way.
HRESULT CAutoVQSignalAnalysis::get_Expectancy(long selector, bool percent, bool ratio, double& value)
{
    ORVANTA_SA_STAT(GetExpectancy(percent, ratio, static_cast<int>(selector)));
}
HRESULT CAutoVQSignalAnalysis::get_AnnualExpectancy(long selector, bool percent, bool ratio, double& value)
{
    ORVANTA_SA_STAT(GetAnnualExpectancy(percent, ratio, static_cast<int>(selector)));
}
HRESULT CAutoVQSignalAnalysis::get_Fitness(double& value)
{
    ORVANTA_SA_STAT(GetFitness());
}
HRESULT CAutoVQSignalAnalysis::get_AverageBarsPerTrade(long group, double& value)
{
    ORVANTA_SA_STAT(GetAverageBarsPerTrade(static_cast<int>(group)));
}
HRESULT CAutoVQSignalAnalysis::get_DrawdownFromHigh(bool percent, double& value)
{
    ORVANTA_SA_STAT(GetDrawdownFromHigh(percent));
}
HRESULT CAutoVQSignalAnalysis::get_DrawdownFromInvestment(bool percent, double& value)
{
    ORVANTA_SA_STAT(GetDrawdownFromInvestment(percent));
}
// This drawdown is measured within single trades of a group, whereas get_DrawdownFromHigh takes no
// group.
HRESULT CAutoVQSignalAnalysis::get_MaxDrawdownFromTradeHigh(long group, bool percent, double& value)
{
    ORVANTA_SA_STAT(GetTradeDrawdownFromHigh(static_cast<int>(group), percent));
}
HRESULT CAutoVQSignalAnalysis::get_MaxDrawdownFromTradeEntry(long group, bool percent, double& value)
{
    ORVANTA_SA_STAT(GetTradeDrawdownFromEntry(static_cast<int>(group), percent));
}
HRESULT CAutoVQSignalAnalysis::get_PercentBarsInMarket(double& value)
{
    ORVANTA_SA_STAT(GetPercentBarsInMarket());
}
HRESULT CAutoVQSignalAnalysis::get_PercentWins(long selector, double& value)
{
    ORVANTA_SA_STAT(GetPercentWins(static_cast<int>(selector)));
}
HRESULT CAutoVQSignalAnalysis::get_TotalGain(long group, bool percent, double& value)
{
    ORVANTA_SA_STAT(GetTotalGain(static_cast<int>(group), percent));
}
HRESULT CAutoVQSignalAnalysis::get_ProfitFactor(long selector, double& value)
{
    ORVANTA_SA_STAT(GetProfitFactor(static_cast<int>(selector)));
}
HRESULT CAutoVQSignalAnalysis::get_AverageTradeGain(long group, bool percent, double& value)
{
    ORVANTA_SA_STAT(GetAverageTradeGain(static_cast<int>(group), percent));
}
HRESULT CAutoVQSignalAnalysis::get_LargestWin(long group, bool percent, double& value)
{
    ORVANTA_SA_STAT(GetLargestWin(static_cast<int>(group), percent));
}
HRESULT CAutoVQSignalAnalysis::get_LargestLoss(long group, bool percent, double& value)
{
    ORVANTA_SA_STAT(GetLargestLoss(static_cast<int>(group), percent));
}
HRESULT CAutoVQSignalAnalysis::get_SortinoRatio(bool percent, double& value)
{
    ORVANTA_SA_STAT(GetSortinoRatio(percent));
}
HRESULT CAutoVQSignalAnalysis::get_StandardDeviation(bool percent, double& value)
{
    ORVANTA_SA_STAT(GetReturnDeviation(percent));
}
HRESULT CAutoVQSignalAnalysis::get_StopsExecuted(long group, bool ratio, double& value)
{
    ORVANTA_SA_STAT(GetStopsExecuted(static_cast<int>(group), ratio));
}
HRESULT CAutoVQSignalAnalysis::get_UpsideDeviation(bool percent, double& value)
{
    ORVANTA_SA_STAT(GetSecondReturnDeviation(percent));
}

#undef ORVANTA_SA_STAT

// A flag has no missing value, so an empty range answers false without asking the simulator.
HRESULT CAutoVQSignalAnalysis::get_InsufficientFunds(bool& value)
{
    value = false;
    const HRESULT result = EnsureComputed();
    if (Failed(result))
        return result;
    value = !m_rangeEmpty && m_simulator.HasInsufficientFunds();
    return S_OK;
}

// These counts are handed out as double so that they can carry the missing value, which a long
// could not tell from a real count.
HRESULT CAutoVQSignalAnalysis::get_BarsInTrades(long group, double& value)
{
    return GroupCount(group, value, [](const CTradeGroupStatistics& g) { return double(g.m_barsInTrades); });
}
HRESULT CAutoVQSignalAnalysis::get_LongestTrade(long group, double& value)
{
    return GroupCount(group, value, [](const CTradeGroupStatistics& g) { return double(g.m_longestTrade); });
}
HRESULT CAutoVQSignalAnalysis::get_ShortestTrade(long group, double& value)
{
    return GroupCount(group, value, [](const CTradeGroupStatistics& g) { return double(g.m_shortestTrade); });
}
HRESULT CAutoVQSignalAnalysis::get_MaxConsecutiveLosers(long group, double& value)
{
    return GroupCount(group, value, [](const CTradeGroupStatistics& g) { return double(g.m_maxConsecutiveLosers); });
}
HRESULT CAutoVQSignalAnalysis::get_MaxConsecutiveWinners(long group, double& value)
{
    return GroupCount(group, value, [](const CTradeGroupStatistics& g) { return double(g.m_maxConsecutiveWinners); });
}

HRESULT CAutoVQSignalAnalysis::get_BarCount(long& value)
{
    return Statistic<long>(value, 0, [&] { return static_cast<long>(m_bars->size()); });
}

// Here the empty value is 0.0 and not the missing value, unlike the other double statistics.
HRESULT CAutoVQSignalAnalysis::get_LimitsNotReachedRatio(long group, double& value)
{
    return Statistic<double>(value, 0.0, [&] { return m_simulator.GetLimitsNotReachedRatio(static_cast<int>(group)); });
}

// Being a long, the count answers 0 both for an empty range and for a group out of range.
HRESULT CAutoVQSignalAnalysis::get_TradeCount(long group, long& value)
{
    return Statistic<long>(value, 0, [&] {
        return ValidGroup(group)
                   ? static_cast<long>(m_simulator.GetResults().groups[static_cast<std::size_t>(group)].m_tradeCount)
                   : 0L;
    });
}

HRESULT CAutoVQSignalAnalysis::get_SharpeRatio(bool percent, bool annualized, double& value)
{
    const HRESULT result = EnsureComputed();
    if (Failed(result))
        return result;
    if (m_rangeEmpty) {
        value = foundation::kMissingValue;
        return S_OK;
    }
    // Without a field there is no data to take a bar frequency from, so an annualized request
    // falls back to the plain ratio.
    if (!annualized || m_fieldId == 0) {
        value = m_simulator.GetSharpeRatio(percent);
        return S_OK;
    }
    database::PortfolioHold db(m_host.Databases(), "VQSA:SR");
    if (!db)
        return E_HANDLE;
    long dataId = 0;
    foundation::Guarded([&] { db->GetFieldName(m_fieldId, &dataId); });
    if (dataId == 0)
        return E_OBJECT_REQUIRED;
    // The frequency comes from the data the field belongs to. A result of 0.0, which is also the
    // fallback of the guard, ends the call with E_FAIL and leaves value unset.
    const double perYear = foundation::GuardedOr(0.0, [&] { return db->GetBarsPerYear(dataId); });
    if (perYear == 0.0)
        return E_FAIL;
    value = m_simulator.GetAnnualizedSharpeRatio(percent, perYear);
    return S_OK;
}

// Gets the comparison figure by simulating the data's Date field as if it were a signal. Nothing
// is cached, so each call costs a run of its own.
HRESULT CAutoVQSignalAnalysis::BuyAndHold(const char* tag, const std::function<double(const CTradeSimulator&)>& read,
                                          double& value)
{
    const HRESULT result = EnsureComputed();
    if (Failed(result))
        return result;
    if (m_rangeEmpty) {
        value = foundation::kMissingValue;
        return S_OK;
    }
    database::PortfolioHold db(m_host.Databases(), tag);
    if (!db)
        return E_HANDLE;
    long dataId = 0;
    foundation::Guarded([&] { db->GetFieldName(m_fieldId, &dataId); });
    // Both a missing data id and a data set without a Date field end up as 0 and give the same
    // answer, E_OBJECT_REQUIRED.
    const long dateField =
        dataId == 0 ? 0 : foundation::GuardedOr(0L, [&] { return db->FindSeriesFieldId(dataId, "Date", true); });
    if (dateField == 0)
        return E_OBJECT_REQUIRED;
    // The dates are far above any entry threshold: a long position on every bar.
    CTradeSimulator holder;
    // The holder starts from the analysis' own simulator and is then reset for the trade
    // statistics alone. Working on a copy keeps m_simulator and its lists valid for the other
    // getters; no bar or trade lists are passed.
    holder.CopyResults(m_simulator);
    holder.SetRequiredStatistics(kStatTrades);
    holder.ResetStatistics();
    foundation::Guarded([&] { engine::RunSignalAnalysis(*db.get(), dateField, holder, nullptr, nullptr, 0, true); });
    value = read(holder);
    return S_OK;
}

HRESULT CAutoVQSignalAnalysis::get_BuyHoldAnnualizedReturn(double& value)
{
    return BuyAndHold(
        "VQSA:BHAP", [](const CTradeSimulator& s) { return s.GetAnnualizedReturn(); }, value);
}

HRESULT CAutoVQSignalAnalysis::get_BuyHoldTotalGain(bool percent, double& value)
{
    // percent is captured by value, and the gain is read for the group of all trades.
    return BuyAndHold(
        "VQSA:BHP", [percent](const CTradeSimulator& s) { return s.GetTotalGain(kGroupAll, percent); }, value);
}

} // namespace automation
