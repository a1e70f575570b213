// The parts of the trade simulator that serve the signal analysis and the trade grid: the detail
// counters, the traded-signal adjustment, the bar-by-bar readers and the saved running state.

#include "engine/functions/FunctionStateStore.h"
#include "engine/trading/TradeSimulator.h"

#include "database/common/SignalLevels.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/Period.h"

#include <cfloat>
#include <cmath>

using database::kEntrySignalLevel;
using database::kExitSignalLevel;
using database::kStrongestNonEntrySignal;
using foundation::DateTime;
using foundation::IsMissing;
using foundation::kMissingValue;

// Works only on bars where the excursion tracking has flagged a new high. It measures time in bars
// since the last position change, so its counters are relative to the current trade and not to the
// whole run.
void CTradeSimulator::updateHighProfitCounters()
{
    if (!m_excursions.newHigh)
        return;
    const int n = GetBarsSinceChange();
    // The count includes the current bar: a new high 4 bars after the change gives 5.
    m_detail.highProfitBars = n + 1;
    if (n - m_detail.barsAtLastHigh > m_detail.minTrailBars)
        m_detail.minTrailBars = n - m_detail.barsAtLastHigh + 1;
    // Must come after the gap has been measured. Set any earlier, the distance to the previous
    // high would be zero.
    m_detail.barsAtLastHigh = n;
}

// Adjusts the traded signal in place. Direction, re-entry block and entry window can only weaken
// an entry signal, while the exit time can force an exit signal. The exit rule runs last, so no
// earlier clamp can undo it.
void CTradeSimulator::applyStyleToSignal()
{
    // A reference, so each rule sees the value left by the rules before it and the final value
    // needs no writing back.
    double& s = m_step.tradedSignal;
    if (IsMissing(s))
        return;
    // A forbidden entry keeps its sign and is reduced to the strongest value that no longer counts
    // as an entry, instead of being cleared. Signals already below entry strength pass through
    // unchanged.
    if (!m_settings.style.AllowsLong() && s >= kEntrySignalLevel)
        s = kStrongestNonEntrySignal;
    else if (!m_settings.style.AllowsShort() && s <= -kEntrySignalLevel)
        s = -kStrongestNonEntrySignal;
    // The block is directional: 1 holds back long entries and -1 short ones. Any other value
    // blocks neither.
    if (m_orders.reentryBlock == 1 && s >= kEntrySignalLevel)
        s = kStrongestNonEntrySignal;
    else if (m_orders.reentryBlock == -1 && s <= -kEntrySignalLevel)
        s = -kStrongestNonEntrySignal;
    // The rules below compare times of day, so they apply to intraday data only.
    if (!isIntraday())
        return;
    // The entry would be made in the next bar.
    const double next =
        (m_bar.m_date + foundation::PeriodLength(m_settings.dataPeriod) / foundation::kMinutesPerDay).TimePart();
    if (entryWindowClosed(next)) {
        if (s >= kEntrySignalLevel)
            s = kStrongestNonEntrySignal;
        else if (s <= -kEntrySignalLevel)
            s = -kStrongestNonEntrySignal;
    }
    // The exit time matters only while a position is open; a flat simulator has nothing to close.
    if (m_position.direction != 0 && CUDBTradingStyleData::IsTimeSet(m_settings.style.m_exitTime)) {
        // Both times are fractions of a day, rounded to whole seconds so that floating-point noise
        // cannot decide the comparison. For example 15:30 is 0.645833..., which becomes 55800. The
        // modulo turns a fraction that rounds up to 86400 back into 0.
        const long t = std::lround(next * 86400.0) % 86400;
        const long exitAt = std::lround(m_settings.style.m_exitTime.TimePart() * 86400.0) % 86400;
        if (t >= exitAt) {
            // The signal is moved to the exit level only if it is weaker than that. A long
            // position with a signal already below the negative exit level keeps it, so a stronger
            // opposite signal survives.
            if (m_position.direction > 0 && s > -kExitSignalLevel)
                s = -kExitSignalLevel;
            else if (m_position.direction < 0 && s < kExitSignalLevel)
                s = kExitSignalLevel;
        }
    }
}

