/*
 * Simulates trading bar by bar: a step acts on the signal and order prices left by the step
 * before, checks the stops and the margin of an open position, and then turns its own bar's signal
 * into the orders for the next step. Entries go through enterPosition and exits through
 * exitPosition, which moves money between the account and the position, writes the trade record
 * and feeds the group statistics. Some stops do not close at once but leave a pending exit signal
 * that the next step carries out. Run resets the state, drives the steps over a list, gathers the
 * return sums, and finally closes what is still open and averages the groups. The order inside a
 * step matters, because levels and prices set late in one step must not affect that same bar.
 */
#include "engine/trading/TradeSimulator.h"

#include "database/common/SignalLevels.h"
#include "foundation/numeric/MissingValue.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using database::kCloseSignal;
using database::kEntrySignalLevel;
using database::kExitSignalLevel;
using database::kStrongestNonEntrySignal;
using foundation::DateTime;
using foundation::IsMissing;
using foundation::kMissingValue;

namespace {

bool isSet(double value)
{
    return !IsMissing(value);
}

// The first set value replaces a missing accumulator, and later missing values are ignored, so a
// figure stays missing until something was really measured.
void foldMax(double& accumulator, double value)
{
    if (isSet(value) && (IsMissing(accumulator) || value > accumulator))
        accumulator = value;
}

void foldMin(double& accumulator, double value)
{
    if (isSet(value) && (IsMissing(accumulator) || value < accumulator))
        accumulator = value;
}

// Time of day in whole seconds, so that bar times and style times compare without rounding noise.
long secondsOfDay(const DateTime& date)
{
    // The modulo wraps a time that rounds up to midnight: 86399.6 seconds rounds to 86400 and
    // becomes 0, not a time later than the whole day.
    return std::lround(date.TimePart() * 86400.0) % 86400;
}

long long dayOf(const DateTime& date)
{
    // Floor rather than a plain cast, so dates before day zero also round down: -0.5 belongs to
    // day -1, not to day 0.
    return static_cast<long long>(std::floor(date.linear()));
}

} // namespace

CTradeSimulator::CTradeSimulator()
{
    ResetStatistics();
}

void CTradeSimulator::ResetStatistics()
{
    // Everything but the settings and the bar; each group starts as its defaults say.
    m_position = Position();
    // Set after the position is cleared, since that would wipe the account. The investment is read
    // at this moment; Run resets again at its start and so picks up settings changed since.
    m_position.account = m_settings.style.m_investment;
    m_orders = Orders();
    m_stops = Stops();
    m_trade = OpenTrade();
    m_trade.equityAtEntry = m_position.account;
    m_excursions = Excursions();
    m_detail = DetailCounters();
    m_results = Results();
    m_step = CurrentStep();
}

// ---- helpers ----

inline bool CTradeSimulator::usablePrice(double price) const
{
    // Futures may trade at zero or below, so for them a price need only be present; other markets
    // need one above zero.
    return isSet(price) && (price > 0.0 || isFutures());
}

double CTradeSimulator::toClosingSide(double price, bool isLong) const
{
    // A new FOREX position can be closed only on the other side of the spread. enterPosition uses
    // this price for margin, equity and the loss stop, so the spread already counts at entry.
    return isForex() ? m_settings.style.AdjustForSpread(price, !isLong, isLong) : price;
}

double CTradeSimulator::pointValue() const
{
    // Money per price unit of a futures contract; one when the tick figures are not known.
    const double tick = m_settings.style.m_dataTrading.m_minPriceMovement;
    const double tickValue = m_settings.style.m_dataTrading.m_minPriceEquivalent;
    if (IsMissing(tick) || IsMissing(tickValue) || tick == 0.0 || tickValue == 0.0)
        return 1.0;
    // A tick of 0.25 worth 12.50 gives 50 per full point.
    return tickValue / tick;
}

// What the open position adds to the account to make the equity. It mirrors what enterPosition
// took out of the account, so the two must change together.
inline double CTradeSimulator::openValueAt(double price) const
{
    if (isForex()) {
        double gain = price - m_trade.entryPrice;
        // Without the quote currency flag the gain is turned into the base currency at the current
        // price: a gain of 0.10 at 1.10 on 1100 units is 100.
        if (!(m_settings.style.m_dataTrading.m_flags & kDataTradingQuoteCurrencyAccount) && price != 0.0)
            gain /= price;
        return gain * m_position.units;
    }
    if (isFutures())
        return (price - m_trade.entryPrice) * pointValue() * m_position.units;
    // A long adds its full value. For a short, units are negative and the entry took the entry
    // value out of the account: 10 units sold at 50 cost 500, and at 40 the formula gives (40 -
    // 100) * -10 = 600, a gain of 100.
    return m_position.direction < 0 ? (price - 2.0 * m_trade.entryPrice) * m_position.units : price * m_position.units;
}

// Picks the price for valuing the position: the one given, else the last equity basis seen. A
// FOREX short is bought back above that, so the spread is added unless the caller says that the
// price already contains it; passing true wrongly leaves the spread out, passing false wrongly
// counts it twice.
inline double CTradeSimulator::valuationPrice(double price, bool priceIsAdjusted) const
{
    if (IsMissing(price))
        price = m_position.lastEquityBasis;
    if (IsMissing(price))
        return m_trade.entryPrice; // no basis seen yet: the position stands at its entry price
    if (isForex() && m_position.direction < 0 && !priceIsAdjusted)
        price = raiseBySpread(price);
    return price;
}

inline double CTradeSimulator::equityAtBasis() const
{
    if (m_position.direction == 0)
        return m_position.account;
    return m_position.account + openValueAt(valuationPrice(kMissingValue, false));
}

double CTradeSimulator::GetEquity(double price, bool netOfExitCommission, bool priceIsAdjusted) const
{
    if (m_position.direction == 0)
        return m_position.account;
    const double p = valuationPrice(price, priceIsAdjusted);
    double equity = m_position.account + openValueAt(p);
    if (netOfExitCommission) {
        // A missing commission is treated as none, so the equity itself stays usable.
        const double commission = m_settings.style.GetCommission(m_position.units, p);
        if (isSet(commission))
            equity -= commission;
    }
    return equity;
}

// The gross market value without regard to side, unlike openValueAt, which for FOREX and futures
// gives just the gain. Two contracts at 100 with a point value of 50 are worth 10,000.
double CTradeSimulator::GetPositionValue(double price, bool priceIsAdjusted) const
{
    if (m_position.direction == 0)
        return 0.0;
    double p = valuationPrice(price, priceIsAdjusted);
    if (isFutures())
        p *= pointValue();
    return p * std::fabs(m_position.units);
}

double CTradeSimulator::GetMarginRequirement(double price) const
{
    if (m_position.direction == 0)
        return 0.0;
    const CUDBDataTradingData& trading = m_settings.style.m_dataTrading;
    if (isFutures()) {
        const double margin = trading.m_marginMaint;
        return IsMissing(margin) ? 0.0 : std::fabs(m_position.units * margin);
    }
    if (isForex()) {
        // A leverage below one counts as one, which also prevents a division by zero. With 100,000
        // units and a leverage of 50 the requirement is 2000, multiplied by the price when the
        // account is in the quote currency.
        const double leverage = std::max<double>(m_settings.style.m_maximumLeverage, 1.0);
        if (trading.m_flags & kDataTradingQuoteCurrencyAccount)
            return std::fabs(m_position.units * valuationPrice(price, true)) / leverage;
        return std::fabs(m_position.units) / leverage;
    }
    return 0.0;
}

bool CTradeSimulator::HasInsufficientFunds() const
{
    // An open position answers false, because its funds are watched by checkMargin instead.
    if (m_position.direction != 0)
        return false;
    if (m_position.account < 0.0)
        return true;
    // Takes the first price present: the bar's trading value, its equity basis, then the last
    // basis of an earlier bar.
    double price = m_bar.m_tradingValue;
    if (IsMissing(price))
        price = m_bar.m_equityBasis;
    if (IsMissing(price))
        price = m_position.lastEquityBasis;
    double commission = 0.0;
    if (!(m_settings.style.ComputePositionSize(m_position.account, price, commission) > 0.0))
        return true;
    // A FOREX buy pays the spread on top, so the account must be able to open a position at that
    // price as well. The negated comparison also treats a NaN size as no position.
    if (isForex() &&
        !(m_settings.style.ComputePositionSize(m_position.account, raiseBySpread(price), commission) > 0.0))
        return true;
    return false;
}

