// Trading-style usage of fields, series and the portfolio; reprocessing after trading changes;
// data-trading settings of series and fields.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/ChangeFlags.h"
#include "database/common/FieldTypes.h"
#include "database/common/MarketType.h"
#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabaseUpgradeSupport.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "database/portfolio/tables/UDBTradingStylesTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "database/portfolio/values/UDBDataTradingData.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "database/symboldb/TDBDatabase.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

using foundation::DateTime;

namespace {

// Stores which trading style, usage dates and trading settings apply to the portfolio, a series or
// a field, and marks the fields whose results depend on them for processing. A portfolio change is
// passed on to series through SetSeriesTradingUsage, which ends in MarkSeriesDefaultStyleUsers; a
// changed field setting ends in MarkFieldForTradingChange. Usage rows added here carry one owner
// id, either group or series, and 0 for the others. Marking comes after the row is stored, outside
// its guarded block. The signal analyzer is process-wide state, shared by all database objects.
constexpr long kDirectInput = 1; // dependency type of an input
// Child style ids that follow another style instead of naming a stored one. Being negative, they
// fall outside GetTradingStyleName and the walk over base styles, which both take only ids above
// 0.
constexpr long kChildDefault = -1;
constexpr long kChildCurrent = -2;
constexpr int kBaseChainLimit = 100; // a cycle in base styles ends
constexpr int kTradingStylesTaskKind = 2;
constexpr const char* kAnalyzingLabel = "Analyzing:";
constexpr const char* kSymbolOwnerTag = "UDB:SDTSFD";
constexpr const char* kDateFieldName = "Date";

// The function-local static is built on first use, so the pointer can be set from any static
// initializer. The atomic lets one thread replace it while another loads it.
std::atomic<CUDBDatabase::SignalAnalyzer>& analyzer()
{
    static std::atomic<CUDBDatabase::SignalAnalyzer> instance{nullptr};
    return instance;
}

// A mark over the whole series.
bool markWhole(CUDBDatabase& db, long fieldId, short code, long flags = 0)
{
    return db.MarkFieldForProcessing(fieldId, code, DateTime(0.0), DateTime(0.0), flags);
}

// Copies the current row, so the set must stand on one; callers test for the end of the set first.
CUDBDataTradingData rowSettings(CUDBDataTradingSet& set)
{
    CUDBDataTradingData data;
    data.LoadFromSet(set);
    return data;
}

// Decides both whether SetSeriesDataTrading completes a missing price movement and whether
// SetFieldDataTrading keeps a row for a field at all.
bool needsTickValues(short marketType)
{
    return marketType == kMarketForexSpot || marketType == kMarketFutures;
}

} // namespace

// Null is a valid argument: MarkSeriesDefaultStyleUsers then marks the date field for analysis
// instead of calling the function.
void CUDBDatabase::SetSignalAnalyzer(SignalAnalyzer newAnalyzer)
{
    analyzer().store(newAnalyzer);
}

// ---- reprocessing after trading changes ----

void CUDBDatabase::MarkFieldForTradingChange(long fieldId, bool onlyPostprocessing)
{
    CUDBFieldTypeInfo info;
    // The call fills info and returns the name; with an empty name info is not used and nothing is
    // marked.
    if (GetFieldNameAndTypeInfo(fieldId, info).empty())
        return;
    const std::uint32_t origin = info.originFlags;
    short code = kProcessNone;
    // The first matching origin wins. Optimal signals and signal analyses are recalculated, or
    // left alone if only postprocessing is affected; predictions and supplied weights get their
    // postprocessing code whatever the flag says. Other origins keep kProcessNone and are not
    // marked.
    if (origin & (kOriginOptimalSignal | kOriginSignalAnalysis))
        code = onlyPostprocessing ? kProcessNone : kProcessRecalculate;
    else if (origin & kOriginPrediction)
        code = kProcessPostprocessAfterAnalysis;
    else if (origin & kOriginSuppliedWeights)
        code = kProcessPostprocess;
    if (code != kProcessNone)
        markWhole(*this, fieldId, code, kRequestNewData);
}

