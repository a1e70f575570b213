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
    : CUDBRecordSet(database, tables::kProfitOptions), m_udbDatabase(database)
{
    for (int i = 0; i < kTradeFields; ++i)
        m_tradeFieldColumns[i] = TradeFieldColumn(i);
    SetDefaults();
}

void CUDBProfitOptionsSet::SetDefaults()
{
    m_dataId = 0;
    m_groupId = 0;
    m_fieldId = 0;
    m_startDate = foundation::DateTime(0.0);
    m_endDate = foundation::DateTime(0.0);
    m_investment = 10000.0;
    m_commission = 10.0;
    m_tradeType = kTradeBoth;
    m_tradeFieldIds.fill(0);
    m_benchmarkDataId = 0;
    m_fields = 14;
}

void CUDBProfitOptionsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kDataId, m_dataId);
    ExchangeLong(fx, kGroupId, m_groupId);
    ExchangeLong(fx, kFieldId, m_fieldId);
    ExchangeDateTime(fx, kStartDate, m_startDate);
    ExchangeDateTime(fx, kEndDate, m_endDate);
    ExchangeDouble(fx, kInvestment, m_investment);
    ExchangeDouble(fx, kCommission, m_commission);
    ExchangeShort(fx, kTradeType, m_tradeType);
    for (int i = 0; i < kTradeFields; ++i)
        ExchangeLong(fx, m_tradeFieldColumns[i], m_tradeFieldIds[i]);
    ExchangeLong(fx, kBenchmarkDataId, m_benchmarkDataId);
}

CUDBProfitOptionsSet::TradingStyleSettings CUDBProfitOptionsSet::GetTradingStyleSettings()
{
    TradingStyleSettings settings;
    settings.investment = m_investment;
    settings.minimumCommission = m_commission;
    settings.benchmarkDataId = m_benchmarkDataId;
    switch (m_tradeType & kTradeDirectionMask) {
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
    settings.usageDates.m_startDate = m_startDate;
    settings.usageDates.m_endDate = m_endDate;
    const short offset = (m_tradeType & kTradeFieldOffsetFlag) ? 1 : 0;
    for (const std::int32_t fieldId : m_tradeFieldIds) {
        if (fieldId == 0 || !m_udbDatabase)
            continue;
        // The field's own name, without its series or group.
        const std::string name = m_udbDatabase->GetFieldName(fieldId);
        if (!name.empty())
            settings.tradingPrices.push_back({0, name, offset});
    }
    return settings;
}