bool CTradeSimulator::entryWindowClosed(double timeOfDay) const
{
    const long t = std::lround(timeOfDay * 86400.0) % 86400;
    const CUDBTradingStyleData& s = m_settings.style;
    // The start is inclusive and both ends are exclusive: with a window from 9:30 to 15:30, a bar
    // at 9:30:00 may enter and one at 15:30:00 may not. The exit time closes the window too,
    // otherwise an entry could follow the very exit it forces.
    return (CUDBTradingStyleData::IsTimeSet(s.m_enterStart) && t < secondsOfDay(s.m_enterStart)) ||
           (CUDBTradingStyleData::IsTimeSet(s.m_enterEnd) && t >= secondsOfDay(s.m_enterEnd)) ||
           (CUDBTradingStyleData::IsTimeSet(s.m_exitTime) && t >= secondsOfDay(s.m_exitTime));
}

// Gives the level that a signal must fall below to lift a re-entry block, as seen from the side
// that was closed; stepBar mirrors the signal for a closed short. The modes run from mild to
// strict, and DBL_MAX in the default case lifts the block with the next ordinary signal.
double CTradeSimulator::reentryThreshold(std::int32_t mode)
{
    switch (mode) {
    case kReentryAfterAnyOtherSignal:
        return kEntrySignalLevel;
    case kReentryAfterHoldOrExit:
        return kExitSignalLevel;
    case kReentryAfterExit:
        return -kExitSignalLevel;
    case kReentryAfterOpposingEntry:
        return -kEntrySignalLevel;
    default:
        return DBL_MAX;
    }
}

inline void CTradeSimulator::setStepResult(double result)
{
    // An exit that is deferred or cannot be made leaves the price of an action already taken.
    if (isSet(result))
        m_step.result = result;
}

// ---- whole list ----

void CTradeSimulator::Run(const CSignalAnalysisTradingValuesList& values, CEquityByBarDataPtrList* barList,
                          CEquityByTradeDataPtrList* tradeList, engine::TradeProgress* progress)
{
    if (barList)
        barList->clear();
    if (tradeList)
        tradeList->clear();
    // Comes before the empty check, so an empty list leaves fresh results instead of those of the
    // run before.
    ResetStatistics();
    if (values.empty())
        return;
    m_results.firstDate = values.front().m_date;
    m_results.lastDate = values.back().m_date;

    const bool intraday = isIntraday();
    const bool timeExit = intraday && CUDBTradingStyleData::IsTimeSet(m_settings.style.m_exitTime);
    const bool returns = (m_settings.requiredStatistics & 0x0F00) != 0;
    // The lean step leaves out the intraday checks and the statistics that need each position bar,
    // so it is allowed when the settings ask for neither.
    const bool lean = !intraday && !(m_settings.requiredStatistics & kLeanlessStatistics);
    // Reads the position, account and stop counter as they are when called, so it must run after
    // the step, or after the exit, that the record describes. The missing price passed on makes
    // position value and margin use the last equity basis. Open value is the equity less the
    // account, so the two add up to the end equity.
    auto fillRecord = [this](CEquityByBarData& record, double startEquity, double endEquity) {
        record.m_position = m_position.direction;
        record.m_action = m_position.action;
        record.m_account = m_position.account;
        record.m_openValue = endEquity - m_position.account;
        record.m_positionValue = GetPositionValue(kMissingValue, false);
        record.m_endEquity = endEquity;
        record.m_marginRequirement = GetMarginRequirement(kMissingValue);
        record.m_limitPrice = m_trade.entryLimitPrice;
        record.m_startEquity = startEquity;
        record.m_stopLengthCounter = m_stops.lengthCounter;
        record.m_tradeBar = GetBarsSinceChange();
    };

    // The plain loop leaves the last bar to the general step, which sets what a step reports.
    std::size_t first = 0;
    if (values.size() > 1 && plainLoopApplies(barList != nullptr || tradeList != nullptr, progress != nullptr)) {
        // runPlain covers the bars before this index. The starting equity below is taken
        // afterwards, from the state that the plain loop leaves behind.
        first = values.size() - 1;
        runPlain(values, first);
    }

    // The equity at the start of a bar is the one at the end of the bar before: nothing changes
    // between two steps.
    double e0 = equityAtBasis();
    CEquityByBarData record; // filled only with a bar list
    for (std::size_t index = first; index < values.size(); ++index) {
        const CSignalAnalysisTradingValues& element = values[index];
        double recordStart = e0;
        // With a bar list, a time exit that falls between two bars gets a record of its own.
        // Without one, stepBar makes the same exit itself and nothing needs to be shown.
        if (barList && timeExit && m_position.direction != 0) {
            const CSignalAnalysisTradingValues previous = m_bar;
            m_bar = element;
            // Strictly later than the exit time, while stepBar tests for later or equal. With an
            // exit time of 16:00, a bar stamped 16:00 closes within its own step and record, but
            // one stamped 16:05, or one of another day, gets the extra record first.
            if (secondsOfDay(m_bar.m_date) > secondsOfDay(m_settings.style.m_exitTime) ||
                dayOf(m_bar.m_date) != dayOf(m_position.lastBarDate)) {
                // Closed at the exit time of the previous bar's day, shown as a bar of its own.
                m_step.tradeList = tradeList;
                CEquityByBarData exitRecord;
                exitRecord.m_signal = kMissingValue;
                // Copied before the exit, because exitPosition clears both levels.
                exitRecord.m_stopLossLevel = m_stops.lossLevel;
                exitRecord.m_stopProfitLevel = m_stops.profitLevel;
                exitRecord.m_actionPrice = exitPosition(kExitTime);
                // The following bar's record starts from the equity after the exit. The running
                // start equity is left alone, so the change made by the exit still enters the
                // return sums through this bar's difference.
                recordStart = equityAtBasis();
                fillRecord(exitRecord, e0, recordStart);
                // The record carries the values of the bar before, stamped with that bar's day and
                // the style's exit time, since that is when the position ended.
                exitRecord.m_values = previous;
                exitRecord.m_values.m_date =
                    DateTime(std::floor(m_position.lastBarDate.Value()) + m_settings.style.m_exitTime.TimePart());
                barList->push_back(exitRecord);
            }
        } else {
            m_bar = element;
        }

        if (barList) {
            record = CEquityByBarData();
            // Judged before the step, which may change the direction. The pending signal comes
            // from the bar before, and it is shown on the bar where it would be acted upon.
            const double s = m_orders.pendingSignal;
            const bool acts =
                (s >= kEntrySignalLevel && m_position.direction != 1 && m_settings.style.AllowsLong()) ||
                (s <= -kEntrySignalLevel && m_position.direction != -1 && m_settings.style.AllowsShort()) ||
                (m_position.direction == 1 && s <= -kExitSignalLevel) ||
                (m_position.direction == -1 && s >= kExitSignalLevel);
            record.m_signal = acts && isSet(s) ? s : kMissingValue;
            // Taken before the step as well: these are the levels that the bar is tested against,
            // while the step may trail them or clear them on an exit.
            record.m_stopLossLevel = m_stops.lossLevel;
            record.m_stopProfitLevel = m_stops.profitLevel;
            record.m_values = m_bar;
        }
        double* actionPrice = barList ? &record.m_actionPrice : nullptr;
        if (lean)
            stepBar<true>(tradeList, actionPrice);
        else
            stepBar<false>(tradeList, actionPrice);

        if (barList || returns) {
            const double e1 = equityAtBasis();
            const double d = e1 - e0;
            // A bar without an equity change adds nothing to any sum (a zero return adds +0.0,
            // which leaves every sum as it is), so flat stretches skip the return statistics.
            const std::uint16_t req = d != 0.0 ? m_settings.requiredStatistics : 0;
            // Relative returns need a start equity clearly above zero. Below that the absolute
            // sums still grow and the relative ones skip the bar. From 1000 to 1010 the difference
            // is 10 and the relative return 0.01.
            const double p = req && e0 > 1e-8 ? d / e0 : kMissingValue;
            if (req & kStatReturns) {
                m_results.returns.sum += d;
                m_results.returns.squareSum += d * d;
                if (isSet(p)) {
                    m_results.returns.percentSum += p;
                    m_results.returns.percentSquareSum += p * p;
                }
            }
            // Downside and upside bars have their own counts, because flat bars and bars of the
            // other sign add nothing to these sums.
            if ((req & kStatDownside) && d < 0.0) {
                ++m_results.downCount;
                m_results.downside.sum += d;
                m_results.downside.squareSum += d * d;
                if (isSet(p)) {
                    m_results.downside.percentSum += p;
                    m_results.downside.percentSquareSum += p * p;
                }
            }
            if ((req & kStatUpside) && d > 0.0) {
                ++m_results.upCount;
                m_results.upside.sum += d;
                m_results.upside.squareSum += d * d;
                if (isSet(p)) {
                    m_results.upside.percentSum += p;
                    m_results.upside.percentSquareSum += p * p;
                }
            }
            if (barList) {
                fillRecord(record, recordStart, e1);
                barList->push_back(record);
            }
            e0 = e1;
        }

        if (progress) {
            progress->Advance(1);
            if (progress->ShouldStop())
                return; // stopped: no closing exit and no averages
        }
    }

    // The last stretch without a position has no entry to end it, so it is added here. If the last
    // change was at bar 40 and the list ends at bar 50, it is 10 bars long; a change on the last
    // bar adds no empty stretch.
    if (m_position.direction == 0 && (m_settings.requiredStatistics & kStatTrades) &&
        m_position.lastChangeBar < m_bar.m_barNumber)
        addOutOfMarketStretch(m_bar.m_barNumber - m_position.lastChangeBar);
    if (m_position.direction != 0) {
        // The final exit has no order from a signal. The last equity basis, with the spread for a
        // FOREX short, is handed over in exitOrderPrice, where exitPosition looks for this exit
        // type.
        double closing = m_position.lastEquityBasis;
        if (isForex() && m_position.direction < 0)
            closing = raiseBySpread(closing);
        m_orders.exitOrderPrice = closing;
        m_step.tradeList = tradeList;
        exitPosition(kExitOpenAtEnd);
    }
    if (m_settings.requiredStatistics & kStatTrades) {
        // Turns the sum of relative gains into an average: 0.05 and -0.01 over two trades give
        // 0.02. A group without trades reports missing rather than zero. The division may happen
        // just once per run, which the reset at the start of Run ensures.
        for (auto& group : m_results.groups) {
            if (group.m_tradeCount == 0 || IsMissing(group.m_percentGain))
                group.m_percentGain = kMissingValue;
            else
                group.m_percentGain /= group.m_tradeCount;
        }
    }
}