// Recalculates the signal analyses that use fieldId as a direct input and whose style resolves to
// the child id asked for: -2 with analysisUsage, -1 without. Users with another origin or style
// are left alone.
void CUDBDatabase::MarkChildStyleFollowers(long fieldId, bool analysisUsage)
{
    if (fieldId < 1)
        return;
    CIDList users;
    GetDependentFieldIds(fieldId, users, kDirectInput, false);
    const long follows = analysisUsage ? kChildCurrent : kChildDefault;
    for (long user : users) {
        CUDBFieldTypeInfo info;
        if (GetFieldNameAndTypeInfo(user, info).empty() || !(info.originFlags & kOriginSignalAnalysis))
            continue;
        // Resolved without a target, a child style stays as it is; an instance without a row of
        // its own takes the one of the field that holds its definition.
        CUDBTradingStyleData style;
        GetFieldTradingStyle(user, CUDBTradingUsageSet::kUsageTrading, style, 0, true);
        if (style.m_tradingStyleId == follows)
            markWhole(*this, user, kProcessRecalculate);
    }
}

void CUDBDatabase::MarkSeriesDefaultStyleUsers(long dataId, bool datesChanged)
{
    if (dataId < 1)
        return;
    // The ids are gathered first and the marking is done after the scan has ended, so the writes
    // do not disturb the open set.
    std::vector<long> signals;
    long dateField = 0;
    foundation::Guarded([&] {
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kDataID, dataId);
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext()) {
            if (set.m_pendingUpdateType == kPendingDelete)
                continue;
            if (set.m_type == kFieldTypeSignal)
                signals.push_back(set.m_fieldID);
            if (set.m_name == kDateFieldName)
                dateField = set.m_fieldID;
        }
    });
    for (long field : signals) {
        // Stays false if the query fails, so the signal is then analyzed again rather than passed
        // over.
        bool own = false;
        foundation::Guarded([&] {
            CUDBTradingUsageSet set(this);
            set.SetFilterTwoIds(CUDBTradingUsageSet::kFieldId, field, CUDBTradingUsageSet::kType,
                                CUDBTradingUsageSet::kUsageAnalysis);
            set.Open(kScan);
            own = !set.IsEOF() && set.m_tradingStyleId != 0;
        });
        // A signal with a non-zero style of its own does not follow the series default, so a mere
        // style change passes it by; changed dates mark it too.
        if (!own || datesChanged)
            markWhole(*this, field, kProcessAnalyzeSignal);
    }
    if (dateField != 0) {
        // The pointer is loaded once, so the one tested is the one called even if
        // SetSignalAnalyzer runs in between.
        if (const SignalAnalyzer analyze = analyzer().load())
            analyze(*this, dateField, 0);
        else
            markWhole(*this, dateField, kProcessAnalyzeSignal);
    }
}

// ---- usage of series and the portfolio ----

