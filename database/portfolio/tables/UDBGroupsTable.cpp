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
    SetDefaults();
}

CUDBGroupsSet::~CUDBGroupsSet() = default;

void CUDBGroupsSet::SetDefaults()
{
    m_lParentID = 0;
    m_strName.clear();
    m_nOrder = 0;
    m_nFlags = 1;
    m_lSortFieldID = 0;
    m_nParentDisplayOrder = 0;
    m_lPeriodFlags = 0;
    m_dtEarliestFirst = DateTime(0.0);
    m_dtEarliestLast = DateTime(0.0);
    m_dtLatestFirst = DateTime(0.0);
    m_dtLatestLast = DateTime(0.0);
    m_dtLatestLastEOD = DateTime(0.0);
    m_nFields = 13;
}

void CUDBGroupsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    using T = CUDBGroupsTable;
    fx.SetSpare(0);
    ExchangeLongNoStore(fx, T::kGroupID, m_lGroupID);
    ExchangeLong(fx, T::kParentID, m_lParentID);
    ExchangeText(fx, T::kName, m_strName);
    ExchangeShort(fx, T::kOrder, m_nOrder);
    ExchangeShort(fx, T::kFlags, m_nFlags);
    ExchangeLong(fx, T::kSortFieldID, m_lSortFieldID);
    ExchangeShort(fx, T::kParentDisplayOrder, m_nParentDisplayOrder);
    ExchangeLong(fx, T::kPeriodFlags, m_lPeriodFlags);
    ExchangeDateTime(fx, T::kEarliestFirstDate, m_dtEarliestFirst);
    ExchangeDateTime(fx, T::kEarliestLastDate, m_dtEarliestLast);
    ExchangeDateTime(fx, T::kLatestFirstDate, m_dtLatestFirst);
    ExchangeDateTime(fx, T::kLatestLastDate, m_dtLatestLast);
    ExchangeDateTime(fx, T::kLatestLastDateEOD, m_dtLatestLastEOD);
}