// ---- one bar ----

void CTradeSimulator::StepBar(CEquityByTradeDataPtrList* tradeList, double* out)
{
    stepBar<false>(tradeList, out);
}

// Inlined into Run's loop: a fitness run steps every bar of a long list. Lean: daily bars and none
// of the statistics that follow a position bar by bar, so those checks drop out at compile time.
template <bool Lean> inline void CTradeSimulator::stepBar(CEquityByTradeDataPtrList* tradeList, double* out)
{
    // Without a data period nothing is done at all, and the caller's output value stays as it was.
    if (m_settings.dataPeriod == 0)
        return;
    // Masking the bits lets the compiler drop their branches in the lean variant. Helpers that
    // read the settings directly rely on Run choosing that variant only when the bits are off.
    const std::uint16_t req =
        Lean ? m_settings.requiredStatistics & ~kLeanlessStatistics : m_settings.requiredStatistics;
    m_step.result = kMissingValue;
    // Starts as the bar's own signal; an exit later in the step may replace it.
    m_step.tradedSignal = m_bar.m_signal;
    m_step.tradeList = tradeList;
    // Cleared here, since a deferred stop of this step sets it again for prepareOrders. The
    // pending exit type and the re-entry block are kept, because they belong to the exit that this
    // step may carry out.
    m_orders.pendingExitSignal = 0.0;
    m_position.action = 0;
    // A bar without an equity basis keeps the last one, so the position can still be valued.
    if (isSet(m_bar.m_equityBasis))
        m_position.lastEquityBasis = m_bar.m_equityBasis;

    const bool intraday = !Lean && isIntraday();
    // The time exit comes first, since its moment lies before whatever this bar brings. It also
    // fires when the day changes without a bar at or after the exit time. With the position
    // closed, the pending signal below is then treated as a possible entry.
    if (m_position.direction != 0 && intraday && CUDBTradingStyleData::IsTimeSet(m_settings.style.m_exitTime) &&
        (secondsOfDay(m_bar.m_date) >= secondsOfDay(m_settings.style.m_exitTime) ||
         dayOf(m_bar.m_date) != dayOf(m_position.lastBarDate)))
        setStepResult(exitPosition(kExitTime));

    if (isSet(m_orders.pendingSignal)) {
        const double s = m_orders.pendingSignal;
        const bool exitSignalled = (m_position.direction == 1 && s <= -kExitSignalLevel) ||
                                   (m_position.direction == -1 && s >= kExitSignalLevel);
        // Releasing a block matters while there is no position. An open position that gets no exit
        // signal joins this branch when no excursions are kept, as its best and worst signals are
        // then not needed.
        if (m_position.direction == 0 || (!exitSignalled && !(req & kStatExcursions))) {
            if (m_orders.reentryBlock != 0) {
                const double threshold = reentryThreshold(m_settings.style.GetReentryMode());
                // A block of -1 stands for a closed short, whose signal is mirrored so that one
                // threshold serves both sides: -2 is compared as 2. Once lifted, the block no
                // longer stops the entry test below in the same step.
                if ((m_orders.reentryBlock == -1 ? -s : s) < threshold)
                    m_orders.reentryBlock = 0;
            }
        } else if (exitSignalled) {
            setStepResult(exitPosition(kExitSignal));
        } else if (m_position.direction == 1) {
            // For a long the best signal is the highest; for a short, below, it is the lowest.
            // Both were set to the entry signal when the position opened.
            if (s > m_excursions.bestSignal)
                m_excursions.bestSignal = s;
            else if (s < m_excursions.worstSignal)
                m_excursions.worstSignal = s;
        } else {
            if (s < m_excursions.bestSignal)
                m_excursions.bestSignal = s;
            else if (s > m_excursions.worstSignal)
                m_excursions.worstSignal = s;
        }

        // Tested again because the exit above may have just closed the position. One strong
        // opposite signal can so close a long and open a short on the same bar.
        if (m_position.direction == 0) {
            int direction = 0;
            if (s >= kEntrySignalLevel && m_settings.style.AllowsLong())
                direction = 1;
            else if (s <= -kEntrySignalLevel && m_settings.style.AllowsShort())
                direction = -1;
            if (direction != 0) {
                // The reasons for refusing are tried in this order and the first one is recorded:
                // the time window, the re-entry block, then the limit, for which checkLimitEntry
                // makes its own record.
                if (intraday && entryWindowClosed(m_bar.m_date.TimePart()))
                    m_step.result = recordFailedEntry(kFailTime);
                else if (m_orders.reentryBlock != 0)
                    m_step.result = recordFailedEntry(kFailReentry);
                else if (checkLimitEntry(direction))
                    setStepResult(enterPosition());
            }
        }
    }

    const bool detail = (req & kStatDetail) != 0;
    if (m_position.direction != 0) {
        // An exit may be deferred to the next bar (stops acting as exit signals): each check
        // looks at the position again.
        if (detail)
            trackStopLossDetail();
        // The loss stop is tested before the profit stop. When a bar touches both levels and stops
        // fill within the bar, the trade therefore ends as a stop loss, the more cautious of the
        // two readings.
        if (stopLossTouched())
            setStepResult(exitPosition(kExitStopLoss));
        if (m_position.direction != 0 && detail)
            trackStopProfitDetail();
        if (m_position.direction != 0 && stopProfitTouched())
            setStepResult(exitPosition(kExitStopProfit));
        if (m_position.direction != 0 && m_settings.style.HasStopLength() && m_stops.lengthCounter != 0) {
            // Bars left after this one. With a counter of 5 and 4 bars since the entry, 5 - 4 - 1
            // = 0 and the stop fires; exitPosition defers it, so the position closes in the next
            // step. The smallest headroom is kept for the trade record.
            const int headroom = m_stops.lengthCounter - GetBarsSinceChange() - 1;
            m_detail.stopLengthHeadroom = std::min(m_detail.stopLengthHeadroom, headroom);
            if (headroom < 1)
                setStepResult(exitPosition(kExitStopLength));
        }
        if (m_position.direction != 0 && detail)
            updateHighProfitCounters();
        if (m_position.direction != 0)
            checkMargin();
    }

    // Must follow the stop checks, which may have left a pending exit signal, and must follow the
    // signal handling above, which still needed the old orders.
    prepareOrders();

    // The levels move after they were tested, so a new high of this bar raises the stop for the
    // next bar and cannot trigger it on the same one.
    if (m_position.direction != 0 &&
        (m_settings.style.HasTrailingStopLoss() || m_settings.style.HasTrailingStopLength() || detail))
        updateTrailingStops();
    if (req & (kStatDrawdowns | kStatExcursions))
        updateDrawdowns();
    if (req & kStatTradedSignal)
        applyStyleToSignal();

    if (out)
        *out = m_step.result;
    // Stored at the end because the time exit needs the day and trading value of the bar before. A
    // missing trading value keeps the earlier one.
    if (intraday) {
        m_position.lastBarDate = m_bar.m_date;
        if (isSet(m_bar.m_tradingValue))
            m_position.lastTradingValue = m_bar.m_tradingValue;
    }
}

