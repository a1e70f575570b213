#include "engine/trading/TradeSimulator.h"

#include "foundation/numeric/MissingValue.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using foundation::DateTime;
using foundation::IsMissing;
using foundation::kMissingValue;

namespace {

bool isSet(double value)
{
    return !IsMissing(value);
}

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
    return std::lround(date.TimePart() * 86400.0) % 86400;
}

long long dayOf(const DateTime& date)
{
    return static_cast<long long>(std::floor(date.linear()));
}

} // namespace

CTradeSimulator::CTradeSimulator()
{
    ResetStatistics();
}

void CTradeSimulator::ResetStatistics()
{
    for (auto& group : m_groups)
        group.Reset();
    m_dAccount = m_style.m_dInvestment;
    m_dEquityAtEntry = m_dAccount;
    m_dUnits = 0.0;
    m_nPosition = 0;
    m_nReentryBlock = 0;
    m_nAction = 0;
    m_nPendingExitType = 0;
    m_dPendingExitSignal = 0.0;
    m_nStopLengthCounter = 0;
    m_bNewHighFlag = 0;
    m_nLastChangeBar = 1;

    m_dMaxEquityGain = m_dMinEquityGain = m_dMaxEquityDrop = 0.0;
    m_dMaxValueGain = m_dMinValueGain = m_dMaxValueDrop = m_dMaxValueDropFraction = 0.0;
    m_nBarsAtLastHigh = m_nStopLengthHeadroom = m_nHighProfitBars = m_nMinTrailBars = 0;
    m_dPeakGain = m_dDrawdownFromInvestment = m_dDrawdownFromHigh = m_dDrawdownFromHighFraction = 0.0;
    m_dReturnSum = m_dReturnSquareSum = m_dPercentReturnSum = m_dPercentReturnSquareSum = 0.0;
    m_nDownCount = m_nUpCount = 0;
    m_dDownReturnSum = m_dDownReturnSquareSum = m_dDownPercentSum = m_dDownPercentSquareSum = 0.0;
    m_dUpReturnSum = m_dUpReturnSquareSum = m_dUpPercentSum = m_dUpPercentSquareSum = 0.0;
    m_firstDate = m_lastDate = m_entryDate = m_lastBarDate = DateTime(0.0);

    m_dOrderPrice = m_dExitOrderPrice = m_dLimitBasisPrice = kMissingValue;
    m_dStopLengthReference = m_dStopLossReference = m_dStopLossLevel = kMissingValue;
    m_dStopProfitReference = m_dStopProfitLevel = m_dPendingSignal = kMissingValue;
    m_dLastTradingValue = m_dEntryCommission = m_dEntryPrice = m_dEntryLimitPrice = kMissingValue;
    m_dInitialMarginLeft = m_dInitialMarginRequirement = m_dStartValue = m_dEntrySignal = kMissingValue;
    m_dInitialStopLevel = m_dLimitHeadroom = m_dLimitHeadroomFraction = m_dMinMarginLeft = kMissingValue;
    m_dBestSignal = m_dWorstSignal = m_dTrailBest = kMissingValue;
    m_dStopLossHeadroom = m_dStopLossHeadroomFraction = m_dAdverseUnits = m_dAdverseFraction = kMissingValue;
    m_dTrailUnits = m_dTrailFraction = m_dTrailUnitsAtHigh = m_dTrailFractionAtHigh = kMissingValue;
    m_dStopProfitHeadroom = m_dStopProfitHeadroomFraction = kMissingValue;
    m_dFavourableUnits = m_dFavourableFraction = kMissingValue;
    m_dStepResult = m_dTradedSignal = m_dBaseAmount = m_dLastEquityBasis = kMissingValue;
    m_pTradeList = nullptr;
}

// ---- helpers ----

bool CTradeSimulator::usablePrice(double price) const
{
    return isSet(price) && (price > 0.0 || isFutures());
}

double CTradeSimulator::toClosingSide(double price, bool isLong) const
{
    return isForex() ? m_style.AdjustForSpread(price, !isLong, isLong) : price;
}

double CTradeSimulator::pointValue() const
{
    // Money per price unit of a futures contract; one when the tick figures are not known.
    const double tick = m_style.m_dataTrading.m_dMinPriceMovement;
    const double tickValue = m_style.m_dataTrading.m_dMinPriceEquivalent;
    if (IsMissing(tick) || IsMissing(tickValue) || tick == 0.0 || tickValue == 0.0)
        return 1.0;
    return tickValue / tick;
}

inline double CTradeSimulator::openValueAt(double price) const
{
    if (isForex()) {
        double gain = price - m_dEntryPrice;
        if (!(m_style.m_dataTrading.m_lFlags & kDataTradingQuoteCurrencyAccount) && price != 0.0)
            gain /= price;
        return gain * m_dUnits;
    }
    if (isFutures())
        return (price - m_dEntryPrice) * pointValue() * m_dUnits;
    return m_nPosition < 0 ? (price - 2.0 * m_dEntryPrice) * m_dUnits : price * m_dUnits;
}

inline double CTradeSimulator::valuationPrice(double price, bool priceIsAdjusted) const
{
    if (IsMissing(price))
        price = m_dLastEquityBasis;
    if (IsMissing(price))
        return m_dEntryPrice; // no basis seen yet: the position stands at its entry price
    if (isForex() && m_nPosition < 0 && !priceIsAdjusted)
        price = raiseBySpread(price);
    return price;
}

inline double CTradeSimulator::equityAtBasis() const
{
    if (m_nPosition == 0)
        return m_dAccount;
    return m_dAccount + openValueAt(valuationPrice(kMissingValue, false));
}

double CTradeSimulator::GetEquity(double price, bool netOfExitCommission, bool priceIsAdjusted) const
{
    if (m_nPosition == 0)
        return m_dAccount;
    const double p = valuationPrice(price, priceIsAdjusted);
    double equity = m_dAccount + openValueAt(p);
    if (netOfExitCommission) {
        const double commission = m_style.GetCommission(m_dUnits, p);
        if (isSet(commission))
            equity -= commission;
    }
    return equity;
}

