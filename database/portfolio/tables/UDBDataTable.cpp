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
    m_strName.clear();
    m_strTicker.clear();
    m_lPeriodFlags = foundation::kPeriodDaily;
    m_dtStartDate = foundation::DateTime(0.0);
    m_dtEndDate = foundation::DateTime(0.0);
    m_lFlags = 0;
    m_strLastFilePath.clear();
    m_dtLastFileTime = foundation::DateTime(0.0);
    m_nLastFileType = 0;
    m_lSignalPrimary = 0;
    m_lSignalSecondary = 0;
    m_lSignalService = 0;
    m_lDataSourceId = 0;
    m_lExchangeId = 0;
    m_lBaseConversionDataId = 0;
    m_nType = 4;
    m_nFields = 17;
}

void CUDBDataSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLongNoStore(fx, kDataId, m_lDataId);
    ExchangeText(fx, kName, m_strName);
    ExchangeText(fx, kTicker, m_strTicker);
    ExchangeLong(fx, kPeriodFlags, m_lPeriodFlags);
    ExchangeDateTime(fx, kStartDate, m_dtStartDate);
    ExchangeDateTime(fx, kEndDate, m_dtEndDate);
    ExchangeLong(fx, kFlags, m_lFlags);
    ExchangeText(fx, kLastFilePath, m_strLastFilePath);
    ExchangeDateTime(fx, kLastFileTime, m_dtLastFileTime);
    ExchangeShort(fx, kLastFileType, m_nLastFileType);
    ExchangeLong(fx, kSignalPrimary, m_lSignalPrimary);
    ExchangeLong(fx, kSignalSecondary, m_lSignalSecondary);
    ExchangeLong(fx, kSignalService, m_lSignalService);
    ExchangeLong(fx, kDataSourceId, m_lDataSourceId);
    ExchangeLong(fx, kExchangeId, m_lExchangeId);
    ExchangeLong(fx, kBaseConversionDataId, m_lBaseConversionDataId);
    ExchangeShort(fx, kType, m_nType);
}
