#pragma once

#include "database/common/DatabaseBases.h"
#include "database/portfolio/PortfolioRows.h"
#include "foundation/time/DateTime.h"

#include <cstdint>
#include <string>

class CUDBDatabase;

// The table "Groups & Portfolios": the tree of named groups in which data series are arranged,
// with each group's sort field, display position, periodicity and the date span of its members.
class CUDBGroupsTable : public CUDBTable {
public:
    static constexpr const char* kGroupID = "[Group ID]";
    static constexpr const char* kParentID = "[Parent ID]";
    static constexpr const char* kName = "[Name]";
    static constexpr const char* kOrder = "[Order]";
    static constexpr const char* kFlags = "[Flags]";
    static constexpr const char* kSortFieldID = "[Sort Field ID]";
    static constexpr const char* kParentDisplayOrder = "[Parent Display Order]";
    static constexpr const char* kPeriodFlags = "[Period Flags]";
    static constexpr const char* kEarliestFirstDate = "[Earliest First Date]";
    static constexpr const char* kEarliestLastDate = "[Earliest Last Date]";
    static constexpr const char* kLatestFirstDate = "[Latest First Date]";
    static constexpr const char* kLatestLastDate = "[Latest Last Date]";
    static constexpr const char* kLatestLastDateEOD = "[Latest Last Date EOD]";

    explicit CUDBGroupsTable(CUDBDatabase* database);

    void CreateKeyFields() override;
    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// The record set of "Groups & Portfolios".
class CUDBGroupsSet : public CUDBRecordSet {
public:
    // The top group and the bits of "[Flags]" (PortfolioRows.h).
    static constexpr std::int32_t kTopGroupId = database::GroupRow::kTopGroupId;
    static constexpr short kFlagServiceGroup = database::GroupRow::kFlagServiceGroup;
    static constexpr short kFlagActiveSolutions = database::GroupRow::kFlagActiveSolutions;
    static constexpr short kFlagSortDescending = database::GroupRow::kFlagSortDescending;
    static constexpr short kFlagExpanded = database::GroupRow::kFlagExpanded;

    explicit CUDBGroupsSet(CUDBDatabase* database);
    ~CUDBGroupsSet() override;

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    std::int32_t m_groupID = 0;
    std::int32_t m_parentID;
    std::string m_name;
    short m_order; // 1-based among its siblings
    short m_flags;
    std::int32_t m_sortFieldID;
    short m_parentDisplayOrder;
    std::int32_t m_periodFlags; // PeriodicityCode
    foundation::DateTime m_earliestFirst;
    foundation::DateTime m_earliestLast;
    foundation::DateTime m_latestFirst;
    foundation::DateTime m_latestLast;
    foundation::DateTime m_latestLastEOD;
};