void CUDBDatabase::SetSeriesTradingUsage(long dataId, CUDBTradingStyleData style, bool keepDates)
{
    if (dataId <= 0)
        return;
    // Style 0 with the same dates as the portfolio says nothing the portfolio does not say
    // already. Such a series has no row of its own: an existing one is deleted below and none is
    // added.
    bool followsPortfolio = false;
    if (style.m_tradingStyleId == 0) {
        CUDBTradingStyleData portfolio;
        GetDefaultTradingStyle(0, CUDBGroupsSet::kTopGroupId, portfolio);
        followsPortfolio = portfolio.m_usageDates.IsEqual(style.m_usageDates);
    }
    // A first value, refined once the stored row is known. With keepDates it turns true only when
    // a row has to be added; without it, the comparison with the stored dates decides.
    bool datesChanged = !keepDates;
    foundation::Guarded([&] {
        CUDBTradingUsageSet set(this);
        set.SetFilterTwoIds(CUDBTradingUsageSet::kDataId, dataId, CUDBTradingUsageSet::kType,
                            CUDBTradingUsageSet::kUsageAnalysis);
        set.Open();
        if (followsPortfolio) {
            if (!set.IsEOF()) {
                if (!keepDates)
                    datesChanged = !set.GetDateInfo().IsEqual(style.m_usageDates);
                set.Delete();
            } else {
                datesChanged = false;
            }
            // Leaves only the lambda; the marking at the end of the method still runs.
            return;
        }
        if (set.IsEOF()) {
            set.AddNew();
            set.m_dataId = static_cast<std::int32_t>(dataId);
            set.m_groupId = 0;
            set.m_fieldId = 0;
            set.m_type = CUDBTradingUsageSet::kUsageAnalysis;
            datesChanged = true;
        } else {
            // The stored dates replace the caller's in the local copy of style, so
            // StoreFromTradingStyle writes them back unchanged.
            if (keepDates)
                style.m_usageDates = set.GetDateInfo();
            else
                datesChanged = !set.GetDateInfo().IsEqual(style.m_usageDates);
            set.Edit();
        }
        set.StoreFromTradingStyle(style.m_tradingStyleId, style.m_usageFlags, &style.m_usageDates);
        set.Update();
    });
    MarkSeriesDefaultStyleUsers(dataId, datesChanged);
}

// Writes the portfolio's own row, then offers the new dates to each series. The order matters:
// SetSeriesTradingUsage reads the portfolio's default back to decide whether a series can do
// without a row, and must see the new dates. Without an earlier row, oldDates stays as
// constructed.
void CUDBDatabase::SetGroupTradingUsage(CUDBTradingStyleData style, bool applyToAll)
{
    CUDBTradingUsageDateInfo oldDates;
    foundation::Guarded([&] {
        CUDBTradingUsageSet set(this);
        set.SetFilterTwoIds(CUDBTradingUsageSet::kGroupId, CUDBGroupsSet::kTopGroupId, CUDBTradingUsageSet::kType,
                            CUDBTradingUsageSet::kUsageAnalysis);
        set.Open();
        if (set.IsEOF()) {
            set.AddNew();
            set.m_groupId = CUDBGroupsSet::kTopGroupId;
            set.m_dataId = 0;
            set.m_fieldId = 0;
            set.m_type = CUDBTradingUsageSet::kUsageAnalysis;
        } else {
            oldDates = set.GetDateInfo();
            set.Edit();
        }
        set.StoreFromTradingStyle(style.m_tradingStyleId, style.m_usageFlags, &style.m_usageDates);
        set.Update();
    });
    CIDList series;
    GetGroupSeriesIds(CUDBGroupsSet::kTopGroupId, series, true);
    auto& app = foundation::App();
    // Fixed once before the loop, so that begin, step and end stay paired, and false while another
    // progress display is active, which is then left alone.
    const bool progress = app.IsInterfaceReady() && !app.IsProgressActive();
    if (progress)
        app.BeginProgress(kAnalyzingLabel, static_cast<int>(series.size()));
    for (long dataId : series) {
        CUDBTradingStyleData own;
        GetDefaultTradingStyle(dataId, 0, own);
        // Dates that differ from the portfolio's former ones are kept unless applyToAll is set. A
        // series that inherits its style is passed on with id 0 and so can drop its row; one with
        // its own style takes the new dates and keeps that style.
        if (applyToAll || own.m_usageDates.IsEqual(oldDates)) {
            own.m_usageDates = style.m_usageDates;
            if (own.m_inherited)
                own.m_tradingStyleId = 0;
            SetSeriesTradingUsage(dataId, own, false);
        }
        if (progress)
            app.StepProgress();
    }
    if (progress)
        app.EndProgress();
}

