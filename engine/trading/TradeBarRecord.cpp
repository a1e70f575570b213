/*
 * Derives equity change, available margin and the tradable signal from one bar's stored fields,
 * changing none; a missing input to the equity figures gives a missing result.
 */
#include "engine/trading/TradeBarRecord.h"

#include "database/common/SignalLevels.h"

using database::kCloseSignal;
using database::kEntrySignalLevel;
using foundation::IsMissing;
using foundation::kMissingValue;

double CEquityByBarData::GetEquityChange() const
{
    if (IsMissing(m_endEquity) || IsMissing(m_startEquity))
        return kMissingValue;
    return m_endEquity - m_startEquity;
}

double CEquityByBarData::GetEquityChangePercent() const
{
    const double change = GetEquityChange();
    // The result is a fraction: equity from 100 to 105 gives 0.05. Zero starting equity counts as
    // missing, avoiding a division by zero.
    if (IsMissing(change) || m_startEquity == 0.0)
        return kMissingValue;
    return change / m_startEquity;
}

double CEquityByBarData::GetMarginAvailable() const
{
    if (IsMissing(m_endEquity) || IsMissing(m_marginRequirement))
        return kMissingValue;
    return m_endEquity - m_marginRequirement;
}

double CEquityByBarData::GetEffectiveSignal(int tradeTypes) const
{
    // Both bits or neither leave the signal unchanged.
    const int directions = tradeTypes & 0x3;
    if (directions == 1 && !IsMissing(m_signal) && m_signal <= -kEntrySignalLevel)
        return -kCloseSignal;
    if (directions == 2 && !IsMissing(m_signal) && m_signal >= kEntrySignalLevel)
        return kCloseSignal;
    return m_signal;
}
