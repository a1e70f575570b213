#include "engine/trading/TradeBarRecord.h"

#include "database/common/SignalLevels.h"

using database::kCloseSignal;
using database::kEntrySignalLevel;
using foundation::IsMissing;
using foundation::kMissingValue;

double CEquityByBarData::GetEquityChange() const
{
    if (IsMissing(m_dEndEquity) || IsMissing(m_dStartEquity))
        return kMissingValue;
    return m_dEndEquity - m_dStartEquity;
}

double CEquityByBarData::GetEquityChangePercent() const
{
    const double change = GetEquityChange();
    if (IsMissing(change) || m_dStartEquity == 0.0)
        return kMissingValue;
    return change / m_dStartEquity;
}

double CEquityByBarData::GetMarginAvailable() const
{
    if (IsMissing(m_dEndEquity) || IsMissing(m_dMarginRequirement))
        return kMissingValue;
    return m_dEndEquity - m_dMarginRequirement;
}

double CEquityByBarData::GetEffectiveSignal(int tradeTypes) const
{
    const int directions = tradeTypes & 0x3;
    if (directions == 1 && !IsMissing(m_dSignal) && m_dSignal <= -kEntrySignalLevel)
        return -kCloseSignal;
    if (directions == 2 && !IsMissing(m_dSignal) && m_dSignal >= kEntrySignalLevel)
        return kCloseSignal;
    return m_dSignal;
}
