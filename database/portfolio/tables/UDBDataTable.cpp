#include "database/portfolio/tables/UDBDataTable.h"

#include "database/common/TableNames.h"
#include "foundation/time/PeriodArithmetic.h"

using S = CUDBDataSet;

CUDBDataTable::CUDBDataTable(CKDBDatabase* database) : CUDBTable(database, tables::kData) {}

void CUDBDataTable::CreateKeyFields()
{
    Guarded([&] { CreateField(S::kDataId, kColumnLong, 0, kColumnAutoIncrement); });
}

void CUDBDataTable::CreateFields()
{
    Guarded([&] {
        AddField(S::kName, kColumnText, 255, kColumnVariableLength);
        AddField(S::kTicker, kColumnText, 255, kColumnVariableLength);
        AddLongField(S::kPeriodFlags);
        AddDateField(S::kStartDate);
        AddDateField(S::kEndDate);
        AddShortField(S::kType);
        AddLongField(S::kFlags);
        AddField(S::kLastFilePath, kColumnText, 255, kColumnVariableLength | kColumnAllowZeroLength);
        AddDateField(S::kLastFileTime);
        AddShortField(S::kLastFileType);
        AddLongField(S::kSignalPrimary);
        AddLongField(S::kSignalSecondary);
        AddLongField(S::kSignalService);
        AddLongField(S::kDataSourceId);
        AddLongField(S::kExchangeId);
        AddLongField(S::kBaseConversionDataId);
        CreateSingleColumnIndex(S::kDataId, true, false);
    });
}

void CUDBDataTable::Upgrade(int storedVersion)
{
    if (storedVersion < 14)
        Guarded([&] { AddShortField(S::kType); });
    if (storedVersion < 18)
        Guarded([&] {
            AddField(S::kLastFilePath, kColumnText, 255, kColumnVariableLength);
            AddDateField(S::kLastFileTime);
            AddShortField(S::kLastFileType);
        });
    if (storedVersion < 26)
        Guarded([&] {
            AddLongField(S::kPeriodFlags);
            AddDateField(S::kStartDate);
            AddDateField(S::kEndDate);
        });
    if (storedVersion < 32)
        Guarded([&] { AddLongField(S::kFlags); });
    if (storedVersion < 33)
        Guarded([&] {
            AddLongField(S::kSignalPrimary);
            AddLongField(S::kSignalSecondary);
            AddLongField(S::kSignalService);
        });
    if (storedVersion < 35)
        RecreatePrimaryIndex(S::kDataId);
    if (storedVersion < 38)
        Guarded([&] { SetFieldAllowZeroLength(S::kLastFilePath, true); });
    if (storedVersion < 42)
        Guarded([&] {
            AddLongField(S::kDataSourceId);
            AddLongField(S::kExchangeId);
        });
    if (storedVersion < 69)
        Guarded([&] { AddLongField(S::kBaseConversionDataId); });
}

CUDBDataSet::CUDBDataSet(CKDBDatabase* database) : CUDBRecordSet(database, tables::kData)
{
    SetDefaults();
}

void CUDBDataSet::SetDefaults()
{
    m_name.clear();
    m_ticker.clear();
    m_periodFlags = foundation::kPeriodDaily;
    m_startDate = foundation::DateTime(0.0);
    m_endDate = foundation::DateTime(0.0);
    m_flags = 0;
    m_lastFilePath.clear();
    m_lastFileTime = foundation::DateTime(0.0);
    m_lastFileType = 0;
    m_signalPrimary = 0;
    m_signalSecondary = 0;
    m_signalService = 0;
    m_dataSourceId = 0;
    m_exchangeId = 0;
    m_baseConversionDataId = 0;
    m_type = 4;
    m_fields = 17;
}

void CUDBDataSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLongNoStore(fx, kDataId, m_dataId);
    ExchangeText(fx, kName, m_name);
    ExchangeText(fx, kTicker, m_ticker);
    ExchangeLong(fx, kPeriodFlags, m_periodFlags);
    ExchangeDateTime(fx, kStartDate, m_startDate);
    ExchangeDateTime(fx, kEndDate, m_endDate);
    ExchangeLong(fx, kFlags, m_flags);
    ExchangeText(fx, kLastFilePath, m_lastFilePath);
    ExchangeDateTime(fx, kLastFileTime, m_lastFileTime);
    ExchangeShort(fx, kLastFileType, m_lastFileType);
    ExchangeLong(fx, kSignalPrimary, m_signalPrimary);
    ExchangeLong(fx, kSignalSecondary, m_signalSecondary);
    ExchangeLong(fx, kSignalService, m_signalService);
    ExchangeLong(fx, kDataSourceId, m_dataSourceId);
    ExchangeLong(fx, kExchangeId, m_exchangeId);
    ExchangeLong(fx, kBaseConversionDataId, m_baseConversionDataId);
    ExchangeShort(fx, kType, m_type);
}