inline void CTradeSimulator::prepareOrders()
{
    double signal = m_bar.m_signal;
    // Translated into a closing signal against the open side, or into no signal when nothing is
    // open.
    if (signal == DBL_MAX) // close what is open
        signal = m_position.direction > 0 ? -kCloseSignal : m_position.direction < 0 ? kCloseSignal : 0.0;
    m_orders.pendingSignal = signal;
    if (m_orders.pendingExitSignal != 0.0) {
        // A stop acting as an exit signal replaces a bar signal that would not exit; when the
        // bar's own signal exits, the exit is an ordinary signal exit and blocks no re-entry.
        if ((m_orders.pendingExitSignal == -kExitSignalLevel && signal > -kExitSignalLevel) ||
            (m_orders.pendingExitSignal == kExitSignalLevel && signal < kExitSignalLevel)) {
            m_orders.pendingSignal = m_orders.pendingExitSignal;
        } else {
            m_orders.pendingExitType = 0;
            m_orders.reentryBlock = 0;
        }
    }
    // Both limit prices are computed and the wanted one picked: in a fitness run the signal may
    // change side on any bar, and a branch on it would be mispredicted about half the time.
    const double s = m_orders.pendingSignal;
    double exitPrice = m_bar.m_tradingValue;
    double basis = m_bar.m_limitBasis;
    // A buy pays the spread, whether it opens a long or closes a short, so both prices are raised
    // before the limit is worked out from the basis.
    if (isForex() && s > 0.0) {
        exitPrice = raiseBySpread(exitPrice);
        basis = raiseBySpread(basis);
    }
    double order = exitPrice;
    if (m_settings.style.HasLimitOrders()) {
        const double buyLimit = m_settings.style.GetLimitPrice(basis, true);
        const double sellLimit = m_settings.style.GetLimitPrice(basis, false);
        order = s >= kEntrySignalLevel ? buyLimit : sellLimit;
    }
    const bool acts = std::fabs(s) >= kExitSignalLevel; // never the missing value
    // Exits use the plain trading price and ignore the limit, which applies to entries through
    // orderPrice. Below the exit level no order is wanted, and the missing prices make a later
    // attempt to trade fail its price check.
    m_orders.exitOrderPrice = acts ? exitPrice : kMissingValue;
    m_orders.limitBasisPrice = acts ? basis : kMissingValue;
    m_orders.orderPrice = acts ? order : kMissingValue;
}

// Tells whether the entry may go ahead and, with limit orders, lowers or raises orderPrice to the
// price that the bar really offered. Without limits it returns true, after noting the headroom if
// details are kept.
bool CTradeSimulator::checkLimitEntry(int direction)
{
    const bool limits = m_settings.style.HasLimitOrders();
    const bool detail = (m_settings.requiredStatistics & kStatDetail) != 0;
    if (!limits && !detail)
        return true;
    double high = m_bar.m_tradingHigh, low = m_bar.m_tradingLow, open = m_bar.m_tradingOpen;
    // The order price of a FOREX buy already contains the spread, so the bar's prices need it too
    // before they can be compared.
    if (isForex() && direction > 0) {
        high = raiseBySpread(high);
        low = raiseBySpread(low);
        open = raiseBySpread(open);
    }
    if (detail) {
        m_trade.limitHeadroom = m_trade.limitHeadroomFraction = kMissingValue;
        const double basis = m_orders.limitBasisPrice;
        // How far the bar went beyond the basis in the buyer's or seller's favour, that is, how
        // large a limit could still have been met. A buy with a basis of 50 and a low of 48 gives
        // 2, or 0.04 of the basis. It is measured before the limit test, so a failed entry has it
        // as well.
        if (isSet(basis) && basis != 0.0) {
            if (direction > 0 && isSet(low))
                m_trade.limitHeadroom = basis - low;
            else if (direction < 0 && isSet(high))
                m_trade.limitHeadroom = high - basis;
            if (isSet(m_trade.limitHeadroom))
                m_trade.limitHeadroomFraction = m_trade.limitHeadroom / basis;
        }
    }
    if (!limits)
        return true;
    // Without a price there was no order, so the entry is dropped and not recorded as a missed
    // limit.
    if (IsMissing(m_orders.orderPrice))
        return false;
    if (direction > 0) {
        if (isSet(low) && low <= m_orders.orderPrice) {
            // A bar that opens below a buy limit fills at the better open: with a limit of 50, an
            // open of 49 fills at 49, while an open of 52 and a low of 49.50 fill at 50.
            if (isSet(open)) {
                if (open < m_orders.orderPrice)
                    m_orders.orderPrice = open;
            } else if (isSet(high) && high < m_orders.orderPrice) {
                // Without an open, a high below the limit shows that the whole bar traded lower,
                // so the high is the most that the buyer would pay.
                m_orders.orderPrice = high;
            }
            return true;
        }
    } else {
        // The mirror image for a sell: the high must reach the limit, and a higher open, or a low
        // above it, improves the price.
        if (isSet(high) && high >= m_orders.orderPrice) {
            if (isSet(open)) {
                if (open > m_orders.orderPrice)
                    m_orders.orderPrice = open;
            } else if (isSet(low) && low > m_orders.orderPrice) {
                m_orders.orderPrice = low;
            }
            return true;
        }
    }
    m_step.result = recordFailedEntry(kFailLimit);
    return false;
}