double CTradeSimulator::GetPositionValue(double price, bool priceIsAdjusted) const
{
    if (m_nPosition == 0)
        return 0.0;
    double p = valuationPrice(price, priceIsAdjusted);
    if (isFutures())
        p *= pointValue();
    return p * std::fabs(m_dUnits);
}

double CTradeSimulator::GetMarginRequirement(double price) const
{
    if (m_nPosition == 0)
        return 0.0;
    const CUDBDataTradingData& trading = m_style.m_dataTrading;
    if (isFutures()) {
        const double margin = trading.m_dMarginMaint;
        return IsMissing(margin) ? 0.0 : std::fabs(m_dUnits * margin);
    }
    if (isForex()) {
        const double leverage = std::max<double>(m_style.m_nMaximumLeverage, 1.0);
        if (trading.m_lFlags & kDataTradingQuoteCurrencyAccount)
            return std::fabs(m_dUnits * valuationPrice(price, true)) / leverage;
        return std::fabs(m_dUnits) / leverage;
    }
    return 0.0;
}

bool CTradeSimulator::HasInsufficientFunds() const
{
    if (m_nPosition != 0)
        return false;
    if (m_dAccount < 0.0)
        return true;
    double price = m_bar.m_dTradingValue;
    if (IsMissing(price))
        price = m_bar.m_dEquityBasis;
    if (IsMissing(price))
        price = m_dLastEquityBasis;
    double commission = 0.0;
    if (!(m_style.ComputePositionSize(m_dAccount, price, commission) > 0.0))
        return true;
    if (isForex() && !(m_style.ComputePositionSize(m_dAccount, raiseBySpread(price), commission) > 0.0))
        return true;
    return false;
}

bool CTradeSimulator::entryWindowClosed(double timeOfDay) const
{
    const long t = std::lround(timeOfDay * 86400.0) % 86400;
    const CUDBTradingStyleData& s = m_style;
    return (CUDBTradingStyleData::IsTimeSet(s.m_enterStart) && t < secondsOfDay(s.m_enterStart)) ||
           (CUDBTradingStyleData::IsTimeSet(s.m_enterEnd) && t >= secondsOfDay(s.m_enterEnd)) ||
           (CUDBTradingStyleData::IsTimeSet(s.m_exitTime) && t >= secondsOfDay(s.m_exitTime));
}

void CTradeSimulator::setStepResult(double result)
{
    // An exit that is deferred or cannot be made leaves the price of an action already taken.
    if (isSet(result))
        m_dStepResult = result;
}

// ---- whole list ----

