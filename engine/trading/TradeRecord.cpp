/*
 * Derives a trade's figures from its stored prices, values and equities, and moves trades to and
 * from a state store. The getters build on one another through difference, ratio and negateIf, so
 * a missing input comes out as a missing result instead of a false number. Saving and restoring a
 * trade depend on one fixed order of 13 values; the list versions put a count in front and then
 * handle the trades one by one.
 */
#include "engine/trading/TradeRecord.h"

#include "database/portfolio/values/UDBTradingStyleData.h"
#include "engine/functions/FunctionStateStore.h"

#include <cmath>

using foundation::IsMissing;
using foundation::kMissingValue;

namespace {

double difference(double a, double b)
{
    return IsMissing(a) || IsMissing(b) ? kMissingValue : a - b;
}

// A zero denominator counts as missing too, so a zero price or start value gives no infinity.
// Results are fractions, not percentages: 2 over 10 gives 0.2.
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
    // A short gains when the value falls: from 1000 to 900 the change is -100 and the profit 100.
    m_profit = negateIf(m_direction < 0, difference(m_endValue, m_startValue));
    // Without an exit price above zero the profit stays unconverted. Otherwise a profit of 100 at
    // an exit price of 1.25 becomes 80.
    if (style.m_marketType == kMarketForexSpot && !(style.m_dataTrading.m_flags & kDataTradingQuoteCurrencyAccount) &&
        !IsMissing(m_profit) && !IsMissing(m_exitPrice) && m_exitPrice > 0.0)
        m_profit /= m_exitPrice;
}

double CEquityByTradeData::GetPriceChange() const
{
    return difference(m_exitPrice, m_entryPrice);
}

double CEquityByTradeData::GetPriceChangePercent() const
{
    return ratio(GetPriceChange(), m_entryPrice);
}

double CEquityByTradeData::GetValueChange() const
{
    return difference(m_endValue, m_startValue);
}

double CEquityByTradeData::GetValueChangePercent() const
{
    // The absolute start value keeps the sign of the change when the start value is negative.
    // Missing is tested first because fabs could alter the marker before ratio checks for it.
    return IsMissing(m_startValue) ? kMissingValue : ratio(GetValueChange(), std::fabs(m_startValue));
}

double CEquityByTradeData::GetPercentGain() const
{
    return negateIf(m_direction < 0, GetValueChangePercent());
}

double CEquityByTradeData::GetEquityChange() const
{
    return difference(m_equityAfter, m_equityBefore);
}

double CEquityByTradeData::GetEquityChangePercent() const
{
    if (IsMissing(m_equityBefore) || !(m_equityBefore > 0.0))
        return kMissingValue;
    return ratio(GetEquityChange(), m_equityBefore);
}

double CEquityByTradeData::GetTotalCommission() const
{
    if (IsMissing(m_entryCommission) || IsMissing(m_exitCommission))
        return kMissingValue;
    return m_entryCommission + m_exitCommission;
}

double CEquityByTradeData::GetMaxGainPercent() const
{
    return IsMissing(m_startValue) ? kMissingValue : ratio(m_maxValueGain, std::fabs(m_startValue));
}

double CEquityByTradeData::GetMaxLossPercent() const
{
    return IsMissing(m_startValue) ? kMissingValue : ratio(m_minValueGain, std::fabs(m_startValue));
}

double CEquityByTradeData::GetEndDrop() const
{
    // The final gain less the best gain: a short that goes from 1000 to 950 after a best gain of
    // 80 gives 50 - 80 = -30.
    return difference(negateIf(m_direction < 0, GetValueChange()), m_maxValueGain);
}

double CEquityByTradeData::GetEndDropPercent() const
{
    if (IsMissing(m_startValue) || IsMissing(m_maxValueGain))
        return kMissingValue;
    // The value at the best moment, which for a short lies below the start: 1000 - 80 = 920, so an
    // end drop of -30 gives about -0.033.
    const double peak = m_direction < 0 ? m_startValue - m_maxValueGain : m_startValue + m_maxValueGain;
    return ratio(GetEndDrop(), std::fabs(peak));
}

bool CEquityByTradeData::MatchesTradeFilter(int flags) const
{
    if (IsMissing(m_units) || m_units == 0.0)
        return false;
    // One bit of each pair is needed: 0x100 without 0x400 or 0x800 matches nothing. A trade that
    // leaves the equity unchanged is not a winner.
    const bool direction = (m_direction > 0 && (flags & 0x100)) || (m_direction < 0 && (flags & 0x200));
    const bool winner = m_equityAfter > m_equityBefore;
    const bool outcome = (winner && (flags & 0x400)) || (!winner && (flags & 0x800));
    return direction && outcome;
}

bool CEquityByTradeData::Save(engine::FunctionStateStore& store, std::int32_t fieldId, std::int32_t& index,
                              bool overwrite) const
{
    // This order is the stored format. Restore assigns by position, so a change here needs the
    // same change there.
    const double values[] = {double(m_bars),      m_entrySignal,   m_equityBefore,  m_equityAfter,  m_exitSignal,
                             double(m_direction), m_maxEquityGain, m_minEquityGain, m_maxValueGain, m_minValueGain,
                             m_bestSignal,        m_worstSignal,   m_units};
    for (double value : values)
        if (!store.WriteValue(fieldId, index++, value, overwrite))
            return false;
    return true;
}

bool CEquityByTradeData::Restore(engine::FunctionStateStore& store)
{
    // Members are assigned after the last read, so a failed restore leaves a reset record. Fields
    // outside the 13, such as prices and start value, keep their defaults after a success as well.
    Reset();
    double values[13];
    for (double& value : values) {
        bool ok = true;
        value = store.ReadValue(ok);
        if (!ok)
            return false;
    }
    m_bars = static_cast<std::int32_t>(values[0]);
    m_entrySignal = values[1];
    m_equityBefore = values[2];
    m_equityAfter = values[3];
    m_exitSignal = values[4];
    m_direction = static_cast<std::int32_t>(values[5]);
    m_maxEquityGain = values[6];
    m_minEquityGain = values[7];
    m_maxValueGain = values[8];
    m_minValueGain = values[9];
    m_bestSignal = values[10];
    m_worstSignal = values[11];
    m_units = values[12];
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
    // The negated comparison also rejects NaN, and the upper bound keeps a damaged count from
    // driving the loop below.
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