// Opens a position from the pending order and returns the fill price. The checks come before the
// first change of state, so a missing result means that nothing was touched.
double CTradeSimulator::enterPosition()
{
    const double s = m_orders.pendingSignal;
    if (!(std::fabs(s) >= kEntrySignalLevel) || !usablePrice(m_orders.orderPrice))
        return kMissingValue;
    const bool isLong = s >= kEntrySignalLevel;
    double price = m_orders.orderPrice;
    // A limit order fills at its price or better and gets no slippage. Other orders do, including
    // those of a style whose limit is zero or less.
    if (!(m_settings.style.HasLimitOrders() && m_settings.style.m_limit > 0.0))
        price = m_settings.style.ApplySlippage(price, isLong, m_bar.m_tradingHigh, m_bar.m_tradingLow);
    if (!usablePrice(price))
        return kMissingValue;
    double commission = 0.0;
    const double units = m_settings.style.ComputePositionSize(m_position.account, price, commission);
    // Written as negated comparisons so that NaN is refused too. A negative or absurdly large
    // account opens nothing.
    if (!(units > 0.0) || !(m_position.account >= 0.0 && m_position.account <= 1e300))
        return kMissingValue;

    // Must come before the last change bar is overwritten, since the length of the stretch is
    // counted from it.
    if ((m_settings.requiredStatistics & kStatTrades) && m_position.lastChangeBar < m_bar.m_barNumber)
        addOutOfMarketStretch(m_bar.m_barNumber - m_position.lastChangeBar);
    // The cost of the first entry becomes the base amount. With an investment of zero it also
    // funds the account: 10 units at 50 with a commission of 5 make it 505.
    if (IsMissing(m_results.baseAmount)) {
        m_results.baseAmount = units * price + commission;
        if (m_settings.style.m_investment == 0.0)
            m_position.account = m_results.baseAmount;
    }

    m_position.lastChangeBar = m_bar.m_barNumber;
    m_trade.entryCommission = commission;
    m_trade.entryDate = m_bar.m_date;
    m_trade.entryPrice = price;
    // There is no direction yet, so this is the bare account before commission and purchase. The
    // gain of the trade therefore includes its entry commission.
    m_trade.equityAtEntry = equityAtBasis();
    m_trade.entryLimitPrice = m_settings.style.HasLimitOrders() ? m_orders.orderPrice : kMissingValue;
    m_trade.entrySignal = s;
    // Units carry the sign of the side and direction repeats it. Both must be set before the
    // value, margin and equity calls below, which return the flat answer while the direction is
    // zero.
    m_position.units = isLong ? units : -units;
    m_position.direction = isLong ? 1 : -1;
    m_trade.startValue = GetPositionValue(price, true);
    // FOREX and futures tie up margin but pay no price, so just the commission leaves the account.
    // For a stock bought with 10 units at 50 and a commission of 5 the account falls by 505 and
    // the open value adds 500, so the equity falls by 5.
    if (isForex() || isFutures())
        m_position.account -= commission;
    else
        m_position.account -= units * price + commission; // a short's proceeds are set aside as collateral

    const double adjusted = toClosingSide(price, isLong);
    m_trade.initialMarginRequirement = GetMarginRequirement(adjusted);
    // The price already lies on the closing side, so the last argument keeps GetEquity from adding
    // the spread again.
    m_trade.initialMarginLeft = m_trade.minMarginLeft =
        GetEquity(adjusted, false, true) - m_trade.initialMarginRequirement;

    // Excursions start at zero, not missing, so a trade that moves straight against its entry
    // shows a best gain of zero.
    m_excursions.maxEquityGain = m_excursions.minEquityGain = m_excursions.maxEquityDrop = 0.0;
    m_excursions.maxValueGain = m_excursions.minValueGain = m_excursions.maxValueDrop =
        m_excursions.maxValueDropFraction = 0.0;
    if (m_settings.requiredStatistics & kStatExcursions) {
        m_excursions.bestSignal = m_excursions.worstSignal = s;
        m_excursions.newHigh = 1;
    }

    m_trade.initialStopLevel = kMissingValue;
    if (m_settings.style.HasStopLoss()) {
        // The loss stop is measured from the price at which the position could be closed, the
        // profit stop below from the price really paid or received.
        m_stops.lossReference = adjusted;
        m_stops.lossLevel = m_trade.initialStopLevel = m_settings.style.GetStopLossPrice(adjusted, isLong);
    }
    if (m_settings.style.HasProfitStop()) {
        m_stops.profitReference = price;
        m_stops.profitLevel = m_settings.style.GetStopProfitPrice(price, isLong);
    }
    if (m_settings.style.HasStopLength()) {
        // The counter is the number of bars allowed since the entry; a trailing length stop later
        // pushes it further out.
        m_stops.lengthCounter = m_settings.style.m_stopLength;
        m_detail.stopLengthHeadroom = m_settings.style.m_stopLength;
        m_stops.lengthReference = adjusted;
    }
    if (m_settings.requiredStatistics & kStatDetail) {
        // The limit headroom belongs to this entry and stays.
        m_detail.stopLossHeadroom = m_detail.stopLossHeadroomFraction = m_detail.adverseUnits =
            m_detail.adverseFraction = kMissingValue;
        m_detail.trailUnits = m_detail.trailFraction = m_detail.trailUnitsAtHigh = m_detail.trailFractionAtHigh =
            kMissingValue;
        m_detail.stopProfitHeadroom = m_detail.stopProfitHeadroomFraction = kMissingValue;
        m_detail.favourableUnits = m_detail.favourableFraction = kMissingValue;
        // The best price so far, from which trailing distances are measured, starts on the closing
        // side like the loss reference.
        m_detail.trailBest = adjusted;
        m_detail.highProfitBars = m_detail.minTrailBars = 1;
        m_detail.barsAtLastHigh = 0;
    }
    return price;
}

