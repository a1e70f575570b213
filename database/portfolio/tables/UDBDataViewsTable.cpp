#include "database/portfolio/tables/UDBDataViewsTable.h"

#include "database/common/TableNames.h"

using S = CUDBDataViewsSet;

CUDBDataViewsTable::CUDBDataViewsTable(CKDBDatabase* database) : CUDBTable(database, tables::kDataViews) {}

void CUDBDataViewsTable::CreateKeyFields()
{
    Guarded([&] { CreateField(S::kDataViewId, kColumnLong, 0, kColumnAutoIncrement); });
}

void CUDBDataViewsTable::CreateFields()
{
    Guarded([&] {
        AddLongField(S::kDataId);
        AddField(S::kName, kColumnText, 255, kColumnVariableLength);
        AddShortField(S::kSource);
        AddDateField(S::kStartDate);
        AddDateField(S::kEndDate);
        AddLongField(S::kDataLoadSize);
        AddShortField(S::kDataLoadUnits);
        AddLongField(S::kChartDisplaySize);
        AddShortField(S::kChartDisplayUnits);
        AddShortField(S::kSheetSortInfo);
        AddShortField(S::kSheetLeftColumn);
        AddShortField(S::kRestoreOrder);
        AddLongField(S::kRestoreState);
        AddLongField(S::kRestorePositionLeft);
        AddLongField(S::kRestorePositionTop);
        AddLongField(S::kRestorePositionRight);
        AddLongField(S::kRestorePositionBottom);
        AddLongField(S::kRestoreMinimizedX);
        AddLongField(S::kRestoreMinimizedY);
        CreateSingleColumnIndex(S::kDataViewId, true, false);
    });
}

void CUDBDataViewsTable::Upgrade(int storedVersion)
{
    // Each operation reports and swallows its own failures, so a failed step does not stop the next.
    if (storedVersion < 35)
        RecreatePrimaryIndex(S::kDataViewId);
    if (storedVersion < 44) {
        AddShortField(S::kDataLoadSize);
        AddShortField(S::kDataLoadUnits);
        AddShortField(S::kChartDisplaySize);
        AddShortField(S::kChartDisplayUnits);
    }
    if (storedVersion < 57) {
        ChangeFieldType(S::kDataLoadSize);
        ChangeFieldType(S::kChartDisplaySize);
    }
}

CUDBDataViewsSet::CUDBDataViewsSet(CKDBDatabase* database) : CUDBRecordSet(database, tables::kDataViews)
{
    SetDefaults();
}

void CUDBDataViewsSet::SetDefaults()
{
    m_lDataId = 0;
    m_strName.clear();
    m_nSource = 0;
    m_dtStartDate = foundation::DateTime(0.0);
    m_dtEndDate = foundation::DateTime(0.0);
    m_lDataLoadSize = 0;
    m_nDataLoadUnits = 0;
    m_lChartDisplaySize = 0;
    m_nChartDisplayUnits = 0;
    m_nSheetSortInfo = 0;
    m_nSheetLeftColumn = 0;
    m_nRestoreOrder = 0;
    m_lRestoreState = 0;
    m_lRestorePositionLeft = 0;
    m_lRestorePositionTop = 0;
    m_lRestorePositionRight = 0;
    m_lRestorePositionBottom = 0;
    m_lRestoreMinimizedX = 0;
    m_lRestoreMinimizedY = 0;
    m_nFields = 20;
}

void CUDBDataViewsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLongNoStore(fx, kDataViewId, m_lDataViewId);
    ExchangeLong(fx, kDataId, m_lDataId);
    ExchangeText(fx, kName, m_strName);
    ExchangeShort(fx, kSource, m_nSource);
    ExchangeDateTime(fx, kStartDate, m_dtStartDate);
    ExchangeDateTime(fx, kEndDate, m_dtEndDate);
    ExchangeLong(fx, kDataLoadSize, m_lDataLoadSize);
    ExchangeShort(fx, kDataLoadUnits, m_nDataLoadUnits);
    ExchangeLong(fx, kChartDisplaySize, m_lChartDisplaySize);
    ExchangeShort(fx, kChartDisplayUnits, m_nChartDisplayUnits);
    ExchangeShort(fx, kSheetSortInfo, m_nSheetSortInfo);
    ExchangeShort(fx, kSheetLeftColumn, m_nSheetLeftColumn);
    ExchangeShort(fx, kRestoreOrder, m_nRestoreOrder);
    ExchangeLong(fx, kRestoreState, m_lRestoreState);
    ExchangeLong(fx, kRestorePositionLeft, m_lRestorePositionLeft);
    ExchangeLong(fx, kRestorePositionTop, m_lRestorePositionTop);
    ExchangeLong(fx, kRestorePositionRight, m_lRestorePositionRight);
    ExchangeLong(fx, kRestorePositionBottom, m_lRestorePositionBottom);
    ExchangeLong(fx, kRestoreMinimizedX, m_lRestoreMinimizedX);
    ExchangeLong(fx, kRestoreMinimizedY, m_lRestoreMinimizedY);
}

void CUDBDataViewsSet::ClearRestoreInfo()
{
    m_nRestoreOrder = 0;
    m_lRestoreState = 0;
    m_lRestorePositionLeft = 0;
    m_lRestorePositionTop = 0;
    m_lRestorePositionRight = 0;
    m_lRestorePositionBottom = 0;
    m_lRestoreMinimizedX = 0;
    m_lRestoreMinimizedY = 0;
}
