// The parts of the trade simulator that serve the signal analysis and the trade grid: the detail
// counters, the traded-signal adjustment, the bar-by-bar readers and the saved running state.

#include "engine/functions/FunctionStateStore.h"
#include "engine/trading/TradeSimulator.h"

#include "foundation/numeric/MissingValue.h"

#include <cfloat>
#include <cmath>

using foundation::DateTime;
using foundation::IsMissing;
using foundation::kMissingValue;

void CTradeSimulator::updateHighProfitCounters()
{
    if (!m_bNewHighFlag)
        return;
    const int n = GetBarsSinceChange();
    m_nHighProfitBars = n + 1;
    if (n - m_nBarsAtLastHigh > m_nMinTrailBars)
        m_nMinTrailBars = n - m_nBarsAtLastHigh + 1;
    m_nBarsAtLastHigh = n;
}

void CTradeSimulator::applyStyleToSignal()
{
    double& s = m_dTradedSignal;
    if (IsMissing(s))
        return;
    if (!m_style.AllowsLong() && s >= 0.5)
        s = 0.499;
    else if (!m_style.AllowsShort() && s <= -0.5)
        s = -0.499;
    if (m_nReentryBlock == 1 && s >= 0.5)
        s = 0.499;
    else if (m_nReentryBlock == -1 && s <= -0.5)
        s = -0.499;
    if (!isIntraday())
        return;
    // The entry would be made in the next bar.
    const double next = (m_bar.m_date + (m_nDataPeriod & 0xFFFF) / 1440.0).TimePart();
    if (entryWindowClosed(next)) {
        if (s >= 0.5)
            s = 0.499;
        else if (s <= -0.5)
            s = -0.499;
    }
    if (m_nPosition != 0 && CUDBTradingStyleData::IsTimeSet(m_style.m_exitTime)) {
        const long t = std::lround(next * 86400.0) % 86400;
        const long exitAt = std::lround(m_style.m_exitTime.TimePart() * 86400.0) % 86400;
        if (t >= exitAt) {
            if (m_nPosition > 0 && s > -0.2)
                s = -0.2;
            else if (m_nPosition < 0 && s < 0.2)
                s = 0.2;
        }
    }
}

bool CTradeSimulator::IsEntrySignalActionable() const
{
    const double s = m_dPendingSignal;
    if (IsMissing(s))
        return false;
    return (s >= 0.5 && m_nPosition != 1 && m_style.AllowsLong()) ||
           (s <= -0.5 && m_nPosition != -1 && m_style.AllowsShort());
}

double CTradeSimulator::GetStopLengthLimit() const
{
    return m_style.HasStopLength() ? static_cast<double>(m_nStopLengthCounter) : kMissingValue;
}

double CTradeSimulator::GetStopLengthBarsLeft() const
{
    return m_style.HasStopLength() ? static_cast<double>(m_nStopLengthCounter - GetBarsSinceChange()) : kMissingValue;
}

double CTradeSimulator::GetStopLossLevel() const
{
    if (!m_style.HasStopLoss())
        return kMissingValue;
    if (IsEntrySignalActionable()) {
        const bool isLong = m_dPendingSignal >= 0.5;
        return m_style.GetStopLossPrice(toClosingSide(m_dOrderPrice, isLong), isLong);
    }
    return m_dStopLossLevel;
}

double CTradeSimulator::GetStopProfitLevel() const
{
    if (!m_style.HasProfitStop())
        return kMissingValue;
    if (IsEntrySignalActionable())
        return m_style.GetStopProfitPrice(m_dOrderPrice, m_dPendingSignal >= 0.5);
    return m_dStopProfitLevel;
}

// ---- saved state ----
//
// The sequence: the version, the ten groups, the account and order state, the stop state, the
// open trade, its excursions and detail counters, the drawdowns and return sums, the run's dates
// and base, then the pending stop exit's type and the new-high mark, and DBL_MAX. The last two
// values before the terminator are optional when reading, so a state written without them is still
// taken (an exit deferred by a stop then counts as a signal exit).