// Tests the pending signal, not the traded one. A position in the opposite direction still
// qualifies, so a reversal counts as an entry; a position already in the signal's direction does
// not.
bool CTradeSimulator::IsEntrySignalActionable() const
{
    const double s = m_orders.pendingSignal;
    if (IsMissing(s))
        return false;
    return (s >= kEntrySignalLevel && m_position.direction != 1 && m_settings.style.AllowsLong()) ||
           (s <= -kEntrySignalLevel && m_position.direction != -1 && m_settings.style.AllowsShort());
}

double CTradeSimulator::GetStopLengthLimit() const
{
    return m_settings.style.HasStopLength() ? static_cast<double>(m_stops.lengthCounter) : kMissingValue;
}

// With a length counter of 10 and 3 bars since the position change, the result is 7. Without a
// length stop it is the missing value, which callers must tell apart from a real count.
double CTradeSimulator::GetStopLengthBarsLeft() const
{
    return m_settings.style.HasStopLength() ? static_cast<double>(m_stops.lengthCounter - GetBarsSinceChange())
                                            : kMissingValue;
}

double CTradeSimulator::GetStopLossLevel() const
{
    if (!m_settings.style.HasStopLoss())
        return kMissingValue;
    // With an entry pending, the level is worked out for the position about to be opened, from the
    // order price. In a reversal this therefore replaces the stop of the position still held.
    if (IsEntrySignalActionable()) {
        // One comparison settles the side, because an actionable signal is at entry strength in
        // one direction or the other.
        const bool isLong = m_orders.pendingSignal >= kEntrySignalLevel;
        return m_settings.style.GetStopLossPrice(toClosingSide(m_orders.orderPrice, isLong), isLong);
    }
    return m_stops.lossLevel;
}

double CTradeSimulator::GetStopProfitLevel() const
{
    if (!m_settings.style.HasProfitStop())
        return kMissingValue;
    // Same choice as for the loss stop, except that the order price is passed on directly, without
    // the move to the closing side.
    if (IsEntrySignalActionable())
        return m_settings.style.GetStopProfitPrice(m_orders.orderPrice, m_orders.pendingSignal >= kEntrySignalLevel);
    return m_stops.profitLevel;
}

// ---- saved state ----
//
// The sequence: the version, the ten groups, the account and order state, the stop state, the
// open trade, its excursions and detail counters, the drawdowns and return sums, the run's dates
// and base, then the pending stop exit's type and the new-high mark, and DBL_MAX. The last two
// values before the terminator are optional when reading, so a state written without them is still
// taken (an exit deferred by a stop then counts as a signal exit).

namespace {

// Chains values into consecutive store slots. The first failure is remembered and later writes are
// skipped, so a long chain needs only one check at its end.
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
    // Held by reference, so the caller's index advances with each write and can be shared with
    // code that writes to the store directly.
    std::int32_t& m_index;
    bool m_overwrite;
    bool m_ok = true;
};