// Closes the position, books the result and returns the fill price. A missing result means that
// the position is still open, or that there was none, so callers must look at the direction again
// before they test further.
double CTradeSimulator::exitPosition(int type)
{
    if (m_position.direction == 0)
        return kMissingValue;
    const bool isLong = m_position.direction > 0;
    // A deferred stop leaves a signal of exit strength against the position. prepareOrders turns
    // it into an order, the next step exits on it as an ordinary signal, and the type kept here
    // then names the real cause. A length stop goes this way whatever the style says.
    if ((type >= kExitStopLoss && type <= kExitStopLength && m_settings.style.StopsActAsExitSignals()) ||
        type == kExitStopLength) {
        m_orders.pendingExitSignal = isLong ? -kExitSignalLevel : kExitSignalLevel;
        // The block remembers which side was closed, and stops a new entry until the signal has
        // moved far enough.
        m_orders.reentryBlock = m_position.direction;
        m_orders.pendingExitType = type;
        return kMissingValue;
    }

    double price = kMissingValue;
    switch (type) {
    case kExitStopLoss:
    case kExitStopProfit: {
        price = type == kExitStopLoss ? m_stops.lossLevel : m_stops.profitLevel;
        // On the entry bar the open came before the position existed, so a stop hit there fills at
        // its level.
        if (m_position.lastChangeBar < m_bar.m_barNumber && isSet(price)) {
            // A bar that opens beyond the level fills at its open.
            double open = m_bar.m_tradingOpen, high = m_bar.m_tradingHigh, low = m_bar.m_tradingLow;
            if (isForex() && !isLong) {
                open = raiseBySpread(open);
                high = raiseBySpread(high);
                low = raiseBySpread(low);
            }
            // A falling price triggers the loss stop of a long and the profit stop of a short; a
            // rising price triggers the other two.
            const bool fallsThrough = (type == kExitStopLoss) == isLong;
            if (fallsThrough) {
                // A long with its stop at 95 that opens at 93 is sold at 93. Without an open, a
                // high below the level shows that the level was not traded on this bar, and the
                // high is used.
                if (isSet(open)) {
                    if (open < price)
                        price = open;
                } else if (isSet(high) && high < price) {
                    price = high;
                }
            } else {
                // The rising case: a short with its loss stop at 105 and an open of 107 buys back
                // at 107, and a low above the level takes over when the open is missing.
                if (isSet(open)) {
                    if (open > price)
                        price = open;
                } else if (isSet(low) && low > price) {
                    price = low;
                }
            }
        }
        m_orders.reentryBlock = m_position.direction;
        break;
    }
    case kExitStopLength:
    case kExitMarginCall:
        // A margin call closes at the current bar rather than at a level: at its trading value
        // when above zero, else at its equity basis, else at the last basis known.
        if (isSet(m_bar.m_tradingValue) && m_bar.m_tradingValue > 0.0)
            price = m_bar.m_tradingValue;
        else if (isSet(m_bar.m_equityBasis))
            price = m_bar.m_equityBasis;
        else
            price = m_position.lastEquityBasis;
        if (isForex() && !isLong)
            price = raiseBySpread(price);
        if (type == kExitStopLength)
            m_orders.reentryBlock = m_position.direction;
        break;
    case kExitTime:
        // The trading value of the bar before, because the exit time passed before this bar's own
        // value came about.
        price = m_position.lastTradingValue;
        if (isForex() && !isLong)
            price = raiseBySpread(price);
        break;
    default:
        // Signal exits use the price prepared by the step before; Run sets the same field for a
        // position still open at the end.
        price = m_orders.exitOrderPrice;
        break;
    }
    // Without a usable price the exit is given up and the position stays. The block is lifted
    // again, since no trade was closed that it could follow.
    if (!usablePrice(price)) {
        m_orders.reentryBlock = 0;
        return kMissingValue;
    }
    // Includes the exit price in the trade's best and worst figures. This needs the position still
    // open, and uses the price before slippage.
    if (m_step.tradeList)
        updateExcursions(price);
    // Closing a long is a sale and closing a short a purchase, so the side is reversed. The last
    // argument marks a time exit, whose price comes from the bar before and not from the range
    // passed here.
    const double fill =
        m_settings.style.ApplySlippage(price, !isLong, m_bar.m_tradingHigh, m_bar.m_tradingLow, type == kExitTime);
    if (!usablePrice(fill)) {
        m_orders.reentryBlock = 0;
        return kMissingValue;
    }
    // An exit carried out for a deferred stop gets the type of that stop back, so that records and
    // stop counts show the cause and not a signal.
    if (type == kExitSignal && m_orders.pendingExitType != 0) {
        type = m_orders.pendingExitType;
        m_orders.pendingExitType = 0;
    }

    // Value and proceeds are worked out while units and direction still describe the position;
    // after the reset below both would be zero.
    const double value = GetPositionValue(fill, true);
    const double proceeds = openValueAt(fill);
    double commission = type == kExitOpenAtEnd ? 0.0 : m_settings.style.GetCommission(m_position.units, fill);
    if (IsMissing(commission))
        commission = 0.0;
    // A time exit happened before this bar and does not count it; a position open at the end
    // counts the last bar in full. If 10 bars have passed, they report 9 and 11, and other exits
    // 10.
    int bars = GetBarsSinceChange();
    if (type == kExitTime)
        --bars;
    else if (type == kExitOpenAtEnd)
        ++bars;
    const double units = m_position.units;
    const int position = m_position.direction;
    m_position.account += proceeds - commission;
    m_position.units = 0.0;
    m_position.direction = 0;
    m_position.action = type;
    m_position.lastChangeBar = m_bar.m_barNumber;

    // The record is filled before the stop levels are cleared at the end, and from copies of units
    // and direction, which are already zero.
    if (m_step.tradeList) {
        CEquityByTradeData trade;
        trade.m_bars = bars;
        trade.m_exitType = type;
        trade.m_entryCommission = m_trade.entryCommission;
        trade.m_entryDate = m_trade.entryDate;
        trade.m_entryPrice = m_trade.entryPrice;
        trade.m_entrySignal = m_trade.entrySignal;
        trade.m_equityAfter = m_position.account;
        trade.m_equityBefore = m_trade.equityAtEntry;
        trade.m_exitCommission = commission;
        // A time exit is dated with the day of the bar before and the style's exit time. A trade
        // still open at the end keeps the default date, as it has no real exit.
        if (type == kExitTime)
            trade.m_exitDate =
                DateTime(std::floor(m_position.lastBarDate.Value()) + m_settings.style.m_exitTime.TimePart());
        else if (type != kExitOpenAtEnd)
            trade.m_exitDate = m_bar.m_date;
        trade.m_exitPrice = fill;
        trade.m_exitSignal = m_orders.pendingSignal;
        trade.m_limitPrice = m_trade.entryLimitPrice;
        trade.m_initialMarginLeft = m_trade.initialMarginLeft;
        trade.m_initialMarginRequirement = m_trade.initialMarginRequirement;
        trade.m_minMarginLeft = m_trade.minMarginLeft;
        trade.m_direction = position;
        trade.m_startValue = m_trade.startValue;
        trade.m_endValue = value;
        trade.m_stopLengthAllowed = m_stops.lengthCounter;
        trade.m_initialStopLevel = m_trade.initialStopLevel;
        trade.m_stopLossLevel = m_stops.lossLevel;
        trade.m_stopProfitLevel = m_stops.profitLevel;
        trade.m_limitHeadroom = m_trade.limitHeadroom;
        trade.m_limitHeadroomFraction = m_trade.limitHeadroomFraction;
        trade.m_maxEquityGain = m_excursions.maxEquityGain;
        trade.m_minEquityGain = m_excursions.minEquityGain;
        trade.m_maxEquityDrop = m_excursions.maxEquityDrop;
        trade.m_maxValueGain = m_excursions.maxValueGain;
        trade.m_minValueGain = m_excursions.minValueGain;
        trade.m_maxValueDrop = m_excursions.maxValueDrop;
        trade.m_maxValueDropFraction = m_excursions.maxValueDropFraction;
        trade.m_bestSignal = m_excursions.bestSignal;
        trade.m_worstSignal = m_excursions.worstSignal;
        trade.m_stopLengthHeadroom = m_detail.stopLengthHeadroom;
        trade.m_highProfitBars = m_detail.highProfitBars;
        trade.m_minTrailBars = m_detail.minTrailBars;
        trade.m_stopLossHeadroom = m_detail.stopLossHeadroom;
        trade.m_stopLossHeadroomFraction = m_detail.stopLossHeadroomFraction;
        trade.m_adverseUnits = m_detail.adverseUnits;
        trade.m_adverseFraction = m_detail.adverseFraction;
        // The trailing figures are those noted at the last new high, not the running maximum,
        // which also contains the final fall.
        trade.m_trailUnits = m_detail.trailUnitsAtHigh;
        trade.m_trailFraction = m_detail.trailFractionAtHigh;
        trade.m_stopProfitHeadroom = m_detail.stopProfitHeadroom;
        trade.m_stopProfitHeadroomFraction = m_detail.stopProfitHeadroomFraction;
        trade.m_favourableUnits = m_detail.favourableUnits;
        trade.m_favourableFraction = m_detail.favourableFraction;
        trade.m_units = std::fabs(units);
        // Comes after direction, values and exit price are set, since the profit is computed from
        // them.
        trade.ComputeProfit(m_settings.style);
        m_step.tradeList->push_back(trade);
    }

    if (m_settings.requiredStatistics & kStatTrades) {
        // The gain is net of both commissions, the percentage is not: 10 units bought at 50 and
        // sold at 60 with 5 paid each way gain 90, while the percentage is 100 / 500 = 0.2. A
        // trade can thus lose money with a percentage above zero.
        const double gain = m_position.account - m_trade.equityAtEntry;
        double percent = 0.0;
        if (m_trade.startValue != 0.0 && isSet(m_trade.startValue)) {
            percent = (value - m_trade.startValue) / m_trade.startValue;
            if (position < 0)
                percent = -percent;
        }
        updateGroups(gain, percent, bars, type);
    }

    // The traded signal shows the exit within the closed position's exit band.
    double& traded = m_step.tradedSignal;
    if (isSet(m_orders.pendingSignal)) {
        traded = m_orders.pendingSignal;
        // A long closed by a stop while the signal was still positive shows the weakest exit
        // signal, and a signal strong enough for a short is cut to the strongest that is no entry.
        // The short case mirrors this.
        if (position > 0) {
            if (traded > -kExitSignalLevel)
                traded = -kExitSignalLevel;
            else if (traded <= -kEntrySignalLevel)
                traded = -kStrongestNonEntrySignal;
        } else {
            if (traded < kExitSignalLevel)
                traded = kExitSignalLevel;
            else if (traded >= kEntrySignalLevel)
                traded = kStrongestNonEntrySignal;
        }
    }
    // Missing levels and a zero counter switch the stops off until the next entry sets them again.
    m_stops.lossReference = m_stops.lossLevel = kMissingValue;
    m_stops.profitReference = m_stops.profitLevel = kMissingValue;
    m_stops.lengthReference = kMissingValue;
    m_stops.lengthCounter = 0;
    m_detail.trailBest = kMissingValue;
    return fill;
}