// Adds to styleIds without clearing it, so one list can be filled over several calls, and an id
// already present is not repeated. Only signals and signal analyses contribute. With a parentTask
// of 0 no task is created and no progress is reported.
void CUDBDatabase::CollectFieldTradingStyles(const CIDList& fieldIds, CIDList& styleIds,
                                             foundation::TaskHandle parentTask)
{
    auto& app = foundation::App();
    const foundation::TaskScope task(parentTask ? app.AddTask(parentTask, kTradingStylesTaskKind, "Trading Styles",
                                                              static_cast<int>(fieldIds.size()))
                                                : 0);
    for (long field : fieldIds) {
        CUDBFieldTypeInfo info;
        GetFieldNameAndTypeInfo(field, info);
        if (info.type == kFieldTypeSignal || (info.originFlags & kOriginSignalAnalysis)) {
            CUDBTradingStyleData style;
            GetFieldTradingStyle(field, CUDBTradingUsageSet::kUsageTrading, style, field, true);
            if (style.m_tradingStyleId != 0 && !ContainsId(styleIds, style.m_tradingStyleId)) {
                styleIds.push_back(style.m_tradingStyleId);
                // Base styles go before the styles derived from them.
                long derived = style.m_tradingStyleId;
                long base = style.m_baseTradingStyleId;
                // With style 5 based on 3 and 3 based on 1, the list grows from 5 to 3, 5 and then
                // to 1, 3, 5. A base already listed stays where it is. The walk ends at a base
                // that is not above 0, at a style that cannot be loaded, or after 100 steps.
                for (int step = 0; step < kBaseChainLimit && base > 0; ++step) {
                    if (!ContainsId(styleIds, base)) {
                        const auto at = std::find(styleIds.begin(), styleIds.end(), derived);
                        styleIds.insert(at == styleIds.end() ? styleIds.begin() : at, base);
                    }
                    CUDBTradingStyleData baseStyle;
                    baseStyle.m_tradingStyleId = static_cast<std::int32_t>(base);
                    if (!LoadTradingStyle(baseStyle, 0, 0, false))
                        break;
                    derived = base;
                    base = baseStyle.m_baseTradingStyleId;
                }
            }
        }
        if (task)
            app.AdvanceTaskProgress(task, 1);
    }
}

// An id below 1, an unknown id and a failed read all give an empty name.
std::string CUDBDatabase::GetTradingStyleName(long styleId)
{
    if (styleId <= 0)
        return {};
    return foundation::GuardedOr(std::string(), [&] {
        CUDBTradingStylesSet set(this);
        set.SetFilterId(CUDBTradingStylesSet::kTradingStyleId, styleId);
        set.Open(kScan);
        return set.IsEOF() ? std::string() : set.m_name;
    });
}

// ---- data-trading settings ----