namespace {

class StateWriter {
public:
    StateWriter(engine::FunctionStateStore& store, std::int32_t fieldId, std::int32_t& index, bool overwrite)
        : m_store(store), m_fieldId(fieldId), m_index(index), m_overwrite(overwrite)
    {
    }
    StateWriter& operator<<(double value)
    {
        if (m_ok)
            m_ok = m_store.WriteValue(m_fieldId, m_index++, value, m_overwrite);
        return *this;
    }
    StateWriter& operator<<(const DateTime& date) { return *this << date.Value(); }
    bool ok() const { return m_ok; }

private:
    engine::FunctionStateStore& m_store;
    std::int32_t m_fieldId;
    std::int32_t& m_index;
    bool m_overwrite;
    bool m_ok = true;
};

class StateReader {
public:
    explicit StateReader(engine::FunctionStateStore& store) : m_store(store) {}
    double next()
    {
        if (!m_ok)
            return kMissingValue;
        bool ok = true;
        const double value = m_store.ReadValue(ok);
        if (!ok)
            m_ok = false;
        return value;
    }
    StateReader& operator>>(double& value)
    {
        value = next();
        return *this;
    }
    template <typename Int> StateReader& operator>>(Int& value)
    {
        value = static_cast<Int>(next());
        return *this;
    }
    StateReader& operator>>(DateTime& date)
    {
        date = DateTime(next());
        return *this;
    }
    bool ok() const { return m_ok; }

private:
    engine::FunctionStateStore& m_store;
    bool m_ok = true;
};

} // namespace

bool CTradeSimulator::SaveState(engine::FunctionStateStore& store, std::int32_t fieldId, std::int32_t& index,
                                bool overwrite) const
{
    StateWriter w(store, fieldId, index, overwrite);
    w << kStateVersion;
    if (!w.ok())
        return false;
    for (const CTradeGroupStatistics& group : m_groups)
        if (!group.Save(store, fieldId, index, overwrite))
            return false;
    w << m_dAccount << m_dLastEquityBasis << double(m_nPosition) << double(m_nReentryBlock) << m_lastBarDate
      << m_dLastTradingValue << m_dUnits << double(m_bar.m_nBarNumber) << m_dOrderPrice << m_dExitOrderPrice
      << m_dLimitBasisPrice << double(m_nStopLengthCounter);
    w << m_dStopLengthReference << m_dStopLossReference << m_dStopLossLevel << m_dStopProfitReference
      << m_dStopProfitLevel << m_dPendingSignal;
    w << double(m_nLastChangeBar) << m_dEntryCommission << m_entryDate;
    w << m_dEquityAtEntry << m_dEntryPrice << m_dEntryLimitPrice << m_dInitialMarginLeft << m_dInitialMarginRequirement
      << m_dStartValue << m_dEntrySignal << m_dInitialStopLevel << m_dLimitHeadroom << m_dLimitHeadroomFraction
      << m_dMinMarginLeft << m_dMaxEquityGain << m_dMinEquityGain << m_dMaxEquityDrop << m_dMaxValueGain;
    w << double(m_nBarsAtLastHigh) << m_dMinValueGain << m_dMaxValueDrop << m_dMaxValueDropFraction << m_dBestSignal
      << m_dWorstSignal << m_dTrailBest;
    w << double(m_nStopLengthHeadroom) << double(m_nHighProfitBars) << double(m_nMinTrailBars);
    w << m_dStopLossHeadroom << m_dStopLossHeadroomFraction << m_dAdverseUnits << m_dAdverseFraction << m_dTrailUnits
      << m_dTrailFraction << m_dTrailUnitsAtHigh << m_dTrailFractionAtHigh << m_dStopProfitHeadroom
      << m_dStopProfitHeadroomFraction << m_dFavourableUnits << m_dFavourableFraction;
    w << m_dPeakGain << m_dDrawdownFromInvestment << m_dDrawdownFromHigh << m_dDrawdownFromHighFraction << m_dReturnSum
      << m_dReturnSquareSum << m_dPercentReturnSum << m_dPercentReturnSquareSum;
    w << m_firstDate << m_lastDate << m_dBaseAmount;
    w << double(m_nPendingExitType) << double(m_bNewHighFlag);
    w << DBL_MAX;
    return w.ok();
}

