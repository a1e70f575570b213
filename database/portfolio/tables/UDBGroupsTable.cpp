/*
 * Creates and upgrades the table that holds the group tree, and exchanges its rows with the
 * members of the record set. A new table gets its columns in one pass, while an older one gains
 * them step by step according to its stored version. Both paths and the exchange share the column
 * name constants, so a new column needs a place in CreateFields, Upgrade, SetDefaults and
 * DoFieldExchange.
 */
#include "database/portfolio/tables/UDBGroupsTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"

using foundation::DateTime;

CUDBGroupsTable::CUDBGroupsTable(CUDBDatabase* database) : CUDBTable(database, tables::kGroupsAndPortfolios) {}

void CUDBGroupsTable::CreateKeyFields()
{
    Guarded([&] { CreateField(kGroupID, kColumnLong, 0, kColumnAutoIncrement); });
}

void CUDBGroupsTable::CreateFields()
{
    Guarded([&] {
        AddLongField(kParentID);
        AddField(StripColumnBrackets(kName), kColumnText, 255, kColumnVariableLength);
        AddShortField(kOrder);
        AddShortField(kFlags);
        AddLongField(kSortFieldID);
        AddShortField(kParentDisplayOrder);
        AddLongField(kPeriodFlags);
        AddDateField(kEarliestFirstDate);
        AddDateField(kEarliestLastDate);
        AddDateField(kLatestFirstDate);
        AddDateField(kLatestLastDate);
        AddDateField(kLatestLastDateEOD);
        CreateSingleColumnIndex(kGroupID, true, false);
    });
}

void CUDBGroupsTable::Upgrade(int storedVersion)
{
    // The steps are separate ifs and not a chain, so an old table passes through each one above
    // its version. A table at version 30 skips the first two, then gains two date columns, a new
    // primary index and the column of the last step.
    if (storedVersion < 2)
        Guarded([&] {
            AddShortField(kFlags);
            AddLongField(kSortFieldID);
        });
    if (storedVersion < 26)
        Guarded([&] {
            AddLongField(kPeriodFlags);
            AddDateField(kLatestFirstDate);
            AddDateField(kEarliestLastDate);
        });
    if (storedVersion < 31)
        Guarded([&] {
            AddDateField(kEarliestFirstDate);
            AddDateField(kLatestLastDate);
        });
    if (storedVersion < 35)
        RecreatePrimaryIndex(kGroupID);
    // AddField reports its own failures.
    if (storedVersion < 43)
        AddDateField(kLatestLastDateEOD);
}

CUDBGroupsSet::CUDBGroupsSet(CUDBDatabase* database) : CUDBRecordSet(database, tables::kGroupsAndPortfolios)
{
    // Members such as m_parentID and m_flags have no initializer in the class, so this call gives
    // them their first values.
    SetDefaults();
}

CUDBGroupsSet::~CUDBGroupsSet() = default;

void CUDBGroupsSet::SetDefaults()
{
    m_parentID = 0;
    m_name.clear();
    m_order = 0;
    m_flags = 1;
    m_sortFieldID = 0;
    m_parentDisplayOrder = 0;
    m_periodFlags = 0;
    m_earliestFirst = DateTime(0.0);
    m_earliestLast = DateTime(0.0);
    m_latestFirst = DateTime(0.0);
    m_latestLast = DateTime(0.0);
    m_latestLastEOD = DateTime(0.0);
    // Counts the exchanges in DoFieldExchange: the key, seven plain columns and five dates. Change
    // both together.
    m_fields = 13;
}

void CUDBGroupsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    using T = CUDBGroupsTable;
    fx.SetSpare(0);
    // The key is an auto-increment column, so its value comes from the database engine and not
    // from this member.
    ExchangeLongNoStore(fx, T::kGroupID, m_groupID);
    ExchangeLong(fx, T::kParentID, m_parentID);
    ExchangeText(fx, T::kName, m_name);
    ExchangeShort(fx, T::kOrder, m_order);
    ExchangeShort(fx, T::kFlags, m_flags);
    ExchangeLong(fx, T::kSortFieldID, m_sortFieldID);
    ExchangeShort(fx, T::kParentDisplayOrder, m_parentDisplayOrder);
    ExchangeLong(fx, T::kPeriodFlags, m_periodFlags);
    ExchangeDateTime(fx, T::kEarliestFirstDate, m_earliestFirst);
    ExchangeDateTime(fx, T::kEarliestLastDate, m_earliestLast);
    ExchangeDateTime(fx, T::kLatestFirstDate, m_latestFirst);
    ExchangeDateTime(fx, T::kLatestLastDate, m_latestLast);
    ExchangeDateTime(fx, T::kLatestLastDateEOD, m_latestLastEOD);
}