bool CUDBDatabase::SetSeriesDataTrading(long dataId, CUDBDataTradingData settings, bool noLookup,
                                        const std::optional<database::NoticeOrigin>& announce)
{
    if (dataId <= 0)
        return false;
    // Both flags are set inside the guarded block and drive the marking after it. A series without
    // a row counts as changed in both respects.
    bool marketChanged = false;
    bool settingsChanged = false;
    const bool written = foundation::Guarded([&] {
        CUDBDataTradingSet set(this);
        set.SetFilterTwoIds(CUDBDataTradingSet::kDataId, dataId, CUDBDataTradingSet::kFieldId, 0);
        set.Open();
        const bool existed = !set.IsEOF();
        const CUDBDataTradingData stored = existed ? rowSettings(set) : CUDBDataTradingData();
        marketChanged = !existed || stored.m_marketType != settings.m_marketType;
        const bool tickMissing =
            settings.m_minPriceMovement == 0.0 || foundation::IsMissing(settings.m_minPriceMovement);
        // Zero and the missing value both count as no price movement. The gap is filled from the
        // stored row if that has one, otherwise by a lookup in the symbol database; noLookup turns
        // off both.
        if (needsTickValues(settings.m_marketType) && tickMissing && !noLookup) {
            if (existed && stored.m_minPriceMovement != 0.0 && !foundation::IsMissing(stored.m_minPriceMovement)) {
                const short market = settings.m_marketType;
                // The whole stored set is taken over, not just the price movement; only the market
                // type still comes from the caller.
                settings = stored;
                settings.m_marketType = market;
            } else {
                std::string ticker;
                long source = 0;
                foundation::Guarded([&] {
                    CUDBDataSet data(this);
                    data.SetFilterId(CUDBDataSet::kDataId, dataId);
                    data.Open(kScan);
                    if (!data.IsEOF()) {
                        ticker = data.m_ticker;
                        source = data.m_dataSourceId;
                    }
                });
                database::upgrade::BorrowedSymbolDatabase symbols(kSymbolOwnerTag);
                if (CTDBDatabase* symbolDatabase = symbols.Get()) {
                    // The lookup works on a copy, so that one without a result leaves the caller's
                    // settings as they were.
                    CUDBDataTradingData looked = settings;
                    const bool found =
                        symbolDatabase->LookupTradingSettings(settings.m_marketType, ticker, source, looked);
                    double step = 0.0;
                    // For spot forex the step detected for the series replaces the looked-up
                    // movement. A non-zero step is enough to accept the copy, even when the lookup
                    // itself found nothing.
                    if (looked.m_marketType == kMarketForexSpot) {
                        DetectPriceDecimals(dataId, step, looked.m_halfPips);
                        looked.m_minPriceMovement = step;
                    }
                    if (step != 0.0 || found)
                        settings = looked;
                }
            }
        }
        // Has to be evaluated before Edit, AddNew and StoreData, while the set still holds the
        // stored values.
        settingsChanged = !existed || !rowSettings(set).MatchesForMarketType(settings);
        if (existed) {
            set.Edit();
        } else {
            set.AddNew();
            set.m_dataId = static_cast<std::int32_t>(dataId);
            set.m_fieldId = 0;
        }
        set.StoreData(settings);
        set.Update();
    });
    if (!marketChanged && !settingsChanged)
        return false;
    // A new market type puts the series back to style 0, while keepDates preserves the dates of an
    // existing usage row. SetSeriesTradingUsage marks the signals itself, so only the other branch
    // has to call the marking directly.
    if (marketChanged) {
        CUDBTradingStyleData fresh;
        fresh.m_tradingStyleId = 0;
        fresh.m_usageDates.Clear();
        SetSeriesTradingUsage(dataId, fresh, true);
    } else {
        MarkSeriesDefaultStyleUsers(dataId, false);
    }
    if (announce && written) {
        const foundation::DateTime none(0.0);
        Announce(
            {.dataId = dataId, .groupId = announce->groupId, .flags = kChangeSettings, .sender = announce->sender});
    }
    return true;
}

void CUDBDatabase::SetFieldDataTrading(long fieldId, const CUDBDataTradingData& settings, bool markChanged)
{
    if (fieldId <= 0)
        return;
    CUDBTradingStyleData own;
    GetFieldTradingStyle(fieldId, CUDBTradingUsageSet::kUsageTrading, own, 0, false);
    // A field for which this lookup yields style 0 gets no settings row, and one it may have is
    // not touched.
    if (own.m_tradingStyleId == 0)
        return;
    bool changed = false;
    foundation::Guarded([&] {
        CUDBDataTradingSet set(this);
        set.SetFilterId(CUDBDataTradingSet::kFieldId, fieldId);
        set.Open();
        // Only spot forex and futures keep a row per field; for other markets an existing row is
        // deleted, which counts as a change. A new row does too, while an existing one counts only
        // if the values that matter for its market type differ.
        if (needsTickValues(settings.m_marketType)) {
            if (set.IsEOF()) {
                set.AddNew();
                set.m_fieldId = static_cast<std::int32_t>(fieldId);
                set.m_dataId = 0;
                changed = true;
            } else {
                changed = !rowSettings(set).MatchesForMarketType(settings);
                set.Edit();
            }
            set.StoreData(settings);
            set.Update();
        } else if (!set.IsEOF()) {
            set.Delete();
            changed = true;
        }
    });
    if (changed && markChanged)
        MarkFieldForTradingChange(fieldId, false);
}

void CUDBDatabase::SetFieldsDataTrading(const CIDList& fieldIds, const CUDBDataTradingData& settings)
{
    for (long field : fieldIds)
        SetFieldDataTrading(field, settings, true);
}
