// Upgrade steps over trading styles: the profit options of older files become trading styles, and
// the styles' own settings follow the versions that added them.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/FieldTypes.h"
#include "database/common/MarketType.h"
#include "database/common/TableNames.h"
#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "database/portfolio/UDBDatabaseUpgradeSupport.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldPerfectTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBProfitOptionsTable.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "database/portfolio/tables/UDBTradingStylesTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "database/portfolio/UDBUpgradeNotices.h"
#include "foundation/AppServices.h"
#include "foundation/numeric/MissingValue.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using foundation::DbValue;
using namespace database::upgrade;

namespace {

constexpr const char* kMigratedStyleName = "Migrated Trading Style";

// The shared style that trades like the record, added as "Migrated Trading Style" (numbered when
// the name is taken) when none does; the record's id is set to it, 0 when that fails.
void findOrAddSharedStyle(CUDBDatabase& db, CUDBTradingStyleData& style)
{
    std::vector<std::int32_t> shared;
    {
        CUDBTradingStylesSet set(&db);
        set.SetFilterId(CUDBTradingStylesSet::kParentFieldId, 0);
        set.Open(kDaoReadOnly);
        for (; !set.IsEOF(); set.MoveNext())
            shared.push_back(set.m_tradingStyleId);
    }
    for (auto id : shared) {
        CUDBTradingStyleData stored;
        stored.m_tradingStyleId = id;
        if (db.LoadTradingStyle(stored, 0, 0, false) && stored.IsSameAs(style)) {
            style.m_tradingStyleId = id;
            return;
        }
    }
    std::string name = kMigratedStyleName;
    for (int n = 2; !db.IsTradingStyleNameFree(name) && n < 10000; ++n)
        name = std::string(kMigratedStyleName) + " #" + std::to_string(n);
    style.m_tradingStyleId = 0;
    style.m_parentFieldId = 0;
    style.m_name = name;
    if (!db.SaveTradingStyle(style, false))
        style.m_tradingStyleId = 0;
}

// The field's "Trading Usage" row of the type keyed by one of field, series or group (added with
// the other keys 0 when missing), pointing at the style with its dates.
void storeUsage(CUDBDatabase& db, const char* keyColumn, long key, short type, const CUDBTradingStyleData& style)
{
    CUDBTradingUsageSet usage(&db);
    usage.SetFilterTwoIds(keyColumn, key, CUDBTradingUsageSet::kType, type);
    usage.Open();
    if (usage.EditOrAddNew()) {
        usage.m_dataId = 0;
        usage.m_groupId = 0;
        usage.m_fieldId = 0;
        if (std::string(keyColumn) == CUDBTradingUsageSet::kFieldId)
            usage.m_fieldId = static_cast<std::int32_t>(key);
        else if (std::string(keyColumn) == CUDBTradingUsageSet::kDataId)
            usage.m_dataId = static_cast<std::int32_t>(key);
        else
            usage.m_groupId = static_cast<std::int32_t>(key);
        usage.m_type = type;
    }
    usage.StoreFromTradingStyle(style.m_tradingStyleId, style.m_usageFlags, &style.m_usageDates);
    usage.Update();
    usage.Close();
}

// Edits every "Trading Styles" row with change; a file without the table has nothing to change.
template <typename Change> bool editEveryStyle(CUDBDatabase& db, Change&& change)
{
    return Guarded([&] {
        if (!db.TableExists(tables::kTradingStyles))
            return;
        CUDBTradingStylesSet set(&db);
        set.Open();
        for (; !set.IsEOF(); set.MoveNext()) {
            set.Edit();
            change(set);
            set.Update();
        }
        set.Close();
    });
}

// The market type of the first data-trading row with the filter; -1 when there is none.
short dataTradingMarketType(CUDBDatabase& db, const char* column, long id, bool seriesRow)
{
    CUDBDataTradingSet trading(&db);
    if (seriesRow)
        trading.SetFilterTwoIds(column, id, CUDBDataTradingSet::kFieldId, 0);
    else
        trading.SetFilterId(column, id);
    trading.Open(kDaoReadOnly);
    return trading.IsEOF() ? -1 : trading.m_marketType;
}

// Whether "Field Perfect" still has the investment and commission of the old layout; a table
// made in today's layout has nothing to convert.
bool hasOldOptimalColumns(CUDBDatabase& db)
{
    try {
        CDaoRecordset probe(&db);
        probe.Open(kDaoReadOnly, "SELECT [Investment], [Commission] FROM [Field Perfect] WHERE [Field ID] = 0");
        probe.Close();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// ---- open, create and upgrade ----

bool CUDBDatabase::MoveTradingInputsToStyle(long fieldId, CUDBTradingStyleData& style, int offset)
{
    return Guarded([&] {
        CUDBFieldInputsSet inputs(this);
        inputs.SetFilterId(CUDBFieldInputsTable::kPrimaryOutputFieldID, fieldId);
        inputs.SetSortOrder(CUDBFieldInputsTable::kOrder);
        inputs.Open();
        for (; !inputs.IsEOF(); inputs.MoveNext()) {
            if (inputs.m_order <= 0)
                continue;
            if (inputs.m_inputFieldID != 0) {
                const std::string name = GetQualifiedFieldName(inputs.m_inputFieldID, true, false);
                if (!name.empty())
                    style.m_tradingFields[kTradingValue].push_back(
                        {0, name, static_cast<short>(offset < 0 ? inputs.m_leadSize : offset)});
            }
            inputs.Delete();
        }
        inputs.Close();
    });
}

bool CUDBDatabase::UpgradeProfitOptionsToTradingStyles()
{
    bool ok = Guarded([&] {
        if (!TableExists(tables::kProfitOptions))
            return;
        CUDBProfitOptionsSet options(this);
        options.Open();
        UpgradeTask task("Profit Options", static_cast<int>(options.GetRecordCount()));
        for (; !options.IsEOF(); options.MoveNext(), task.Step()) {
            const auto settings = options.GetTradingStyleSettings();
            CUDBTradingStyleData style;
            style.Reset(true);
            style.m_investment = settings.investment;
            style.m_commissionMinimum = settings.minimumCommission;
            style.m_benchmarkId = settings.benchmarkDataId;
            style.m_flags = (style.m_flags & ~(kTradeLong | kTradeShort)) | settings.directionFlags;
            style.m_usageDates = settings.usageDates;
            for (const auto& price : settings.tradingPrices)
                style.m_tradingFields[kTradingValue].push_back(price);
            style.AddDefaultEntries();

            const long field = options.m_fieldId;
            if (field != 0) {
                CUDBFieldTypeInfo info;
                GetFieldNameAndTypeInfo(field, info, nullptr, nullptr, true);
                if (info.originFlags & kOriginSignalAnalysis) {
                    style.m_tradingFields[kTradingValue].clear();
                    // A failure is reported where it happens; the style then keeps the default prices.
                    (void)MoveTradingInputsToStyle(field, style, -1);
                }
            }
            findOrAddSharedStyle(*this, style);
            if (style.m_tradingStyleId == 0)
                continue; // the row stays, so that nothing of it is lost
            if (field != 0)
                storeUsage(*this, CUDBTradingUsageSet::kFieldId, field, 0, style);
            if (field != 0)
                storeUsage(*this, CUDBTradingUsageSet::kFieldId, field, 1, style);
            else if (options.m_dataId != 0)
                storeUsage(*this, CUDBTradingUsageSet::kDataId, options.m_dataId, 1, style);
            else
                storeUsage(*this, CUDBTradingUsageSet::kGroupId, options.m_groupId, 1, style);
            options.Delete();
        }
        options.Close();
    });
    ok = Guarded([&] {
             if (!TableExists(tables::kFieldPerfect) || !hasOldOptimalColumns(*this))
                 return;
             struct Optimal {
                 long field;
                 double investment;
                 double commission;
                 int offset; // the trading prices one bar later
             };
             std::vector<Optimal> rows;
             {
                 CUDBFieldOptimalSet_From_1_1 optimal(this);
                 optimal.Open(kDaoReadOnly);
                 for (; !optimal.IsEOF(); optimal.MoveNext())
                     rows.push_back({optimal.m_fieldID, optimal.m_investment, optimal.m_commission,
                                     (optimal.m_type & 0x1000) ? 1 : 0});
             }
             UpgradeTask task("Optimal Signals", static_cast<int>(rows.size()));
             for (const auto& row : rows) {
                 CUDBTradingStyleData style;
                 style.m_investment = row.investment;
                 style.m_commissionMinimum = row.commission;
                 (void)MoveTradingInputsToStyle(row.field, style, row.offset);
                 style.AddDefaultEntries();
                 findOrAddSharedStyle(*this, style);
                 if (style.m_tradingStyleId != 0) {
                     storeUsage(*this, CUDBTradingUsageSet::kFieldId, row.field, 0, style);
                     storeUsage(*this, CUDBTradingUsageSet::kFieldId, row.field, 1, style);
                 }
                 task.Step();
             }
         }) &&
         ok;
    database::ShowUpgradeNotice("Settings Converted to Trading Styles",
                                "This version of Orvanta introduces Trading Styles.\n\n"
                                "Trading Styles allow you to define the way that you trade as named settings.\n"
                                "They can be used anywhere you need to specify values such as investment\n"
                                "size and commission rate.\n\n"
                                "Your existing settings have been converted to use Trading Styles.\n\n"
                                "Additional Trading Styles can be created from the Tools menu.\n");
    return ok;
}

bool CUDBDatabase::UpgradeRenameOldDefaultStyles()
{
    return Guarded([&] {
        if (!TableExists(tables::kTradingStyles))
            return;
        CUDBTradingStylesSet set(this);
        set.SetFilterEquals(CUDBTradingStylesSet::kName, DbValue(std::string("Default Trading Style for v3.0")));
        set.Open();
        if (set.IsEOF())
            return;
        std::string name;
        if (set.m_fitnessFlags == CUDBTradingStyleData::kFitnessModeGrid)
            name = "Default Trading Style for v2.1";
        else if (set.m_fitnessFlags == 0x10001 && foundation::IsMissing(set.m_fitnessMin[0]))
            name = "Default Trading Style for v3.0 Beta";
        else if (set.m_fitnessFlags == 1 && !foundation::IsMissing(set.m_fitnessMin[3]))
            name = "Default Trading Style for v3.0 Build #1";
        if (name.empty())
            return;
        set.Edit();
        set.m_name = name;
        set.Update();
        const long id = set.m_tradingStyleId;
        set.Close();
        if (std::strtol(GetSetting("Default SigOpt Style", "0").c_str(), nullptr, 10) == id)
            SetSetting("Default SigOpt Style", "0");
    });
}

bool CUDBDatabase::UpgradeTradingStyleSizing()
{
    return editEveryStyle(*this, [](CUDBTradingStylesSet& set) {
        set.m_marketType = kMarketStockEtf;
        if (set.m_flags & kOldUnroundedQuantities) {
            set.m_lotSize = 0.0;
            set.m_flags &= ~kOldUnroundedQuantities;
        } else {
            set.m_lotSize = 1.0;
        }
        if (set.m_flags & kSizingMask) {
            set.m_positionSize = set.m_investment;
            set.m_investment = 0.0;
        } else {
            set.m_positionSize = 100.0;
        }
        set.m_maximumLeverage = 100;
        set.m_defaultStopProfit = 10.0;
        set.m_defaultStopLength = 10;
    });
}

bool CUDBDatabase::UpgradeDefaultTradingStyle()
{
    const bool renamed = Guarded([&] {
        if (!TableExists(tables::kTradingStyles))
            return;
        CUDBTradingStylesSet set(this);
        set.SetFilterEquals(CUDBTradingStylesSet::kName, DbValue(std::string("Default Trading Style")));
        set.Open();
        if (set.IsEOF())
            return;
        set.Edit();
        set.m_name = "Default Trading Style for v3.0";
        set.Update();
    });
    return UpgradeCreateDefaultTradingStyles() && renamed;
}

bool CUDBDatabase::UpgradeTradingUsage()
{
    return Guarded([&] {
        struct Usage {
            long field;
            std::int32_t style;
        };
        std::vector<Usage> checks;
        {
            CUDBTradingUsageSet usage(this);
            usage.Open();
            for (; !usage.IsEOF(); usage.MoveNext()) {
                usage.Edit();
                usage.m_flags = 0;
                usage.Update();
                if (usage.m_fieldId != 0 && usage.m_type == CUDBTradingUsageSet::kUsageAnalysis)
                    checks.push_back({usage.m_fieldId, usage.m_tradingStyleId});
            }
        }
        for (const auto& check : checks) {
            long dataId = 0;
            if (GetFieldName(check.field, &dataId, nullptr, true).empty() || dataId == 0)
                continue;
            const short seriesMarket =
                std::max<short>(0, dataTradingMarketType(*this, CUDBDataTradingSet::kDataId, dataId, true));
            CUDBTradingStyleData style;
            style.m_tradingStyleId = check.style;
            (void)LoadTradingStyle(style, 0, 0, false);
            if (style.m_marketType != seriesMarket) {
                CUDBTradingUsageSet usage(this);
                usage.SetFilterTwoIds(CUDBTradingUsageSet::kFieldId, check.field, CUDBTradingUsageSet::kType, 1);
                usage.Open();
                if (!usage.IsEOF()) {
                    usage.Edit();
                    usage.m_flags = 1;
                    usage.Update();
                }
                continue;
            }
            const long definition = GetDefinitionFieldId(check.field, true, false);
            const short own =
                definition > 0 ? dataTradingMarketType(*this, CUDBDataTradingSet::kFieldId, definition, false) : -1;
            if (own >= 0 && own != seriesMarket)
                database::upgrade::MarkFieldForProcessing(*this, check.field, kProcessAnalyzeSignal);
        }
    });
}

bool CUDBDatabase::UpgradeTradingStyleOptimization()
{
    return editEveryStyle(*this, [](CUDBTradingStylesSet& set) { set.SetDefaultOptimizationRanges(); });
}

bool CUDBDatabase::UpgradeCreateDefaultTradingStyles()
{
    return Guarded([&] { CreateDefaultTradingStyles(); });
}
