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
    m_dataId = 0;
    m_name.clear();
    m_source = 0;
    m_startDate = foundation::DateTime(0.0);
    m_endDate = foundation::DateTime(0.0);
    m_dataLoadSize = 0;
    m_dataLoadUnits = 0;
    m_chartDisplaySize = 0;
    m_chartDisplayUnits = 0;
    m_sheetSortInfo = 0;
    m_sheetLeftColumn = 0;
    m_restoreOrder = 0;
    m_restoreState = 0;
    m_restorePositionLeft = 0;
    m_restorePositionTop = 0;
    m_restorePositionRight = 0;
    m_restorePositionBottom = 0;
    m_restoreMinimizedX = 0;
    m_restoreMinimizedY = 0;
    m_fields = 20;
}

void CUDBDataViewsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLongNoStore(fx, kDataViewId, m_dataViewId);
    ExchangeLong(fx, kDataId, m_dataId);
    ExchangeText(fx, kName, m_name);
    ExchangeShort(fx, kSource, m_source);
    ExchangeDateTime(fx, kStartDate, m_startDate);
    ExchangeDateTime(fx, kEndDate, m_endDate);
    ExchangeLong(fx, kDataLoadSize, m_dataLoadSize);
    ExchangeShort(fx, kDataLoadUnits, m_dataLoadUnits);
    ExchangeLong(fx, kChartDisplaySize, m_chartDisplaySize);
    ExchangeShort(fx, kChartDisplayUnits, m_chartDisplayUnits);
    ExchangeShort(fx, kSheetSortInfo, m_sheetSortInfo);
    ExchangeShort(fx, kSheetLeftColumn, m_sheetLeftColumn);
    ExchangeShort(fx, kRestoreOrder, m_restoreOrder);
    ExchangeLong(fx, kRestoreState, m_restoreState);
    ExchangeLong(fx, kRestorePositionLeft, m_restorePositionLeft);
    ExchangeLong(fx, kRestorePositionTop, m_restorePositionTop);
    ExchangeLong(fx, kRestorePositionRight, m_restorePositionRight);
    ExchangeLong(fx, kRestorePositionBottom, m_restorePositionBottom);
    ExchangeLong(fx, kRestoreMinimizedX, m_restoreMinimizedX);
    ExchangeLong(fx, kRestoreMinimizedY, m_restoreMinimizedY);
}

void CUDBDataViewsSet::ClearRestoreInfo()
{
    m_restoreOrder = 0;
    m_restoreState = 0;
    m_restorePositionLeft = 0;
    m_restorePositionTop = 0;
    m_restorePositionRight = 0;
    m_restorePositionBottom = 0;
    m_restoreMinimizedX = 0;
    m_restoreMinimizedY = 0;
}
