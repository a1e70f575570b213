#include "engine/trading/TradeRecord.h"

#include "database/portfolio/tables/UDBTradingStyleData.h"
#include "engine/functions/FunctionStateStore.h"

#include <cmath>

using foundation::IsMissing;
using foundation::kMissingValue;

namespace {

double difference(double a, double b)
{
    return IsMissing(a) || IsMissing(b) ? kMissingValue : a - b;
}

double ratio(double numerator, double denominator)
{
    if (IsMissing(numerator) || IsMissing(denominator) || denominator == 0.0)
        return kMissingValue;
    return numerator / denominator;
}

double negateIf(bool negate, double value)
{
    return negate && !IsMissing(value) ? -value : value;
}

} // namespace

void CEquityByTradeData::ComputeProfit(const CUDBTradingStyleData& style)
{
    m_dProfit = negateIf(m_nDirection < 0, difference(m_dEndValue, m_dStartValue));
    if (style.m_nMarketType == kMarketForexSpot && !(style.m_dataTrading.m_lFlags & kDataTradingQuoteCurrencyAccount) &&
        !IsMissing(m_dProfit) && !IsMissing(m_dExitPrice) && m_dExitPrice > 0.0)
        m_dProfit /= m_dExitPrice;
}

double CEquityByTradeData::GetPriceChange() const
{
    return difference(m_dExitPrice, m_dEntryPrice);
}

double CEquityByTradeData::GetPriceChangePercent() const
{
    return ratio(GetPriceChange(), m_dEntryPrice);
}

double CEquityByTradeData::GetValueChange() const
{
    return difference(m_dEndValue, m_dStartValue);
}

double CEquityByTradeData::GetValueChangePercent() const
{
    return IsMissing(m_dStartValue) ? kMissingValue : ratio(GetValueChange(), std::fabs(m_dStartValue));
}

double CEquityByTradeData::GetPercentGain() const
{
    return negateIf(m_nDirection < 0, GetValueChangePercent());
}

double CEquityByTradeData::GetEquityChange() const
{
    return difference(m_dEquityAfter, m_dEquityBefore);
}

double CEquityByTradeData::GetEquityChangePercent() const
{
    if (IsMissing(m_dEquityBefore) || !(m_dEquityBefore > 0.0))
        return kMissingValue;
    return ratio(GetEquityChange(), m_dEquityBefore);
}

double CEquityByTradeData::GetTotalCommission() const
{
    if (IsMissing(m_dEntryCommission) || IsMissing(m_dExitCommission))
        return kMissingValue;
    return m_dEntryCommission + m_dExitCommission;
}

double CEquityByTradeData::GetMaxGainPercent() const
{
    return IsMissing(m_dStartValue) ? kMissingValue : ratio(m_dMaxValueGain, std::fabs(m_dStartValue));
}

double CEquityByTradeData::GetMaxLossPercent() const
{
    return IsMissing(m_dStartValue) ? kMissingValue : ratio(m_dMinValueGain, std::fabs(m_dStartValue));
}

double CEquityByTradeData::GetEndDrop() const
{
    return difference(negateIf(m_nDirection < 0, GetValueChange()), m_dMaxValueGain);
}

double CEquityByTradeData::GetEndDropPercent() const
{
    if (IsMissing(m_dStartValue) || IsMissing(m_dMaxValueGain))
        return kMissingValue;
    const double peak = m_nDirection < 0 ? m_dStartValue - m_dMaxValueGain : m_dStartValue + m_dMaxValueGain;
    return ratio(GetEndDrop(), std::fabs(peak));
}

bool CEquityByTradeData::MatchesTradeFilter(int flags) const
{
    if (IsMissing(m_dUnits) || m_dUnits == 0.0)
        return false;
    const bool direction = (m_nDirection > 0 && (flags & 0x100)) || (m_nDirection < 0 && (flags & 0x200));
    const bool winner = m_dEquityAfter > m_dEquityBefore;
    const bool outcome = (winner && (flags & 0x400)) || (!winner && (flags & 0x800));
    return direction && outcome;
}

bool CEquityByTradeData::Save(engine::FunctionStateStore& store, std::int32_t fieldId, std::int32_t& index,
                              bool overwrite) const
{
    const double values[] = {double(m_nBars),      m_dEntrySignal,   m_dEquityBefore,  m_dEquityAfter,  m_dExitSignal,
                             double(m_nDirection), m_dMaxEquityGain, m_dMinEquityGain, m_dMaxValueGain, m_dMinValueGain,
                             m_dBestSignal,        m_dWorstSignal,   m_dUnits};
    for (double value : values)
        if (!store.WriteValue(fieldId, index++, value, overwrite))
            return false;
    return true;
}

bool CEquityByTradeData::Restore(engine::FunctionStateStore& store)
{
    Reset();
    double values[13];
    for (double& value : values) {
        bool ok = true;
        value = store.ReadValue(ok);
        if (!ok)
            return false;
    }
    m_nBars = static_cast<std::int32_t>(values[0]);
    m_dEntrySignal = values[1];
    m_dEquityBefore = values[2];
    m_dEquityAfter = values[3];
    m_dExitSignal = values[4];
    m_nDirection = static_cast<std::int32_t>(values[5]);
    m_dMaxEquityGain = values[6];
    m_dMinEquityGain = values[7];
    m_dMaxValueGain = values[8];
    m_dMinValueGain = values[9];
    m_dBestSignal = values[10];
    m_dWorstSignal = values[11];
    m_dUnits = values[12];
    return true;
}

bool CEquityByTradeDataPtrList::Save(engine::FunctionStateStore& store, std::int32_t fieldId, std::int32_t& index,
                                     bool overwrite) const
{
    if (!store.WriteValue(fieldId, index++, static_cast<double>(size()), overwrite))
        return false;
    for (const CEquityByTradeData& trade : *this)
        if (!trade.Save(store, fieldId, index, overwrite))
            return false;
    return true;
}

bool CEquityByTradeDataPtrList::Restore(engine::FunctionStateStore& store)
{
    clear();
    bool ok = true;
    const double count = store.ReadValue(ok);
    if (!ok || !(count >= 0.0) || count > 1e9)
        return false;
    const auto n = static_cast<long long>(count);
    for (long long i = 0; i < n; ++i) {
        CEquityByTradeData trade;
        if (!trade.Restore(store))
            return false;
        push_back(trade);
    }
    return true;
}