bool CTradeSimulator::RestoreState(engine::FunctionStateStore& store)
{
    StateReader r(store);
    if (r.next() != kStateVersion || !r.ok())
        return false;
    // Read into a copy so that a refused state leaves this simulator as it was.
    CTradeSimulator restored(*this);
    for (CTradeGroupStatistics& group : restored.m_groups)
        if (!group.Restore(store))
            return false;
    CTradeSimulator& s = restored;
    r >> s.m_dAccount >> s.m_dLastEquityBasis >> s.m_nPosition >> s.m_nReentryBlock >> s.m_lastBarDate >>
        s.m_dLastTradingValue >> s.m_dUnits >> s.m_bar.m_nBarNumber >> s.m_dOrderPrice >> s.m_dExitOrderPrice >>
        s.m_dLimitBasisPrice >> s.m_nStopLengthCounter;
    r >> s.m_dStopLengthReference >> s.m_dStopLossReference >> s.m_dStopLossLevel >> s.m_dStopProfitReference >>
        s.m_dStopProfitLevel >> s.m_dPendingSignal;
    r >> s.m_nLastChangeBar >> s.m_dEntryCommission >> s.m_entryDate;
    r >> s.m_dEquityAtEntry >> s.m_dEntryPrice >> s.m_dEntryLimitPrice >> s.m_dInitialMarginLeft >>
        s.m_dInitialMarginRequirement >> s.m_dStartValue >> s.m_dEntrySignal >> s.m_dInitialStopLevel >>
        s.m_dLimitHeadroom >> s.m_dLimitHeadroomFraction >> s.m_dMinMarginLeft >> s.m_dMaxEquityGain >>
        s.m_dMinEquityGain >> s.m_dMaxEquityDrop >> s.m_dMaxValueGain;
    r >> s.m_nBarsAtLastHigh >> s.m_dMinValueGain >> s.m_dMaxValueDrop >> s.m_dMaxValueDropFraction >>
        s.m_dBestSignal >> s.m_dWorstSignal >> s.m_dTrailBest;
    r >> s.m_nStopLengthHeadroom >> s.m_nHighProfitBars >> s.m_nMinTrailBars;
    r >> s.m_dStopLossHeadroom >> s.m_dStopLossHeadroomFraction >> s.m_dAdverseUnits >> s.m_dAdverseFraction >>
        s.m_dTrailUnits >> s.m_dTrailFraction >> s.m_dTrailUnitsAtHigh >> s.m_dTrailFractionAtHigh >>
        s.m_dStopProfitHeadroom >> s.m_dStopProfitHeadroomFraction >> s.m_dFavourableUnits >> s.m_dFavourableFraction;
    r >> s.m_dPeakGain >> s.m_dDrawdownFromInvestment >> s.m_dDrawdownFromHigh >> s.m_dDrawdownFromHighFraction >>
        s.m_dReturnSum >> s.m_dReturnSquareSum >> s.m_dPercentReturnSum >> s.m_dPercentReturnSquareSum;
    r >> s.m_firstDate >> s.m_lastDate >> s.m_dBaseAmount;
    double tail = r.next();
    s.m_nPendingExitType = 0;
    s.m_bNewHighFlag = 0;
    if (r.ok() && tail != DBL_MAX) {
        s.m_nPendingExitType = static_cast<std::int32_t>(tail);
        s.m_bNewHighFlag = r.next() != 0.0 ? 1 : 0;
        tail = r.next();
    }
    if (!r.ok() || tail != DBL_MAX)
        return false;
    if (s.m_nPosition < -1 || s.m_nPosition > 1 || s.m_nPendingExitType < 0 || s.m_nPendingExitType > kExitOpenAtEnd)
        return false;
    s.m_pTradeList = nullptr;
    *this = restored;
    return true;
}