// Notes an entry that did not happen and returns the order price for the step result. Account and
// position stay as they are.
double CTradeSimulator::recordFailedEntry(int type)
{
    m_trade.initialStopLevel = kMissingValue;
    const bool isLong = m_orders.pendingSignal > 0.0;
    // An entry refused by the re-entry block gets no record, since it could repeat on bar after
    // bar while the block lasts.
    if (type != kFailReentry && m_step.tradeList) {
        CEquityByTradeData trade;
        trade.m_bars = 0;
        trade.m_exitType = type;
        trade.m_entryDate = trade.m_exitDate = m_bar.m_date;
        trade.m_entryPrice = trade.m_limitPrice = m_orders.orderPrice;
        trade.m_entrySignal = m_orders.pendingSignal;
        trade.m_equityBefore = trade.m_equityAfter = m_position.account;
        trade.m_initialMarginLeft = trade.m_minMarginLeft = m_position.account;
        trade.m_direction = isLong ? 1 : -1;
        // For a missed limit the record shows the nearest price that the bar reached, its low for
        // a buy and its high for a sell; for a closed time window it shows the trading value.
        double exitPrice =
            type == kFailLimit ? (isLong ? m_bar.m_tradingLow : m_bar.m_tradingHigh) : m_bar.m_tradingValue;
        if (isForex() && isLong)
            exitPrice = raiseBySpread(exitPrice);
        trade.m_exitPrice = exitPrice;
        // Zero units mark the record as no real trade, and MatchesTradeFilter turns it away for
        // that reason.
        trade.m_units = 0.0;
        m_step.tradeList->push_back(trade);
    }
    if (type == kFailLimit && (m_settings.requiredStatistics & kStatTrades)) {
        ++m_results.groups[kGroupAll].m_limitsNotReached;
        ++m_results.groups[isLong ? kGroupLong : kGroupShort].m_limitsNotReached;
    }
    // A time exit on the same bar keeps its place as the bar's action, so the failed entry does
    // not hide it.
    if (m_position.action != kExitTime)
        m_position.action = type;
    return m_orders.orderPrice;
}

// Runs before the loss stop is tested, so the bar that triggers the stop is part of the figures.
void CTradeSimulator::trackStopLossDetail()
{
    const bool isLong = m_position.direction > 0;
    const double low = m_bar.m_tradingLow;
    double high = m_bar.m_tradingHigh;
    if (isForex() && !isLong)
        high = raiseBySpread(high);
    const double extreme = isLong ? low : high;
    if (m_settings.style.HasStopLoss() && isSet(m_stops.lossLevel) && isSet(extreme) && isSet(m_stops.lossReference) &&
        m_stops.lossReference != 0.0) {
        // The distance left to the stop at the worst price, negative once passed. A long with its
        // stop at 95, a low of 97 and a reference of 100 has 2 left, or 0.02; the smallest value
        // of the trade is kept.
        const double headroom = isLong ? low - m_stops.lossLevel : m_stops.lossLevel - high;
        foldMin(m_detail.stopLossHeadroom, headroom);
        foldMin(m_detail.stopLossHeadroomFraction, headroom / m_stops.lossReference);
    }
    if (isSet(m_trade.entryPrice) && m_trade.entryPrice != 0.0) {
        // How far the bar went against the entry. A bar without that price counts as zero instead
        // of leaving the figure missing.
        const double adverse = isSet(extreme) ? (isLong ? m_trade.entryPrice - low : high - m_trade.entryPrice) : 0.0;
        foldMax(m_detail.adverseUnits, adverse);
        foldMax(m_detail.adverseFraction, adverse / m_trade.entryPrice);
    }
    if (isSet(m_detail.trailBest) && m_detail.trailBest != 0.0) {
        const double trail = isSet(extreme) ? (isLong ? m_detail.trailBest - low : high - m_detail.trailBest) : 0.0;
        foldMax(m_detail.trailUnits, trail);
        foldMax(m_detail.trailFraction, trail / m_detail.trailBest);
    }
    // The flag was set by the entry or by an earlier excursion update, as this step's drawdown
    // update has yet to run. The copy keeps the largest setback met up to the latest new high,
    // while the running figures go on growing.
    if (m_excursions.newHigh) {
        m_detail.trailUnitsAtHigh = m_detail.trailUnits;
        m_detail.trailFractionAtHigh = m_detail.trailFraction;
    }
}

void CTradeSimulator::trackStopProfitDetail()
{
    const bool isLong = m_position.direction > 0;
    const double high = m_bar.m_tradingHigh;
    double low = m_bar.m_tradingLow;
    if (isForex() && !isLong)
        low = raiseBySpread(low);
    const double extreme = isLong ? high : low;
    // The distance left to the target at the best price: a long with a target of 110, a high of
    // 108 and a reference of 100 has 2 left, or 0.02.
    if (m_settings.style.HasProfitStop() && isSet(m_stops.profitLevel) && isSet(extreme) &&
        isSet(m_stops.profitReference) && m_stops.profitReference != 0.0) {
        const double headroom = isLong ? m_stops.profitLevel - high : low - m_stops.profitLevel;
        foldMin(m_detail.stopProfitHeadroom, headroom);
        foldMin(m_detail.stopProfitHeadroomFraction, headroom / m_stops.profitReference);
    }
    if (isSet(m_trade.entryPrice) && m_trade.entryPrice != 0.0) {
        // The largest move in favour of the entry, measured within the bar and so possibly beyond
        // what the closing values show.
        const double favourable =
            isSet(extreme) ? (isLong ? high - m_trade.entryPrice : m_trade.entryPrice - low) : 0.0;
        foldMax(m_detail.favourableUnits, favourable);
        foldMax(m_detail.favourableFraction, favourable / m_trade.entryPrice);
    }
}

inline bool CTradeSimulator::stopLossTouched() const
{
    if (!m_settings.style.HasStopLoss() || IsMissing(m_stops.lossLevel))
        return false;
    // A long is stopped by the low and a short by the high, and reaching the level exactly is
    // enough. A FOREX short buys back, so its high includes the spread.
    if (m_position.direction > 0)
        return isSet(m_bar.m_tradingLow) && m_bar.m_tradingLow <= m_stops.lossLevel;
    const double high = isForex() ? raiseBySpread(m_bar.m_tradingHigh) : m_bar.m_tradingHigh;
    return isSet(high) && high >= m_stops.lossLevel;
}

inline bool CTradeSimulator::stopProfitTouched() const
{
    if (!m_settings.style.HasProfitStop() || IsMissing(m_stops.profitLevel))
        return false;
    if (m_position.direction > 0)
        return isSet(m_bar.m_tradingHigh) && m_bar.m_tradingHigh >= m_stops.profitLevel;
    const double low = isForex() ? raiseBySpread(m_bar.m_tradingLow) : m_bar.m_tradingLow;
    return isSet(low) && low <= m_stops.profitLevel;
}

inline void CTradeSimulator::checkMargin()
{
    if (isForex() || isFutures()) {
        // What remains of the equity after the margin. With a requirement of 2000 and an equity of
        // 1900 it is -100 and the position is closed. The minimum is folded in first, so the trade
        // record contains the value that caused the call.
        const double left = equityAtBasis() - GetMarginRequirement(kMissingValue);
        foldMin(m_trade.minMarginLeft, left);
        if (left < 0.0)
            setStepResult(exitPosition(kExitMarginCall));
    } else if (m_settings.style.m_investment != 0.0 && isSet(m_trade.entryCommission) &&
               equityAtBasis() < m_trade.entryCommission) {
        // Other markets have no margin here: the position ends once the equity no longer covers an
        // amount like the entry commission. Without an investment there is no limit to fall below.
        setStepResult(exitPosition(kExitMarginCall));
    }
}

void CTradeSimulator::updateTrailingStops()
{
    const bool isLong = m_position.direction > 0;
    double basis = m_bar.m_trailBasis;
    if (isForex() && !isLong)
        basis = raiseBySpread(basis);
    const bool present = isSet(basis);
    // Better means higher for a long and lower for a short. A missing reference is beaten by
    // whatever comes, so the first basis sets it.
    auto beyond = [isLong](double value, double reference) {
        return IsMissing(reference) || (isLong ? value > reference : value < reference);
    };
    if ((m_settings.requiredStatistics & kStatDetail) && present && beyond(basis, m_detail.trailBest))
        m_detail.trailBest = basis;
    if (m_settings.style.HasTrailingStopLoss()) {
        if (!present) {
            // A bar without a basis takes the level away, which stopLossTouched reads as no stop.
            m_stops.lossLevel = kMissingValue;
        } else if (beyond(basis, m_stops.lossReference)) {
            // The stop follows the price in the favourable direction alone: after a long's
            // reference rose from 100 to 104, a basis of 102 changes nothing.
            m_stops.lossReference = basis;
            m_stops.lossLevel = m_settings.style.GetStopLossPrice(basis, isLong);
        }
    }
    if (m_settings.style.HasTrailingStopLength()) {
        if (!present) {
            m_stops.lengthCounter = 0;
        } else if (beyond(basis, m_stops.lengthReference)) {
            m_stops.lengthReference = basis;
            // A new best price starts the count again. With 7 bars since the entry and a stop
            // length of 5 the counter becomes 13, and the headroom 13 - 12 - 1 reaches zero at bar
            // 12, five bars after the new best.
            m_stops.lengthCounter = static_cast<std::int16_t>(GetBarsSinceChange() + m_settings.style.m_stopLength + 1);
        }
    }
}