// Counterpart of the writer. It keeps no index, since the store itself supplies the next value on
// each read.
class StateReader {
public:
    explicit StateReader(engine::FunctionStateStore& store) : m_store(store) {}
    double next()
    {
        // After a failed read the store is not touched again, and the remaining fields receive the
        // missing value. Targets are therefore meaningful only if ok() still holds afterwards.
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
    // Serves the integer fields; for double and DateTime the non-template overloads are preferred.
    // The cast drops any fraction.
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

// The order of values is the format: nothing stored names a field. Any field added, removed or
// moved here needs the same change in RestoreState.
bool CTradeSimulator::SaveState(engine::FunctionStateStore& store, std::int32_t fieldId, std::int32_t& index,
                                bool overwrite) const
{
    StateWriter w(store, fieldId, index, overwrite);
    w << kStateVersion;
    // Checked at once because the groups write to the store themselves and would not notice the
    // writer's remembered failure.
    if (!w.ok())
        return false;
    for (const CTradeGroupStatistics& group : m_results.groups)
        if (!group.Save(store, fieldId, index, overwrite))
            return false;
    // Integers are stored as doubles, which hold every 32-bit value exactly.
    w << m_position.account << m_position.lastEquityBasis << double(m_position.direction)
      << double(m_orders.reentryBlock) << m_position.lastBarDate << m_position.lastTradingValue << m_position.units
      << double(m_bar.m_barNumber) << m_orders.orderPrice << m_orders.exitOrderPrice << m_orders.limitBasisPrice
      << double(m_stops.lengthCounter);
    w << m_stops.lengthReference << m_stops.lossReference << m_stops.lossLevel << m_stops.profitReference
      << m_stops.profitLevel << m_orders.pendingSignal;
    w << double(m_position.lastChangeBar) << m_trade.entryCommission << m_trade.entryDate;
    w << m_trade.equityAtEntry << m_trade.entryPrice << m_trade.entryLimitPrice << m_trade.initialMarginLeft
      << m_trade.initialMarginRequirement << m_trade.startValue << m_trade.entrySignal << m_trade.initialStopLevel
      << m_trade.limitHeadroom << m_trade.limitHeadroomFraction << m_trade.minMarginLeft << m_excursions.maxEquityGain
      << m_excursions.minEquityGain << m_excursions.maxEquityDrop << m_excursions.maxValueGain;
    w << double(m_detail.barsAtLastHigh) << m_excursions.minValueGain << m_excursions.maxValueDrop
      << m_excursions.maxValueDropFraction << m_excursions.bestSignal << m_excursions.worstSignal << m_detail.trailBest;
    w << double(m_detail.stopLengthHeadroom) << double(m_detail.highProfitBars) << double(m_detail.minTrailBars);
    w << m_detail.stopLossHeadroom << m_detail.stopLossHeadroomFraction << m_detail.adverseUnits
      << m_detail.adverseFraction << m_detail.trailUnits << m_detail.trailFraction << m_detail.trailUnitsAtHigh
      << m_detail.trailFractionAtHigh << m_detail.stopProfitHeadroom << m_detail.stopProfitHeadroomFraction
      << m_detail.favourableUnits << m_detail.favourableFraction;
    w << m_results.peakGain << m_results.drawdownFromInvestment << m_results.drawdownFromHigh
      << m_results.drawdownFromHighFraction << m_results.returns.sum << m_results.returns.squareSum
      << m_results.returns.percentSum << m_results.returns.percentSquareSum;
    w << m_results.firstDate << m_results.lastDate << m_results.baseAmount;
    w << double(m_orders.pendingExitType) << double(m_excursions.newHigh);
    // Closes the sequence and lets the reader tell the shorter form from the full one.
    w << DBL_MAX;
    return w.ok();
}

// Succeeds completely or changes nothing in this simulator. Values already taken from the store
// are not put back on failure.
bool CTradeSimulator::RestoreState(engine::FunctionStateStore& store)
{
    StateReader r(store);
    if (r.next() != kStateVersion || !r.ok())
        return false;
    // Read into a copy so that a refused state leaves this simulator as it was.
    CTradeSimulator restored(*this);
    // The groups read from the same store between two reads of the reader, so they must come at
    // exactly this point.
    for (CTradeGroupStatistics& group : restored.m_results.groups)
        if (!group.Restore(store))
            return false;
    CTradeSimulator& s = restored;
    r >> s.m_position.account >> s.m_position.lastEquityBasis >> s.m_position.direction >> s.m_orders.reentryBlock >>
        s.m_position.lastBarDate >> s.m_position.lastTradingValue >> s.m_position.units >> s.m_bar.m_barNumber >>
        s.m_orders.orderPrice >> s.m_orders.exitOrderPrice >> s.m_orders.limitBasisPrice >> s.m_stops.lengthCounter;
    r >> s.m_stops.lengthReference >> s.m_stops.lossReference >> s.m_stops.lossLevel >> s.m_stops.profitReference >>
        s.m_stops.profitLevel >> s.m_orders.pendingSignal;
    r >> s.m_position.lastChangeBar >> s.m_trade.entryCommission >> s.m_trade.entryDate;
    r >> s.m_trade.equityAtEntry >> s.m_trade.entryPrice >> s.m_trade.entryLimitPrice >> s.m_trade.initialMarginLeft >>
        s.m_trade.initialMarginRequirement >> s.m_trade.startValue >> s.m_trade.entrySignal >>
        s.m_trade.initialStopLevel >> s.m_trade.limitHeadroom >> s.m_trade.limitHeadroomFraction >>
        s.m_trade.minMarginLeft >> s.m_excursions.maxEquityGain >> s.m_excursions.minEquityGain >>
        s.m_excursions.maxEquityDrop >> s.m_excursions.maxValueGain;
    r >> s.m_detail.barsAtLastHigh >> s.m_excursions.minValueGain >> s.m_excursions.maxValueDrop >>
        s.m_excursions.maxValueDropFraction >> s.m_excursions.bestSignal >> s.m_excursions.worstSignal >>
        s.m_detail.trailBest;
    r >> s.m_detail.stopLengthHeadroom >> s.m_detail.highProfitBars >> s.m_detail.minTrailBars;
    r >> s.m_detail.stopLossHeadroom >> s.m_detail.stopLossHeadroomFraction >> s.m_detail.adverseUnits >>
        s.m_detail.adverseFraction >> s.m_detail.trailUnits >> s.m_detail.trailFraction >>
        s.m_detail.trailUnitsAtHigh >> s.m_detail.trailFractionAtHigh >> s.m_detail.stopProfitHeadroom >>
        s.m_detail.stopProfitHeadroomFraction >> s.m_detail.favourableUnits >> s.m_detail.favourableFraction;
    r >> s.m_results.peakGain >> s.m_results.drawdownFromInvestment >> s.m_results.drawdownFromHigh >>
        s.m_results.drawdownFromHighFraction >> s.m_results.returns.sum >> s.m_results.returns.squareSum >>
        s.m_results.returns.percentSum >> s.m_results.returns.percentSquareSum;
    r >> s.m_results.firstDate >> s.m_results.lastDate >> s.m_results.baseAmount;
    double tail = r.next();
    // Defaults for the shorter form. Without them the copy would keep the values this simulator
    // had before the restore.
    s.m_orders.pendingExitType = 0;
    s.m_excursions.newHigh = 0;
    // If the value just read is already the terminator, the state is the shorter form. Otherwise
    // it is the exit type: a tail of 2, 1, DBL_MAX gives type 2, a new high, and then the
    // terminator.
    if (r.ok() && tail != DBL_MAX) {
        s.m_orders.pendingExitType = static_cast<std::int32_t>(tail);
        s.m_excursions.newHigh = r.next() != 0.0 ? 1 : 0;
        tail = r.next();
    }
    // Also catches a sequence that has slipped out of step, since the terminator would then not be
    // found here.
    if (!r.ok() || tail != DBL_MAX)
        return false;
    // Direction and exit type are range-checked before the copy is accepted, as a complete
    // sequence may still hold values outside their ranges.
    if (s.m_position.direction < -1 || s.m_position.direction > 1 || s.m_orders.pendingExitType < 0 ||
        s.m_orders.pendingExitType > kExitOpenAtEnd)
        return false;
    // The copy took over this simulator's list pointer, which is not part of the saved state.
    // After a successful restore no trade list is attached.
    s.m_step.tradeList = nullptr;
    *this = restored;
    return true;
}
