#include "database/portfolio/tables/UDBProfitOptionsTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"

using S = CUDBProfitOptionsSet;

std::string CUDBProfitOptionsSet::TradeFieldColumn(int index)
{
    return "[Trade Field ID:" + std::to_string(index) + "]";
}

CUDBProfitOptionsTable::CUDBProfitOptionsTable(CKDBDatabase* database) : CUDBTable(database, tables::kProfitOptions) {}

void CUDBProfitOptionsTable::CreateFields()
{
    Guarded([&] {
        AddLongField(S::kDataId);
        AddLongField(S::kGroupId);
        AddLongField(S::kFieldId);
        AddDateField(S::kStartDate);
        AddDateField(S::kEndDate);
        AddDoubleField(S::kInvestment);
        AddDoubleField(S::kCommission);
        AddShortField(S::kTradeType);
        AddLongField(S::kBenchmarkDataId);
        for (int i = 0; i < S::kTradeFields; ++i)
            AddLongField(S::TradeFieldColumn(i));
    });
}

void CUDBProfitOptionsTable::Upgrade(int storedVersion)
{
    if (storedVersion < 13)
        Guarded([&] { AddLongField(S::kFieldId); });
    if (storedVersion < 22)
        Guarded([&] { AddLongField(S::kBenchmarkDataId); });
}

CUDBProfitOptionsSet::CUDBProfitOptionsSet(CUDBDatabase* database)
    : CUDBRecordSet(database, tables::kProfitOptions), m_pUDBDatabase(database)
{
    for (int i = 0; i < kTradeFields; ++i)
        m_tradeFieldColumns[i] = TradeFieldColumn(i);
    SetDefaults();
}

void CUDBProfitOptionsSet::SetDefaults()
{
    m_lDataId = 0;
    m_lGroupId = 0;
    m_lFieldId = 0;
    m_dtStartDate = foundation::DateTime(0.0);
    m_dtEndDate = foundation::DateTime(0.0);
    m_dInvestment = 10000.0;
    m_dCommission = 10.0;
    m_nTradeType = kTradeBoth;
    m_lTradeFieldIds.fill(0);
    m_lBenchmarkDataId = 0;
    m_nFields = 14;
}

void CUDBProfitOptionsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kDataId, m_lDataId);
    ExchangeLong(fx, kGroupId, m_lGroupId);
    ExchangeLong(fx, kFieldId, m_lFieldId);
    ExchangeDateTime(fx, kStartDate, m_dtStartDate);
    ExchangeDateTime(fx, kEndDate, m_dtEndDate);
    ExchangeDouble(fx, kInvestment, m_dInvestment);
    ExchangeDouble(fx, kCommission, m_dCommission);
    ExchangeShort(fx, kTradeType, m_nTradeType);
    for (int i = 0; i < kTradeFields; ++i)
        ExchangeLong(fx, m_tradeFieldColumns[i], m_lTradeFieldIds[i]);
    ExchangeLong(fx, kBenchmarkDataId, m_lBenchmarkDataId);
}

CUDBProfitOptionsSet::TradingStyleSettings CUDBProfitOptionsSet::GetTradingStyleSettings()
{
    TradingStyleSettings settings;
    settings.investment = m_dInvestment;
    settings.minimumCommission = m_dCommission;
    settings.benchmarkDataId = m_lBenchmarkDataId;
    switch (m_nTradeType & kTradeDirectionMask) {
    case kTradeLong:
        settings.directionFlags = kStyleLongTrades;
        break;
    case kTradeShort:
        settings.directionFlags = kStyleShortTrades;
        break;
    case kTradeBoth:
        settings.directionFlags = kStyleLongTrades | kStyleShortTrades;
        break;
    default:
        break;
    }
    settings.usageDates.m_startDate = m_dtStartDate;
    settings.usageDates.m_endDate = m_dtEndDate;
    const short offset = (m_nTradeType & kTradeFieldOffsetFlag) ? 1 : 0;
    for (const std::int32_t fieldId : m_lTradeFieldIds) {
        if (fieldId == 0 || !m_pUDBDatabase)
            continue;
        // The field's own name, without its series or group.
        const std::string name = m_pUDBDatabase->GetFieldName(fieldId);
        if (!name.empty())
            settings.tradingPrices.push_back({0, name, offset});
    }
    return settings;
}