void CTradeSimulator::Run(const CSignalAnalysisTradingValuesList& values, CEquityByBarDataPtrList* barList,
                          CEquityByTradeDataPtrList* tradeList, engine::TradeProgress* progress)
{
    if (barList)
        barList->clear();
    if (tradeList)
        tradeList->clear();
    ResetStatistics();
    if (values.empty())
        return;
    m_firstDate = values.front().m_date;
    m_lastDate = values.back().m_date;

    const bool intraday = isIntraday();
    const bool timeExit = intraday && CUDBTradingStyleData::IsTimeSet(m_style.m_exitTime);
    const bool returns = (m_nRequiredStatistics & 0x0F00) != 0;
    const bool lean = !intraday && !(m_nRequiredStatistics & kLeanlessStatistics);
    auto fillRecord = [this](CEquityByBarData& record, double startEquity, double endEquity) {
        record.m_nPosition = m_nPosition;
        record.m_nAction = m_nAction;
        record.m_dAccount = m_dAccount;
        record.m_dOpenValue = endEquity - m_dAccount;
        record.m_dPositionValue = GetPositionValue(kMissingValue, false);
        record.m_dEndEquity = endEquity;
        record.m_dMarginRequirement = GetMarginRequirement(kMissingValue);
        record.m_dLimitPrice = m_dEntryLimitPrice;
        record.m_dStartEquity = startEquity;
        record.m_nStopLengthCounter = m_nStopLengthCounter;
        record.m_nTradeBar = GetBarsSinceChange();
    };

    // The equity at the start of a bar is the one at the end of the bar before: nothing changes
    // between two steps.
    double e0 = equityAtBasis();
    CEquityByBarData record; // filled only with a bar list
    for (const CSignalAnalysisTradingValues& element : values) {
        double recordStart = e0;
        if (barList && timeExit && m_nPosition != 0) {
            const CSignalAnalysisTradingValues previous = m_bar;
            m_bar = element;
            if (secondsOfDay(m_bar.m_date) > secondsOfDay(m_style.m_exitTime) ||
                dayOf(m_bar.m_date) != dayOf(m_lastBarDate)) {
                // Closed at the exit time of the previous bar's day, shown as a bar of its own.
                m_pTradeList = tradeList;
                CEquityByBarData exitRecord;
                exitRecord.m_dSignal = kMissingValue;
                exitRecord.m_dStopLossLevel = m_dStopLossLevel;
                exitRecord.m_dStopProfitLevel = m_dStopProfitLevel;
                exitRecord.m_dActionPrice = exitPosition(kExitTime);
                recordStart = equityAtBasis();
                fillRecord(exitRecord, e0, recordStart);
                exitRecord.m_values = previous;
                exitRecord.m_values.m_date =
                    DateTime(std::floor(m_lastBarDate.Value()) + m_style.m_exitTime.TimePart());
                barList->push_back(exitRecord);
            }
        } else {
            m_bar = element;
        }

        if (barList) {
            record = CEquityByBarData();
            const double s = m_dPendingSignal;
            const bool acts = (s >= 0.5 && m_nPosition != 1 && m_style.AllowsLong()) ||
                              (s <= -0.5 && m_nPosition != -1 && m_style.AllowsShort()) ||
                              (m_nPosition == 1 && s <= -0.2) || (m_nPosition == -1 && s >= 0.2);
            record.m_dSignal = acts && isSet(s) ? s : kMissingValue;
            record.m_dStopLossLevel = m_dStopLossLevel;
            record.m_dStopProfitLevel = m_dStopProfitLevel;
            record.m_values = m_bar;
        }
        double* actionPrice = barList ? &record.m_dActionPrice : nullptr;
        if (lean)
            stepBar<true>(tradeList, actionPrice);
        else
            stepBar<false>(tradeList, actionPrice);

        if (barList || returns) {
            const double e1 = equityAtBasis();
            const double d = e1 - e0;
            // A bar without an equity change adds nothing to any sum (a zero return adds +0.0,
            // which leaves every sum as it is), so flat stretches skip the return statistics.
            const std::uint16_t req = d != 0.0 ? m_nRequiredStatistics : 0;
            const double p = req && e0 > 1e-8 ? d / e0 : kMissingValue;
            if (req & kStatReturns) {
                m_dReturnSum += d;
                m_dReturnSquareSum += d * d;
                if (isSet(p)) {
                    m_dPercentReturnSum += p;
                    m_dPercentReturnSquareSum += p * p;
                }
            }
            if ((req & kStatDownside) && d < 0.0) {
                ++m_nDownCount;
                m_dDownReturnSum += d;
                m_dDownReturnSquareSum += d * d;
                if (isSet(p)) {
                    m_dDownPercentSum += p;
                    m_dDownPercentSquareSum += p * p;
                }
            }
            if ((req & kStatUpside) && d > 0.0) {
                ++m_nUpCount;
                m_dUpReturnSum += d;
                m_dUpReturnSquareSum += d * d;
                if (isSet(p)) {
                    m_dUpPercentSum += p;
                    m_dUpPercentSquareSum += p * p;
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

    if (m_nPosition == 0 && (m_nRequiredStatistics & kStatTrades) && m_nLastChangeBar < m_bar.m_nBarNumber)
        addOutOfMarketStretch(m_bar.m_nBarNumber - m_nLastChangeBar);
    if (m_nPosition != 0) {
        double closing = m_dLastEquityBasis;
        if (isForex() && m_nPosition < 0)
            closing = raiseBySpread(closing);
        m_dExitOrderPrice = closing;
        m_pTradeList = tradeList;
        exitPosition(kExitOpenAtEnd);
    }
    if (m_nRequiredStatistics & kStatTrades) {
        for (auto& group : m_groups) {
            if (group.m_nTradeCount == 0 || IsMissing(group.m_dPercentGain))
                group.m_dPercentGain = kMissingValue;
            else
                group.m_dPercentGain /= group.m_nTradeCount;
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
    if (m_nDataPeriod == 0)
        return;
    const std::uint16_t req = Lean ? m_nRequiredStatistics & ~kLeanlessStatistics : m_nRequiredStatistics;
    m_dStepResult = kMissingValue;
    m_dTradedSignal = m_bar.m_dSignal;
    m_pTradeList = tradeList;
    m_dPendingExitSignal = 0.0;
    m_nAction = 0;
    if (isSet(m_bar.m_dEquityBasis))
        m_dLastEquityBasis = m_bar.m_dEquityBasis;

    const bool intraday = !Lean && isIntraday();
    if (m_nPosition != 0 && intraday && CUDBTradingStyleData::IsTimeSet(m_style.m_exitTime) &&
        (secondsOfDay(m_bar.m_date) >= secondsOfDay(m_style.m_exitTime) || dayOf(m_bar.m_date) != dayOf(m_lastBarDate)))
        setStepResult(exitPosition(kExitTime));

    if (isSet(m_dPendingSignal)) {
        const double s = m_dPendingSignal;
        const bool exitSignalled = (m_nPosition == 1 && s <= -0.2) || (m_nPosition == -1 && s >= 0.2);
        if (m_nPosition == 0 || (!exitSignalled && !(req & kStatExcursions))) {
            if (m_nReentryBlock != 0) {
                double threshold = DBL_MAX;
                switch (m_style.GetReentryMode()) {
                case kReentryAfterAnyOtherSignal:
                    threshold = 0.5;
                    break;
                case kReentryAfterHoldOrExit:
                    threshold = 0.2;
                    break;
                case kReentryAfterExit:
                    threshold = -0.2;
                    break;
                case kReentryAfterOpposingEntry:
                    threshold = -0.5;
                    break;
                default:
                    break;
                }
                if ((m_nReentryBlock == -1 ? -s : s) < threshold)
                    m_nReentryBlock = 0;
            }
        } else if (exitSignalled) {
            setStepResult(exitPosition(kExitSignal));
        } else if (m_nPosition == 1) {
            if (s > m_dBestSignal)
                m_dBestSignal = s;
            else if (s < m_dWorstSignal)
                m_dWorstSignal = s;
        } else {
            if (s < m_dBestSignal)
                m_dBestSignal = s;
            else if (s > m_dWorstSignal)
                m_dWorstSignal = s;
        }

        if (m_nPosition == 0) {
            int direction = 0;
            if (s >= 0.5 && m_style.AllowsLong())
                direction = 1;
            else if (s <= -0.5 && m_style.AllowsShort())
                direction = -1;
            if (direction != 0) {
                if (intraday && entryWindowClosed(m_bar.m_date.TimePart()))
                    m_dStepResult = recordFailedEntry(kFailTime);
                else if (m_nReentryBlock != 0)
                    m_dStepResult = recordFailedEntry(kFailReentry);
                else if (checkLimitEntry(direction))
                    setStepResult(enterPosition());
            }
        }
    }

    const bool detail = (req & kStatDetail) != 0;
    if (m_nPosition != 0) {
        // An exit may be deferred to the next bar (stops acting as exit signals): each check
        // looks at the position again.
        if (detail)
            trackStopLossDetail();
        if (stopLossTouched())
            setStepResult(exitPosition(kExitStopLoss));
        if (m_nPosition != 0 && detail)
            trackStopProfitDetail();
        if (m_nPosition != 0 && stopProfitTouched())
            setStepResult(exitPosition(kExitStopProfit));
        if (m_nPosition != 0 && m_style.HasStopLength() && m_nStopLengthCounter != 0) {
            const int headroom = m_nStopLengthCounter - GetBarsSinceChange() - 1;
            m_nStopLengthHeadroom = std::min(m_nStopLengthHeadroom, headroom);
            if (headroom < 1)
                setStepResult(exitPosition(kExitStopLength));
        }
        if (m_nPosition != 0 && detail)
            updateHighProfitCounters();
        if (m_nPosition != 0)
            checkMargin();
    }

    prepareOrders();

    if (m_nPosition != 0 && (m_style.HasTrailingStopLoss() || m_style.HasTrailingStopLength() || detail))
        updateTrailingStops();
    if (req & (kStatDrawdowns | kStatExcursions))
        updateDrawdowns();
    if (req & kStatTradedSignal)
        applyStyleToSignal();

    if (out)
        *out = m_dStepResult;
    if (intraday) {
        m_lastBarDate = m_bar.m_date;
        if (isSet(m_bar.m_dTradingValue))
            m_dLastTradingValue = m_bar.m_dTradingValue;
    }
}

inline void CTradeSimulator::prepareOrders()
{
    double signal = m_bar.m_dSignal;
    if (signal == DBL_MAX) // close what is open
        signal = m_nPosition > 0 ? -0.3 : m_nPosition < 0 ? 0.3 : 0.0;
    m_dPendingSignal = signal;
    if (m_dPendingExitSignal != 0.0) {
        // A stop acting as an exit signal replaces a bar signal that would not exit; when the
        // bar's own signal exits, the exit is an ordinary signal exit and blocks no re-entry.
        if ((m_dPendingExitSignal == -0.2 && signal > -0.2) || (m_dPendingExitSignal == 0.2 && signal < 0.2)) {
            m_dPendingSignal = m_dPendingExitSignal;
        } else {
            m_nPendingExitType = 0;
            m_nReentryBlock = 0;
        }
    }
    const double s = m_dPendingSignal;
    if (std::fabs(s) >= 0.2) { // never the missing value

        m_dExitOrderPrice = m_bar.m_dTradingValue;
        m_dLimitBasisPrice = m_bar.m_dLimitBasis;
        if (isForex() && s > 0.0) {
            m_dExitOrderPrice = raiseBySpread(m_dExitOrderPrice);
            m_dLimitBasisPrice = raiseBySpread(m_dLimitBasisPrice);
        }
        m_dOrderPrice =
            m_style.HasLimitOrders() ? m_style.GetLimitPrice(m_dLimitBasisPrice, s >= 0.5) : m_dExitOrderPrice;
    } else {
        m_dExitOrderPrice = m_dLimitBasisPrice = m_dOrderPrice = kMissingValue;
    }
}

bool CTradeSimulator::checkLimitEntry(int direction)
{
    const bool limits = m_style.HasLimitOrders();
    const bool detail = (m_nRequiredStatistics & kStatDetail) != 0;
    if (!limits && !detail)
        return true;
    double high = m_bar.m_dTradingHigh, low = m_bar.m_dTradingLow, open = m_bar.m_dTradingOpen;
    if (isForex() && direction > 0) {
        high = raiseBySpread(high);
        low = raiseBySpread(low);
        open = raiseBySpread(open);
    }
    if (detail) {
        m_dLimitHeadroom = m_dLimitHeadroomFraction = kMissingValue;
        const double basis = m_dLimitBasisPrice;
        if (isSet(basis) && basis != 0.0) {
            if (direction > 0 && isSet(low))
                m_dLimitHeadroom = basis - low;
            else if (direction < 0 && isSet(high))
                m_dLimitHeadroom = high - basis;
            if (isSet(m_dLimitHeadroom))
                m_dLimitHeadroomFraction = m_dLimitHeadroom / basis;
        }
    }
    if (!limits)
        return true;
    if (IsMissing(m_dOrderPrice))
        return false;
    if (direction > 0) {
        if (isSet(low) && low <= m_dOrderPrice) {
            if (isSet(open)) {
                if (open < m_dOrderPrice)
                    m_dOrderPrice = open;
            } else if (isSet(high) && high < m_dOrderPrice) {
                m_dOrderPrice = high;
            }
            return true;
        }
    } else {
        if (isSet(high) && high >= m_dOrderPrice) {
            if (isSet(open)) {
                if (open > m_dOrderPrice)
                    m_dOrderPrice = open;
            } else if (isSet(low) && low > m_dOrderPrice) {
                m_dOrderPrice = low;
            }
            return true;
        }
    }
    m_dStepResult = recordFailedEntry(kFailLimit);
    return false;
}

double CTradeSimulator::enterPosition()
{
    const double s = m_dPendingSignal;
    if (!(std::fabs(s) >= 0.5) || !usablePrice(m_dOrderPrice))
        return kMissingValue;
    const bool isLong = s >= 0.5;
    double price = m_dOrderPrice;
    if (!(m_style.HasLimitOrders() && m_style.m_dLimit > 0.0))
        price = m_style.ApplySlippage(price, isLong, m_bar.m_dTradingHigh, m_bar.m_dTradingLow);
    if (!usablePrice(price))
        return kMissingValue;
    double commission = 0.0;
    const double units = m_style.ComputePositionSize(m_dAccount, price, commission);
    if (!(units > 0.0) || !(m_dAccount >= 0.0 && m_dAccount <= 1e300))
        return kMissingValue;

    if ((m_nRequiredStatistics & kStatTrades) && m_nLastChangeBar < m_bar.m_nBarNumber)
        addOutOfMarketStretch(m_bar.m_nBarNumber - m_nLastChangeBar);
    if (IsMissing(m_dBaseAmount)) {
        m_dBaseAmount = units * price + commission;
        if (m_style.m_dInvestment == 0.0)
            m_dAccount = m_dBaseAmount;
    }

    m_nLastChangeBar = m_bar.m_nBarNumber;
    m_dEntryCommission = commission;
    m_entryDate = m_bar.m_date;
    m_dEntryPrice = price;
    m_dEquityAtEntry = equityAtBasis();
    m_dEntryLimitPrice = m_style.HasLimitOrders() ? m_dOrderPrice : kMissingValue;
    m_dEntrySignal = s;
    m_dUnits = isLong ? units : -units;
    m_nPosition = isLong ? 1 : -1;
    m_dStartValue = GetPositionValue(price, true);
    if (isForex() || isFutures())
        m_dAccount -= commission;
    else
        m_dAccount -= units * price + commission; // a short's proceeds are set aside as collateral

    const double adjusted = toClosingSide(price, isLong);
    m_dInitialMarginRequirement = GetMarginRequirement(adjusted);
    m_dInitialMarginLeft = m_dMinMarginLeft = GetEquity(adjusted, false, true) - m_dInitialMarginRequirement;

    m_dMaxEquityGain = m_dMinEquityGain = m_dMaxEquityDrop = 0.0;
    m_dMaxValueGain = m_dMinValueGain = m_dMaxValueDrop = m_dMaxValueDropFraction = 0.0;
    if (m_nRequiredStatistics & kStatExcursions) {
        m_dBestSignal = m_dWorstSignal = s;
        m_bNewHighFlag = 1;
    }

    m_dInitialStopLevel = kMissingValue;
    if (m_style.HasStopLoss()) {
        m_dStopLossReference = adjusted;
        m_dStopLossLevel = m_dInitialStopLevel = m_style.GetStopLossPrice(adjusted, isLong);
    }
    if (m_style.HasProfitStop()) {
        m_dStopProfitReference = price;
        m_dStopProfitLevel = m_style.GetStopProfitPrice(price, isLong);
    }
    if (m_style.HasStopLength()) {
        m_nStopLengthCounter = m_style.m_nStopLength;
        m_nStopLengthHeadroom = m_style.m_nStopLength;
        m_dStopLengthReference = adjusted;
    }
    if (m_nRequiredStatistics & kStatDetail) {
        // The limit headroom belongs to this entry and stays.
        m_dStopLossHeadroom = m_dStopLossHeadroomFraction = m_dAdverseUnits = m_dAdverseFraction = kMissingValue;
        m_dTrailUnits = m_dTrailFraction = m_dTrailUnitsAtHigh = m_dTrailFractionAtHigh = kMissingValue;
        m_dStopProfitHeadroom = m_dStopProfitHeadroomFraction = kMissingValue;
        m_dFavourableUnits = m_dFavourableFraction = kMissingValue;
        m_dTrailBest = adjusted;
        m_nHighProfitBars = m_nMinTrailBars = 1;
        m_nBarsAtLastHigh = 0;
    }
    return price;
}

double CTradeSimulator::exitPosition(int type)
{
    if (m_nPosition == 0)
        return kMissingValue;
    const bool isLong = m_nPosition > 0;
    if ((type >= kExitStopLoss && type <= kExitStopLength && m_style.StopsActAsExitSignals()) ||
        type == kExitStopLength) {
        m_dPendingExitSignal = isLong ? -0.2 : 0.2;
        m_nReentryBlock = m_nPosition;
        m_nPendingExitType = type;
        return kMissingValue;
    }

    double price = kMissingValue;
    switch (type) {
    case kExitStopLoss:
    case kExitStopProfit: {
        price = type == kExitStopLoss ? m_dStopLossLevel : m_dStopProfitLevel;
        if (m_nLastChangeBar < m_bar.m_nBarNumber && isSet(price)) {
            // A bar that opens beyond the level fills at its open.
            double open = m_bar.m_dTradingOpen, high = m_bar.m_dTradingHigh, low = m_bar.m_dTradingLow;
            if (isForex() && !isLong) {
                open = raiseBySpread(open);
                high = raiseBySpread(high);
                low = raiseBySpread(low);
            }
            const bool fallsThrough = (type == kExitStopLoss) == isLong;
            if (fallsThrough) {
                if (isSet(open)) {
                    if (open < price)
                        price = open;
                } else if (isSet(high) && high < price) {
                    price = high;
                }
            } else {
                if (isSet(open)) {
                    if (open > price)
                        price = open;
                } else if (isSet(low) && low > price) {
                    price = low;
                }
            }
        }
        m_nReentryBlock = m_nPosition;
        break;
    }
    case kExitStopLength:
    case kExitMarginCall:
        if (isSet(m_bar.m_dTradingValue) && m_bar.m_dTradingValue > 0.0)
            price = m_bar.m_dTradingValue;
        else if (isSet(m_bar.m_dEquityBasis))
            price = m_bar.m_dEquityBasis;
        else
            price = m_dLastEquityBasis;
        if (isForex() && !isLong)
            price = raiseBySpread(price);
        if (type == kExitStopLength)
            m_nReentryBlock = m_nPosition;
        break;
    case kExitTime:
        price = m_dLastTradingValue;
        if (isForex() && !isLong)
            price = raiseBySpread(price);
        break;
    default:
        price = m_dExitOrderPrice;
        break;
    }
    if (!usablePrice(price)) {
        m_nReentryBlock = 0;
        return kMissingValue;
    }
    if (m_pTradeList)
        updateExcursions(price);
    const double fill =
        m_style.ApplySlippage(price, !isLong, m_bar.m_dTradingHigh, m_bar.m_dTradingLow, type == kExitTime);
    if (!usablePrice(fill)) {
        m_nReentryBlock = 0;
        return kMissingValue;
    }
    if (type == kExitSignal && m_nPendingExitType != 0) {
        type = m_nPendingExitType;
        m_nPendingExitType = 0;
    }

    const double value = GetPositionValue(fill, true);
    const double proceeds = openValueAt(fill);
    double commission = type == kExitOpenAtEnd ? 0.0 : m_style.GetCommission(m_dUnits, fill);
    if (IsMissing(commission))
        commission = 0.0;
    int bars = GetBarsSinceChange();
    if (type == kExitTime)
        --bars;
    else if (type == kExitOpenAtEnd)
        ++bars;
    const double units = m_dUnits;
    const int position = m_nPosition;
    m_dAccount += proceeds - commission;
    m_dUnits = 0.0;
    m_nPosition = 0;
    m_nAction = type;
    m_nLastChangeBar = m_bar.m_nBarNumber;

    if (m_pTradeList) {
        CEquityByTradeData trade;
        trade.m_nBars = bars;
        trade.m_nExitType = type;
        trade.m_dEntryCommission = m_dEntryCommission;
        trade.m_entryDate = m_entryDate;
        trade.m_dEntryPrice = m_dEntryPrice;
        trade.m_dEntrySignal = m_dEntrySignal;
        trade.m_dEquityAfter = m_dAccount;
        trade.m_dEquityBefore = m_dEquityAtEntry;
        trade.m_dExitCommission = commission;
        if (type == kExitTime)
            trade.m_exitDate = DateTime(std::floor(m_lastBarDate.Value()) + m_style.m_exitTime.TimePart());
        else if (type != kExitOpenAtEnd)
            trade.m_exitDate = m_bar.m_date;
        trade.m_dExitPrice = fill;
        trade.m_dExitSignal = m_dPendingSignal;
        trade.m_dLimitPrice = m_dEntryLimitPrice;
        trade.m_dInitialMarginLeft = m_dInitialMarginLeft;
        trade.m_dInitialMarginRequirement = m_dInitialMarginRequirement;
        trade.m_dMinMarginLeft = m_dMinMarginLeft;
        trade.m_nDirection = position;
        trade.m_dStartValue = m_dStartValue;
        trade.m_dEndValue = value;
        trade.m_nStopLengthAllowed = m_nStopLengthCounter;
        trade.m_dInitialStopLevel = m_dInitialStopLevel;
        trade.m_dStopLossLevel = m_dStopLossLevel;
        trade.m_dStopProfitLevel = m_dStopProfitLevel;
        trade.m_dLimitHeadroom = m_dLimitHeadroom;
        trade.m_dLimitHeadroomFraction = m_dLimitHeadroomFraction;
        trade.m_dMaxEquityGain = m_dMaxEquityGain;
        trade.m_dMinEquityGain = m_dMinEquityGain;
        trade.m_dMaxEquityDrop = m_dMaxEquityDrop;
        trade.m_dMaxValueGain = m_dMaxValueGain;
        trade.m_dMinValueGain = m_dMinValueGain;
        trade.m_dMaxValueDrop = m_dMaxValueDrop;
        trade.m_dMaxValueDropFraction = m_dMaxValueDropFraction;
        trade.m_dBestSignal = m_dBestSignal;
        trade.m_dWorstSignal = m_dWorstSignal;
        trade.m_nStopLengthHeadroom = m_nStopLengthHeadroom;
        trade.m_nHighProfitBars = m_nHighProfitBars;
        trade.m_nMinTrailBars = m_nMinTrailBars;
        trade.m_dStopLossHeadroom = m_dStopLossHeadroom;
        trade.m_dStopLossHeadroomFraction = m_dStopLossHeadroomFraction;
        trade.m_dAdverseUnits = m_dAdverseUnits;
        trade.m_dAdverseFraction = m_dAdverseFraction;
        trade.m_dTrailUnits = m_dTrailUnitsAtHigh;
        trade.m_dTrailFraction = m_dTrailFractionAtHigh;
        trade.m_dStopProfitHeadroom = m_dStopProfitHeadroom;
        trade.m_dStopProfitHeadroomFraction = m_dStopProfitHeadroomFraction;
        trade.m_dFavourableUnits = m_dFavourableUnits;
        trade.m_dFavourableFraction = m_dFavourableFraction;
        trade.m_dUnits = std::fabs(units);
        trade.ComputeProfit(m_style);
        m_pTradeList->push_back(trade);
    }

    if (m_nRequiredStatistics & kStatTrades) {
        const double gain = m_dAccount - m_dEquityAtEntry;
        double percent = 0.0;
        if (m_dStartValue != 0.0 && isSet(m_dStartValue)) {
            percent = (value - m_dStartValue) / m_dStartValue;
            if (position < 0)
                percent = -percent;
        }
        updateGroups(gain, percent, bars, type);
    }

    // The traded signal shows the exit within the closed position's exit band.
    double& traded = m_dTradedSignal;
    if (isSet(m_dPendingSignal)) {
        traded = m_dPendingSignal;
        if (position > 0) {
            if (traded > -0.2)
                traded = -0.2;
            else if (traded <= -0.5)
                traded = -0.499;
        } else {
            if (traded < 0.2)
                traded = 0.2;
            else if (traded >= 0.5)
                traded = 0.499;
        }
    }
    m_dStopLossReference = m_dStopLossLevel = kMissingValue;
    m_dStopProfitReference = m_dStopProfitLevel = kMissingValue;
    m_dStopLengthReference = kMissingValue;
    m_nStopLengthCounter = 0;
    m_dTrailBest = kMissingValue;
    return fill;
}

double CTradeSimulator::recordFailedEntry(int type)
{
    m_dInitialStopLevel = kMissingValue;
    const bool isLong = m_dPendingSignal > 0.0;
    if (type != kFailReentry && m_pTradeList) {
        CEquityByTradeData trade;
        trade.m_nBars = 0;
        trade.m_nExitType = type;
        trade.m_entryDate = trade.m_exitDate = m_bar.m_date;
        trade.m_dEntryPrice = trade.m_dLimitPrice = m_dOrderPrice;
        trade.m_dEntrySignal = m_dPendingSignal;
        trade.m_dEquityBefore = trade.m_dEquityAfter = m_dAccount;
        trade.m_dInitialMarginLeft = trade.m_dMinMarginLeft = m_dAccount;
        trade.m_nDirection = isLong ? 1 : -1;
        double exitPrice =
            type == kFailLimit ? (isLong ? m_bar.m_dTradingLow : m_bar.m_dTradingHigh) : m_bar.m_dTradingValue;
        if (isForex() && isLong)
            exitPrice = raiseBySpread(exitPrice);
        trade.m_dExitPrice = exitPrice;
        trade.m_dUnits = 0.0;
        m_pTradeList->push_back(trade);
    }
    if (type == kFailLimit && (m_nRequiredStatistics & kStatTrades)) {
        ++m_groups[kGroupAll].m_nLimitsNotReached;
        ++m_groups[isLong ? kGroupLong : kGroupShort].m_nLimitsNotReached;
    }
    if (m_nAction != kExitTime)
        m_nAction = type;
    return m_dOrderPrice;
}

void CTradeSimulator::trackStopLossDetail()
{
    const bool isLong = m_nPosition > 0;
    const double low = m_bar.m_dTradingLow;
    double high = m_bar.m_dTradingHigh;
    if (isForex() && !isLong)
        high = raiseBySpread(high);
    const double extreme = isLong ? low : high;
    if (m_style.HasStopLoss() && isSet(m_dStopLossLevel) && isSet(extreme) && isSet(m_dStopLossReference) &&
        m_dStopLossReference != 0.0) {
        const double headroom = isLong ? low - m_dStopLossLevel : m_dStopLossLevel - high;
        foldMin(m_dStopLossHeadroom, headroom);
        foldMin(m_dStopLossHeadroomFraction, headroom / m_dStopLossReference);
    }
    if (isSet(m_dEntryPrice) && m_dEntryPrice != 0.0) {
        const double adverse = isSet(extreme) ? (isLong ? m_dEntryPrice - low : high - m_dEntryPrice) : 0.0;
        foldMax(m_dAdverseUnits, adverse);
        foldMax(m_dAdverseFraction, adverse / m_dEntryPrice);
    }
    if (isSet(m_dTrailBest) && m_dTrailBest != 0.0) {
        const double trail = isSet(extreme) ? (isLong ? m_dTrailBest - low : high - m_dTrailBest) : 0.0;
        foldMax(m_dTrailUnits, trail);
        foldMax(m_dTrailFraction, trail / m_dTrailBest);
    }
    if (m_bNewHighFlag) {
        m_dTrailUnitsAtHigh = m_dTrailUnits;
        m_dTrailFractionAtHigh = m_dTrailFraction;
    }
}

void CTradeSimulator::trackStopProfitDetail()
{
    const bool isLong = m_nPosition > 0;
    const double high = m_bar.m_dTradingHigh;
    double low = m_bar.m_dTradingLow;
    if (isForex() && !isLong)
        low = raiseBySpread(low);
    const double extreme = isLong ? high : low;
    if (m_style.HasProfitStop() && isSet(m_dStopProfitLevel) && isSet(extreme) && isSet(m_dStopProfitReference) &&
        m_dStopProfitReference != 0.0) {
        const double headroom = isLong ? m_dStopProfitLevel - high : low - m_dStopProfitLevel;
        foldMin(m_dStopProfitHeadroom, headroom);
        foldMin(m_dStopProfitHeadroomFraction, headroom / m_dStopProfitReference);
    }
    if (isSet(m_dEntryPrice) && m_dEntryPrice != 0.0) {
        const double favourable = isSet(extreme) ? (isLong ? high - m_dEntryPrice : m_dEntryPrice - low) : 0.0;
        foldMax(m_dFavourableUnits, favourable);
        foldMax(m_dFavourableFraction, favourable / m_dEntryPrice);
    }
}

inline bool CTradeSimulator::stopLossTouched() const
{
    if (!m_style.HasStopLoss() || IsMissing(m_dStopLossLevel))
        return false;
    if (m_nPosition > 0)
        return isSet(m_bar.m_dTradingLow) && m_bar.m_dTradingLow <= m_dStopLossLevel;
    const double high = isForex() ? raiseBySpread(m_bar.m_dTradingHigh) : m_bar.m_dTradingHigh;
    return isSet(high) && high >= m_dStopLossLevel;
}

inline bool CTradeSimulator::stopProfitTouched() const
{
    if (!m_style.HasProfitStop() || IsMissing(m_dStopProfitLevel))
        return false;
    if (m_nPosition > 0)
        return isSet(m_bar.m_dTradingHigh) && m_bar.m_dTradingHigh >= m_dStopProfitLevel;
    const double low = isForex() ? raiseBySpread(m_bar.m_dTradingLow) : m_bar.m_dTradingLow;
    return isSet(low) && low <= m_dStopProfitLevel;
}

inline void CTradeSimulator::checkMargin()
{
    if (isForex() || isFutures()) {
        const double left = equityAtBasis() - GetMarginRequirement(kMissingValue);
        foldMin(m_dMinMarginLeft, left);
        if (left < 0.0)
            setStepResult(exitPosition(kExitMarginCall));
    } else if (m_style.m_dInvestment != 0.0 && isSet(m_dEntryCommission) && equityAtBasis() < m_dEntryCommission) {
        setStepResult(exitPosition(kExitMarginCall));
    }
}

void CTradeSimulator::updateTrailingStops()
{
    const bool isLong = m_nPosition > 0;
    double basis = m_bar.m_dTrailBasis;
    if (isForex() && !isLong)
        basis = raiseBySpread(basis);
    const bool present = isSet(basis);
    auto beyond = [isLong](double value, double reference) {
        return IsMissing(reference) || (isLong ? value > reference : value < reference);
    };
    if ((m_nRequiredStatistics & kStatDetail) && present && beyond(basis, m_dTrailBest))
        m_dTrailBest = basis;
    if (m_style.HasTrailingStopLoss()) {
        if (!present) {
            m_dStopLossLevel = kMissingValue;
        } else if (beyond(basis, m_dStopLossReference)) {
            m_dStopLossReference = basis;
            m_dStopLossLevel = m_style.GetStopLossPrice(basis, isLong);
        }
    }
    if (m_style.HasTrailingStopLength()) {
        if (!present) {
            m_nStopLengthCounter = 0;
        } else if (beyond(basis, m_dStopLengthReference)) {
            m_dStopLengthReference = basis;
            m_nStopLengthCounter = static_cast<std::int16_t>(GetBarsSinceChange() + m_style.m_nStopLength + 1);
        }
    }
}

void CTradeSimulator::updateExcursions(double price)
{
    const double gain = GetEquity(price, false, true) - m_dEquityAtEntry;
    foldMax(m_dMaxEquityGain, gain);
    foldMin(m_dMinEquityGain, gain);
    foldMin(m_dMaxEquityDrop, gain - m_dMaxEquityGain);

    double valueGain = GetPositionValue(price, true) - m_dStartValue;
    if (m_nPosition < 0)
        valueGain = -valueGain;
    if (IsMissing(m_dMaxValueGain) || valueGain > m_dMaxValueGain) {
        m_dMaxValueGain = valueGain;
        m_bNewHighFlag = 1;
    }
    foldMin(m_dMinValueGain, valueGain);
    const double drop = valueGain - m_dMaxValueGain;
    foldMin(m_dMaxValueDrop, drop);
    const double peak = m_nPosition < 0 ? m_dStartValue - m_dMaxValueGain : m_dStartValue + m_dMaxValueGain;
    if (peak != 0.0)
        foldMin(m_dMaxValueDropFraction, drop / std::fabs(peak));
}

void CTradeSimulator::updateDrawdowns()
{
    if (m_nRequiredStatistics & kStatDrawdowns) {
        const double base = GetBase();
        if (isSet(base)) {
            const double gain = equityAtBasis() - base;
            m_dPeakGain = std::max(m_dPeakGain, gain);
            m_dDrawdownFromInvestment = std::min(m_dDrawdownFromInvestment, gain);
            const double fromHigh = gain - m_dPeakGain;
            m_dDrawdownFromHigh = std::min(m_dDrawdownFromHigh, fromHigh);
            const double divisor = m_dPeakGain + base;
            if (divisor != 0.0)
                m_dDrawdownFromHighFraction = std::min(m_dDrawdownFromHighFraction, fromHigh / divisor);
        }
    }
    if ((m_nRequiredStatistics & kStatExcursions) && m_nPosition != 0 && isSet(m_bar.m_dEquityBasis)) {
        m_bNewHighFlag = 0;
        double basis = m_bar.m_dEquityBasis;
        if (isForex() && m_nPosition < 0)
            basis = raiseBySpread(basis);
        updateExcursions(basis);
    }
}

void CTradeSimulator::updateGroups(double gain, double percent, int bars, int type)
{
    const std::uint16_t req = m_nRequiredStatistics;
    const bool winner = gain > 0.0;
    const bool isLong = m_dEntrySignal > 0.0;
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
    const bool stop = type >= kExitStopLoss && type <= kExitStopLength;
    const bool extremes = (req & kStatExcursions) != 0;
    const bool hasStart = isSet(m_dStartValue) && m_dStartValue != 0.0;
    const double maxFraction = hasStart && isSet(m_dMaxValueGain) ? m_dMaxValueGain / m_dStartValue : kMissingValue;
    const double minFraction = hasStart && isSet(m_dMinValueGain) ? m_dMinValueGain / m_dStartValue : kMissingValue;
    for (int i = 0; i < count; ++i) {
        CTradeGroupStatistics& g = m_groups[groups[i]];
        ++g.m_nTradeCount;
        g.m_dTotalGain += gain;
        g.m_dPercentGain += percent;
        g.m_nBarsInTrades += bars;
        if (stop)
            ++g.m_nStopsExecuted;
        if (!extremes)
            continue;
        foldMax(g.m_dLargestGain, gain);
        foldMin(g.m_dSmallestGain, gain);
        foldMax(g.m_dLargestPercentGain, percent);
        foldMin(g.m_dSmallestPercentGain, percent);
        if (g.m_nLongestTrade < 0 || bars > g.m_nLongestTrade)
            g.m_nLongestTrade = bars;
        if (g.m_nShortestTrade < 0 || bars < g.m_nShortestTrade)
            g.m_nShortestTrade = bars;
        if (winner) {
            ++g.m_nWinStreak;
            g.m_nLossStreak = 0;
            g.m_nMaxConsecutiveWinners = std::max(g.m_nMaxConsecutiveWinners, g.m_nWinStreak);
        } else {
            ++g.m_nLossStreak;
            g.m_nWinStreak = 0;
            g.m_nMaxConsecutiveLosers = std::max(g.m_nMaxConsecutiveLosers, g.m_nLossStreak);
        }
        foldMax(g.m_dMaxTradeEquityGain, m_dMaxEquityGain);
        foldMin(g.m_dMaxDrawdownFromEntry, m_dMinEquityGain);
        foldMin(g.m_dMaxDrawdownFromTradeHigh, m_dMaxEquityDrop);
        foldMin(g.m_dMaxValueDropFraction, m_dMaxValueDropFraction);
        foldMax(g.m_dMaxValueGainFraction, maxFraction);
        foldMin(g.m_dMinValueGainFraction, minFraction);
        if (hasStart) {
            g.m_dSumPercentGain += percent;
            if (isSet(maxFraction))
                g.m_dSumMaxPercentGain += maxFraction;
        }
    }
}

void CTradeSimulator::addOutOfMarketStretch(int bars)
{
    CTradeGroupStatistics& g = m_groups[kGroupOutOfMarket];
    ++g.m_nTradeCount;
    g.m_nBarsInTrades += bars;
    if (g.m_nLongestTrade < 0 || bars > g.m_nLongestTrade)
        g.m_nLongestTrade = bars;
    if (g.m_nShortestTrade < 0 || bars < g.m_nShortestTrade)
        g.m_nShortestTrade = bars;
}