// Folds one price into the extremes of the open trade. The price must already include the spread
// where it applies, and the position must still be open, since the equity and value calls depend
// on it.
void CTradeSimulator::updateExcursions(double price)
{
    const double gain = GetEquity(price, false, true) - m_trade.equityAtEntry;
    foldMax(m_excursions.maxEquityGain, gain);
    foldMin(m_excursions.minEquityGain, gain);
    // The maximum is updated first, so the drop is zero at a new high and negative below it.
    foldMin(m_excursions.maxEquityDrop, gain - m_excursions.maxEquityGain);

    double valueGain = GetPositionValue(price, true) - m_trade.startValue;
    if (m_position.direction < 0)
        valueGain = -valueGain;
    if (IsMissing(m_excursions.maxValueGain) || valueGain > m_excursions.maxValueGain) {
        m_excursions.maxValueGain = valueGain;
        m_excursions.newHigh = 1;
    }
    foldMin(m_excursions.minValueGain, valueGain);
    const double drop = valueGain - m_excursions.maxValueGain;
    foldMin(m_excursions.maxValueDrop, drop);
    // The value at the best moment. A short that started at 1000 with a best gain of 200 stood at
    // 800, so a setback of 40 from there is -0.05.
    const double peak = m_position.direction < 0 ? m_trade.startValue - m_excursions.maxValueGain
                                                 : m_trade.startValue + m_excursions.maxValueGain;
    if (peak != 0.0)
        foldMin(m_excursions.maxValueDropFraction, drop / std::fabs(peak));
}

inline void CTradeSimulator::updateDrawdowns()
{
    if (m_settings.requiredStatistics & kStatDrawdowns) {
        const double base = GetBase();
        if (isSet(base)) {
            const double gain = equityAtBasis() - base;
            // The peak is raised before the fall from it is taken. With a base of 1000, a peak
            // gain of 200 and a gain of 80 now, the fall is -120, and divided by 1200 it gives
            // -0.1.
            m_results.peakGain = std::max(m_results.peakGain, gain);
            m_results.drawdownFromInvestment = std::min(m_results.drawdownFromInvestment, gain);
            const double fromHigh = gain - m_results.peakGain;
            m_results.drawdownFromHigh = std::min(m_results.drawdownFromHigh, fromHigh);
            const double divisor = m_results.peakGain + base;
            // At a peak the quotient is a zero, which never lowers the fraction (nor does NaN):
            // only a fall below the peak pays for the division.
            if (fromHigh < 0.0 && divisor != 0.0)
                m_results.drawdownFromHighFraction = std::min(m_results.drawdownFromHighFraction, fromHigh / divisor);
        }
    }
    if ((m_settings.requiredStatistics & kStatExcursions) && m_position.direction != 0 && isSet(m_bar.m_equityBasis)) {
        // Cleared before the update, so after it the flag tells whether this bar made a new high.
        // A bar without an equity basis leaves flag and extremes alone.
        m_excursions.newHigh = 0;
        double basis = m_bar.m_equityBasis;
        if (isForex() && m_position.direction < 0)
            basis = raiseBySpread(basis);
        updateExcursions(basis);
    }
}

void CTradeSimulator::updateGroups(double gain, double percent, int bars, int type)
{
    const std::uint16_t req = m_settings.requiredStatistics;
    // A trade that just breaks even counts as a loser.
    const bool winner = gain > 0.0;
    // Taken from the entry signal, because exitPosition has already set the direction to zero.
    const bool isLong = m_trade.entrySignal > 0.0;
    // One trade enters up to four groups: a winning short counts in all, winners, short and short
    // winners. Groups that the settings do not ask for stay empty, which Run reports as a missing
    // average.
    int groups[4];
    int count = 0;
    groups[count++] = kGroupAll;
    if (req & kStatWinLoss)
        groups[count++] = winner ? kGroupWinners : kGroupLosers;
    if (req & kStatLongShort) {
        groups[count++] = isLong ? kGroupLong : kGroupShort;
        groups[count++] = isLong ? (winner ? kGroupLongWinners : kGroupLongLosers)
                                 : (winner ? kGroupShortWinners : kGroupShortLosers);
    }
    // Relies on the three stop codes being consecutive. Margin calls and time exits lie outside
    // the range and do not count as stops.
    const bool stop = type >= kExitStopLoss && type <= kExitStopLength;
    const bool extremes = (req & kStatExcursions) != 0;
    const bool hasStart = isSet(m_trade.startValue) && m_trade.startValue != 0.0;
    // Best and worst value gains as fractions of the start value, so that trades of different size
    // compare: 80 on 1000 gives 0.08.
    const double maxFraction =
        hasStart && isSet(m_excursions.maxValueGain) ? m_excursions.maxValueGain / m_trade.startValue : kMissingValue;
    const double minFraction =
        hasStart && isSet(m_excursions.minValueGain) ? m_excursions.minValueGain / m_trade.startValue : kMissingValue;
    for (int i = 0; i < count; ++i) {
        CTradeGroupStatistics& g = m_results.groups[groups[i]];
        ++g.m_tradeCount;
        g.m_totalGain += gain;
        g.m_percentGain += percent;
        g.m_barsInTrades += bars;
        if (stop)
            ++g.m_stopsExecuted;
        if (!extremes)
            continue;
        foldMax(g.m_largestGain, gain);
        foldMin(g.m_smallestGain, gain);
        foldMax(g.m_largestPercentGain, percent);
        foldMin(g.m_smallestPercentGain, percent);
        // A negative length means that no trade has been seen yet, since zero is a possible
        // length.
        if (g.m_longestTrade < 0 || bars > g.m_longestTrade)
            g.m_longestTrade = bars;
        if (g.m_shortestTrade < 0 || bars < g.m_shortestTrade)
            g.m_shortestTrade = bars;
        // A streak belongs to its group, and a trade of the other outcome ends it; the maximum
        // keeps the longest one.
        if (winner) {
            ++g.m_winStreak;
            g.m_lossStreak = 0;
            g.m_maxConsecutiveWinners = std::max(g.m_maxConsecutiveWinners, g.m_winStreak);
        } else {
            ++g.m_lossStreak;
            g.m_winStreak = 0;
            g.m_maxConsecutiveLosers = std::max(g.m_maxConsecutiveLosers, g.m_lossStreak);
        }
        foldMax(g.m_maxTradeEquityGain, m_excursions.maxEquityGain);
        // Drawdowns are zero or negative, so the worst of them is the minimum.
        foldMin(g.m_maxDrawdownFromEntry, m_excursions.minEquityGain);
        foldMin(g.m_maxDrawdownFromTradeHigh, m_excursions.maxEquityDrop);
        foldMin(g.m_maxValueDropFraction, m_excursions.maxValueDropFraction);
        foldMax(g.m_maxValueGainFraction, maxFraction);
        foldMin(g.m_minValueGainFraction, minFraction);
        if (hasStart) {
            // Kept as a sum beside m_percentGain, which Run turns into an average at the end.
            g.m_sumPercentGain += percent;
            if (isSet(maxFraction))
                g.m_sumMaxPercentGain += maxFraction;
        }
    }
}

void CTradeSimulator::addOutOfMarketStretch(int bars)
{
    // Stretches without a position use the trade fields of their own group: the trade count is the
    // number of stretches and the bars are those spent outside. There are no gains to add.
    CTradeGroupStatistics& g = m_results.groups[kGroupOutOfMarket];
    ++g.m_tradeCount;
    g.m_barsInTrades += bars;
    if (g.m_longestTrade < 0 || bars > g.m_longestTrade)
        g.m_longestTrade = bars;
    if (g.m_shortestTrade < 0 || bars < g.m_shortestTrade)
        g.m_shortestTrade = bars;
}
