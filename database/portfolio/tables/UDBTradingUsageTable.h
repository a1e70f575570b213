#pragma once

#include "database/common/DatabaseBases.h"
#include "database/portfolio/FieldSettingsRows.h"
#include "database/portfolio/values/UDBTradingUsageDateInfo.h"

#include "foundation/time/DateTime.h"

#include <cstdint>

// "Trading Usage": which trading style a data series, a group or a field uses for each usage
// type, and over which dates.
class CUDBTradingUsageTable : public CUDBTable {
public:
    explicit CUDBTradingUsageTable(CKDBDatabase* database);

    void CreateFields() override;
    // Each step reports its own failure and marks the table failed; the later steps still run.
    void Upgrade(int storedVersion) override;
};

// The rows of "Trading Usage".
class CUDBTradingUsageSet : public CUDBRecordSet {
public:
    static constexpr const char* kDataId = "[Data ID]";
    static constexpr const char* kGroupId = "[Group ID]";
    static constexpr const char* kFieldId = "[Field ID]";
    static constexpr const char* kTradingStyleId = "[Trading Style ID]";
    static constexpr const char* kStartDate = "[Start Date]";
    static constexpr const char* kEndDate = "[End Date]";
    static constexpr const char* kType = "[Type]";
    static constexpr const char* kStartOffset = "[Start Offset]";
    static constexpr const char* kStartOffsetUnits = "[Start Offset Units]";
    static constexpr const char* kFlags = "[Flags]";

    // Values of "[Type]": the style a field trades with and the one its analyses use; a style set
    // for both at once is asked for with kUsageBoth.
    static constexpr short kUsageTrading = database::TradingUsage::kTrading;
    static constexpr short kUsageAnalysis = database::TradingUsage::kAnalysis;
    static constexpr short kUsageBoth = database::TradingUsage::kBoth;

    explicit CUDBTradingUsageSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    void CopyValues(const CUDBTradingUsageSet& other);
    CUDBTradingUsageDateInfo GetDateInfo() const;
    void StoreDateInfo(const CUDBTradingUsageDateInfo& dates);
    // The style's id and usage flags; with dates also its usage dates, offset and units. These are
    // the members of the trading-style record that the row takes.
    void StoreFromTradingStyle(std::int32_t tradingStyleId, std::int32_t usageFlags,
                               const CUDBTradingUsageDateInfo* dates);

    std::int32_t m_dataId;
    std::int32_t m_groupId;
    std::int32_t m_fieldId;
    std::int32_t m_tradingStyleId;
    foundation::DateTime m_startDate;
    foundation::DateTime m_endDate;
    short m_type;
    short m_startOffset;
    short m_startOffsetUnits;
    std::int32_t m_flags;
};
