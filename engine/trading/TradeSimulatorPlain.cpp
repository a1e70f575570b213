// The trade simulator's plain loop: the common fitness run with its running state in locals.
//
// A fitness evaluation runs the simulator over a long list for one figure. The general step keeps
// its state in members, checks every style option, market form and missing price on every bar and
// reports through the step's members; here what the run cannot meet is left out once, before the
// loop. Every decision the general step would take is still taken, in the same order and with the
// same arithmetic (no reordered sums, no fused operations), so that both give the same results bit
// for bit; TradePlainLoopTest runs both over random signals, prices and styles and compares them.

#include "engine/trading/TradeSimulator.h"

#include "database/common/SignalLevels.h"
#include "foundation/numeric/MissingValue.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

using database::kCloseSignal;
using database::kEntrySignalLevel;
using database::kExitSignalLevel;
using foundation::IsMissing;
using foundation::kMissingValue;

namespace {

// The account of a stock is worth no more than this before an entry (as the general entry checks).
constexpr double kLargestAccount = 1e300;
// The equity below which a bar's return is not taken relative to it (as Run does).
constexpr double kSmallestEquityForPercent = 1e-8;
// The statistics bits that make Run sum the bars' equity changes (as Run tests them).
constexpr std::uint16_t kReturnSumBits = 0x0F00;

inline bool isSet(double value)
{
    return !IsMissing(value);
}

// A stock's fill or order price must be known and positive.
inline bool usableStockPrice(double price)
{
    return isSet(price) && price > 0.0;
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

// foldMax and foldMin of an accumulator that is never missing (the excursions start at 0 with each
// trade and only ever take set values): the comparison becomes a maximum or minimum instruction,
// with no branch on whether the bar made a new extreme. The same answer for every value.
inline void foldSetMax(double& accumulator, double value)
{
    if (isSet(value))
        accumulator = value > accumulator ? value : accumulator;
}

inline void foldSetMin(double& accumulator, double value)
{
    if (isSet(value))
        accumulator = value < accumulator ? value : accumulator;
}

} // namespace

bool CTradeSimulator::plainLoopApplies(bool lists, bool progress) const
{
    const CUDBTradingStyleData& style = m_settings.style;
    return m_plainLoopAllowed && !lists && !progress && m_settings.dataPeriod != 0 && !isIntraday() && !isForex() &&
           !isFutures() && !style.HasStopLength() && !style.HasTrailingStopLoss() && !style.StopsActAsExitSignals() &&
           style.m_slippage == 0.0;
}

void CTradeSimulator::runPlain(const CSignalAnalysisTradingValuesList& values, std::size_t count)
{
    // The traded signal is a figure of one step only, and the last bar goes through the general
    // step: it needs nothing here.
    if (m_settings.requiredStatistics & (kStatDetail | kStatExcursions | kStatDrawdowns))
        plainLoop<true>(values, count);
    else
        plainLoop<false>(values, count);
}

template <bool Full> void CTradeSimulator::plainLoop(const CSignalAnalysisTradingValuesList& values, std::size_t count)
{
    const CUDBTradingStyleData& style = m_settings.style;
    const std::uint16_t required = m_settings.requiredStatistics;
    const bool trades = (required & kStatTrades) != 0;
    const bool returns = (required & kReturnSumBits) != 0;
    const bool allowsLong = style.AllowsLong();
    const bool allowsShort = style.AllowsShort();
    const bool limits = style.HasLimitOrders();
    const bool stopLoss = style.HasStopLoss();
    const bool profitStop = style.HasProfitStop();
    // Without an investment the money is unlimited and no margin call is made.
    const bool marginCalls = style.m_investment != 0.0;
    const double reentryLevel = reentryThreshold(style.GetReentryMode());
    const bool winLoss = (required & kStatWinLoss) != 0;
    const bool longShort = (required & kStatLongShort) != 0;
    // GetLimitPrice, decided once: with a percentage offset (the stock form) both limits share one
    // distance, worked out as OffsetPrice works it out; other offsets go through the style.
    const bool limitPercent =
        limits && style.m_limit != 0.0 && isSet(style.m_limit) && !(style.m_flags & kOffsetsInPoints);
    // GetStopLossPrice and GetStopProfitPrice, decided once: an offset, or the price itself.
    const bool lossOffset = stopLoss && style.m_stop != 0.0;
    const bool profitOffset = profitStop && style.m_stopProfit != 0.0;
    const bool detail = Full && (required & kStatDetail) != 0;
    const bool excursions = Full && (required & kStatExcursions) != 0;
    const bool drawdowns = Full && (required & kStatDrawdowns) != 0;
    // Copies for the loop, written back after it: the excursions and the detail change on every
    // bar of a trade, and as members they would be stored and loaded again around every write to
    // the groups or the trade.
    Excursions excursion = m_excursions;
    DetailCounters counters = m_detail;

    // The running state: what the general step keeps in m_position, m_orders, m_stops and m_trade
    // and changes on ordinary bars. Rarer figures (the trade's record, the groups) stay in members.
    double account = m_position.account;
    double units = m_position.units;
    int direction = m_position.direction;
    std::int32_t lastChangeBar = m_position.lastChangeBar;
    double lastEquityBasis = m_position.lastEquityBasis;
    double pendingSignal = m_orders.pendingSignal;
    double orderPrice = m_orders.orderPrice;
    double exitOrderPrice = m_orders.exitOrderPrice;
    double limitBasisPrice = m_orders.limitBasisPrice;
    std::int32_t reentryBlock = m_orders.reentryBlock;
    double lossLevel = m_stops.lossLevel;
    double lossReference = m_stops.lossReference;
    double profitLevel = m_stops.profitLevel;
    double profitReference = m_stops.profitReference;
    double entryPrice = m_trade.entryPrice;
    double entryCommission = m_trade.entryCommission;
    double equityAtEntry = m_trade.equityAtEntry;
    ReturnSums all = m_results.returns;
    ReturnSums downside = m_results.downside;
    ReturnSums upside = m_results.upside;
    std::int32_t downCount = m_results.downCount;
    std::int32_t upCount = m_results.upCount;
    double peakGain = m_results.peakGain;
    double drawdownFromInvestment = m_results.drawdownFromInvestment;
    double drawdownFromHigh = m_results.drawdownFromHigh;
    double drawdownFromHighFraction = m_results.drawdownFromHighFraction;

    // The stop and trail detail goes only into the trade list, which a plain run does not keep: of
    // all the trades, only the last one's figures outlast the run (for the general step that takes
    // over and for the saved state). The loop notes where that trade began and how it ended; its
    // detail is worked out after the loop over its own bars, with the same steps in the same order.
    struct DetailReplay {
        std::size_t from = SIZE_MAX;      // the trade's first bar; none when no trade was open
        std::size_t exitIndex = SIZE_MAX; // the bar it ended on; none while it is open
        int exitType = 0;
        bool fresh = false; // entered in the loop: its detail starts afresh
        int direction = 0;
        double units = 0.0;
        double lossLevel = kMissingValue;
        double lossReference = kMissingValue;
        double profitLevel = kMissingValue;
        double profitReference = kMissingValue;
        double entryPrice = kMissingValue;
        std::int32_t entryBar = 0;
        double maxValueGain = 0.0;
        std::uint8_t newHigh = 0;
    } replay;
    auto noteTrade = [&](std::size_t from, bool fresh) __attribute__((always_inline)) {
        replay.from = from;
        replay.exitIndex = SIZE_MAX;
        replay.fresh = fresh;
        replay.direction = direction;
        replay.units = units;
        replay.lossLevel = lossLevel;
        replay.lossReference = lossReference;
        replay.profitLevel = profitLevel;
        replay.profitReference = profitReference;
        replay.entryPrice = entryPrice;
        replay.entryBar = lastChangeBar;
        replay.maxValueGain = excursion.maxValueGain;
        replay.newHigh = excursion.newHigh;
    };
    if (detail && direction != 0)
        noteTrade(0, false);
    std::size_t index = 0;

    // The helpers below are always inlined: a call would keep every running figure they share in
    // memory for the whole loop instead of in registers.

    // openValueAt and equityAtBasis of a stock.
    auto openValue = [&](double price) __attribute__((always_inline)) {
        return direction < 0 ? (price - 2.0 * entryPrice) * units : price * units;
    };
    auto equity = [&]() __attribute__((always_inline)) {
        if (direction == 0)
            return account;
        return account + openValue(IsMissing(lastEquityBasis) ? entryPrice : lastEquityBasis);
    };

    // updateGroups: the streaks are counted without a branch on the trade's outcome.
    auto countTrade = [&](double gain, double percent, int bars, int type) __attribute__((always_inline)) {
        const int won = gain > 0.0 ? 1 : 0;
        const bool isLong = m_trade.entrySignal > 0.0;
        const std::int32_t stop = type >= kExitStopLoss && type <= kExitStopLength ? 1 : 0;
        const double start = m_trade.startValue;
        const bool hasStart = isSet(start) && start != 0.0;
        double maxFraction = kMissingValue, minFraction = kMissingValue;
        if (excursions) {
            if (hasStart && isSet(excursion.maxValueGain))
                maxFraction = excursion.maxValueGain / start;
            if (hasStart && isSet(excursion.minValueGain))
                minFraction = excursion.minValueGain / start;
        }
        auto add = [&](int group) __attribute__((always_inline)) {
            CTradeGroupStatistics& g = m_results.groups[group];
            ++g.m_tradeCount;
            g.m_totalGain += gain;
            g.m_percentGain += percent;
            g.m_barsInTrades += bars;
            g.m_stopsExecuted += stop;
            if (!excursions)
                return;
            foldMax(g.m_largestGain, gain);
            foldMin(g.m_smallestGain, gain);
            foldMax(g.m_largestPercentGain, percent);
            foldMin(g.m_smallestPercentGain, percent);
            if (g.m_longestTrade < 0 || bars > g.m_longestTrade)
                g.m_longestTrade = bars;
            if (g.m_shortestTrade < 0 || bars < g.m_shortestTrade)
                g.m_shortestTrade = bars;
            // The streak that ends is 0 and lowers no maximum (they are never negative).
            g.m_winStreak = (g.m_winStreak + 1) * won;
            g.m_lossStreak = (g.m_lossStreak + 1) * (1 - won);
            g.m_maxConsecutiveWinners = std::max(g.m_maxConsecutiveWinners, g.m_winStreak);
            g.m_maxConsecutiveLosers = std::max(g.m_maxConsecutiveLosers, g.m_lossStreak);
            foldMax(g.m_maxTradeEquityGain, excursion.maxEquityGain);
            foldMin(g.m_maxDrawdownFromEntry, excursion.minEquityGain);
            foldMin(g.m_maxDrawdownFromTradeHigh, excursion.maxEquityDrop);
            foldMin(g.m_maxValueDropFraction, excursion.maxValueDropFraction);
            foldMax(g.m_maxValueGainFraction, maxFraction);
            foldMin(g.m_minValueGainFraction, minFraction);
            if (hasStart) {
                g.m_sumPercentGain += percent;
                if (isSet(maxFraction))
                    g.m_sumMaxPercentGain += maxFraction;
            }
        };
        // The groups are picked by arithmetic: whether a trade won is a coin toss for a branch.
        static_assert(kGroupLosers == kGroupWinners + 1 && kGroupLongWinners == kGroupLong + 1 &&
                      kGroupLongLosers == kGroupLong + 2 && kGroupShortWinners == kGroupShort + 1 &&
                      kGroupShortLosers == kGroupShort + 2);
        add(kGroupAll);
        if (winLoss)
            add(kGroupLosers - won);
        if (longShort) {
            const int side = isLong ? kGroupLong : kGroupShort;
            add(side);
            add(side + 2 - won);
        }
    };

    // addOutOfMarketStretch.
    auto countFlatStretch = [&](int bars) __attribute__((always_inline)) {
        CTradeGroupStatistics& g = m_results.groups[kGroupOutOfMarket];
        ++g.m_tradeCount;
        g.m_barsInTrades += bars;
        if (g.m_longestTrade < 0 || bars > g.m_longestTrade)
            g.m_longestTrade = bars;
        if (g.m_shortestTrade < 0 || bars < g.m_shortestTrade)
            g.m_shortestTrade = bars;
    };

    // exitPosition without slippage, lists or deferred exits.
    auto exitAt = [&](double price, int type, std::int32_t barNumber) __attribute__((always_inline)) {
        if (!usableStockPrice(price)) {
            reentryBlock = 0;
            return;
        }
        const double value = price * std::fabs(units);
        const double proceeds = openValue(price);
        double commission = style.GetCommission(units, price);
        if (IsMissing(commission))
            commission = 0.0;
        const int bars = barNumber - lastChangeBar;
        const int position = direction;
        account += proceeds - commission;
        units = 0.0;
        direction = 0;
        lastChangeBar = barNumber;
        if (type == kExitStopLoss || type == kExitStopProfit)
            reentryBlock = position;
        if (detail) {
            replay.exitIndex = index;
            replay.exitType = type;
        }
        if (trades) {
            const double gain = account - equityAtEntry;
            const double start = m_trade.startValue;
            double percent = 0.0;
            if (start != 0.0 && isSet(start)) {
                percent = (value - start) / start;
                if (position < 0)
                    percent = -percent;
            }
            countTrade(gain, percent, bars, type);
        }
        lossReference = lossLevel = kMissingValue;
        profitReference = profitLevel = kMissingValue;
    };

    // A stop's price: its level, or the open of a bar that opens beyond it.
    auto stopPrice = [&](double level, bool isLoss, const CSignalAnalysisTradingValues& bar) __attribute__((always_inline)) {
        double price = level;
        if (lastChangeBar < bar.m_barNumber && isSet(price)) {
            if (isLoss == (direction > 0)) {
                if (isSet(bar.m_tradingOpen)) {
                    price = bar.m_tradingOpen < price ? bar.m_tradingOpen : price;
                } else if (isSet(bar.m_tradingHigh) && bar.m_tradingHigh < price) {
                    price = bar.m_tradingHigh;
                }
            } else {
                if (isSet(bar.m_tradingOpen)) {
                    price = bar.m_tradingOpen > price ? bar.m_tradingOpen : price;
                } else if (isSet(bar.m_tradingLow) && bar.m_tradingLow > price) {
                    price = bar.m_tradingLow;
                }
            }
        }
        return price;
    };

    // prepareOrders' prices after the given bar and its signal: both limit prices computed and the
    // wanted one picked, as there. Most bars place nothing that the next bar uses, so the loop leaves
    // them to the entry or exit on the next bar that needs them (and to the end of the run, for the
    // state); the first bar's come with the state.
    auto placeOrders = [&](const CSignalAnalysisTradingValues& bar, double signal) __attribute__((always_inline)) {
        const bool acts = std::fabs(signal) >= kExitSignalLevel;
        exitOrderPrice = acts ? bar.m_tradingValue : kMissingValue;
        limitBasisPrice = acts ? bar.m_limitBasis : kMissingValue;
    };
    auto priceOrder = [&](const CSignalAnalysisTradingValues& bar, double signal) __attribute__((always_inline)) {
        const double basis = bar.m_limitBasis;
        double order = bar.m_tradingValue;
        if (limitPercent) {
            double buyLimit = kMissingValue, sellLimit = kMissingValue;
            if (isSet(basis) && !(basis <= 0.0)) {
                const double distance = std::fabs(basis) * style.m_limit * 0.01;
                buyLimit = basis - distance;
                sellLimit = basis + distance;
                buyLimit = buyLimit < 0.0 ? 0.0 : buyLimit;
                sellLimit = sellLimit < 0.0 ? 0.0 : sellLimit;
            }
            order = signal >= kEntrySignalLevel ? buyLimit : sellLimit;
        } else if (limits) {
            const double buyLimit = style.GetLimitPrice(basis, true);
            const double sellLimit = style.GetLimitPrice(basis, false);
            order = signal >= kEntrySignalLevel ? buyLimit : sellLimit;
        }
        return std::fabs(signal) >= kExitSignalLevel ? order : kMissingValue;
    };

    // checkLimitEntry and enterPosition of a stock without slippage.
    auto enter = [&](double s, int wanted, const CSignalAnalysisTradingValues& bar) __attribute__((always_inline)) {
        if (index > 0) {
            placeOrders(values[index - 1], s);
            orderPrice = priceOrder(values[index - 1], s);
        }
        const double high = bar.m_tradingHigh, low = bar.m_tradingLow, open = bar.m_tradingOpen;
        if (detail) {
            m_trade.limitHeadroom = m_trade.limitHeadroomFraction = kMissingValue;
            const double basis = limitBasisPrice;
            if (isSet(basis) && basis != 0.0) {
                if (wanted > 0 && isSet(low))
                    m_trade.limitHeadroom = basis - low;
                else if (wanted < 0 && isSet(high))
                    m_trade.limitHeadroom = high - basis;
                if (isSet(m_trade.limitHeadroom))
                    m_trade.limitHeadroomFraction = m_trade.limitHeadroom / basis;
            }
        }
        if (limits) {
            if (IsMissing(orderPrice))
                return;
            bool reached = false;
            if (wanted > 0) {
                if (isSet(low) && low <= orderPrice) {
                    if (isSet(open)) {
                        orderPrice = open < orderPrice ? open : orderPrice;
                    } else if (isSet(high) && high < orderPrice) {
                        orderPrice = high;
                    }
                    reached = true;
                }
            } else {
                if (isSet(high) && high >= orderPrice) {
                    if (isSet(open)) {
                        orderPrice = open > orderPrice ? open : orderPrice;
                    } else if (isSet(low) && low > orderPrice) {
                        orderPrice = low;
                    }
                    reached = true;
                }
            }
            if (!reached) {
                m_trade.initialStopLevel = kMissingValue;
                if (trades) {
                    ++m_results.groups[kGroupAll].m_limitsNotReached;
                    ++m_results.groups[s > 0.0 ? kGroupLong : kGroupShort].m_limitsNotReached;
                }
                return;
            }
        }
        if (!usableStockPrice(orderPrice))
            return;
        const bool isLong = s >= kEntrySignalLevel;
        const double price = orderPrice;
        double commission = 0.0;
        const double size = style.ComputePositionSize(account, price, commission);
        if (!(size > 0.0) || !(account >= 0.0 && account <= kLargestAccount))
            return;
        if (trades && lastChangeBar < bar.m_barNumber)
            countFlatStretch(bar.m_barNumber - lastChangeBar);
        if (IsMissing(m_results.baseAmount)) {
            m_results.baseAmount = size * price + commission;
            if (style.m_investment == 0.0)
                account = m_results.baseAmount;
        }
        lastChangeBar = bar.m_barNumber;
        entryCommission = commission;
        m_trade.entryDate = bar.m_date;
        entryPrice = price;
        equityAtEntry = account; // flat: the equity is the account
        m_trade.entryLimitPrice = limits ? orderPrice : kMissingValue;
        m_trade.entrySignal = s;
        units = isLong ? size : -size;
        direction = isLong ? 1 : -1;
        m_trade.startValue = price * std::fabs(units);
        account -= size * price + commission;
        // A stock needs no margin: the requirement is 0 and the margin left the equity.
        const double requirement = 0.0;
        m_trade.initialMarginRequirement = requirement;
        m_trade.initialMarginLeft = m_trade.minMarginLeft = account + openValue(price) - requirement;
        excursion.maxEquityGain = excursion.minEquityGain = excursion.maxEquityDrop = 0.0;
        excursion.maxValueGain = excursion.minValueGain = excursion.maxValueDrop = excursion.maxValueDropFraction = 0.0;
        if (excursions) {
            excursion.bestSignal = excursion.worstSignal = s;
            excursion.newHigh = 1;
        }
        m_trade.initialStopLevel = kMissingValue;
        if (stopLoss) {
            lossReference = price;
            lossLevel = m_trade.initialStopLevel = lossOffset ? style.OffsetPrice(price, style.m_stop, !isLong) : price;
        }
        if (profitStop) {
            profitReference = price;
            profitLevel = profitOffset ? style.OffsetPrice(price, style.m_stopProfit, isLong) : price;
        }
        if (detail)
            noteTrade(index, true);
    };

    // trackStopLossDetail of a stock.
    auto trackLossDetail = [&](const CSignalAnalysisTradingValues& bar) __attribute__((always_inline)) {
        const bool isLong = direction > 0;
        const double low = bar.m_tradingLow, high = bar.m_tradingHigh;
        const double extreme = isLong ? low : high;
        if (stopLoss && isSet(lossLevel) && isSet(extreme) && isSet(lossReference) && lossReference != 0.0) {
            const double headroom = isLong ? low - lossLevel : lossLevel - high;
            foldMin(counters.stopLossHeadroom, headroom);
            foldMin(counters.stopLossHeadroomFraction, headroom / lossReference);
        }
        if (isSet(entryPrice) && entryPrice != 0.0) {
            const double adverse = isSet(extreme) ? (isLong ? entryPrice - low : high - entryPrice) : 0.0;
            foldMax(counters.adverseUnits, adverse);
            foldMax(counters.adverseFraction, adverse / entryPrice);
        }
        const double best = counters.trailBest;
        if (isSet(best) && best != 0.0) {
            const double trail = isSet(extreme) ? (isLong ? best - low : high - best) : 0.0;
            foldMax(counters.trailUnits, trail);
            foldMax(counters.trailFraction, trail / best);
        }
        if (excursion.newHigh) {
            counters.trailUnitsAtHigh = counters.trailUnits;
            counters.trailFractionAtHigh = counters.trailFraction;
        }
    };

    // trackStopProfitDetail of a stock.
    auto trackProfitDetail = [&](const CSignalAnalysisTradingValues& bar) __attribute__((always_inline)) {
        const bool isLong = direction > 0;
        const double high = bar.m_tradingHigh, low = bar.m_tradingLow;
        const double extreme = isLong ? high : low;
        if (profitStop && isSet(profitLevel) && isSet(extreme) && isSet(profitReference) && profitReference != 0.0) {
            const double headroom = isLong ? profitLevel - high : low - profitLevel;
            foldMin(counters.stopProfitHeadroom, headroom);
            foldMin(counters.stopProfitHeadroomFraction, headroom / profitReference);
        }
        if (isSet(entryPrice) && entryPrice != 0.0) {
            const double favourable = isSet(extreme) ? (isLong ? high - entryPrice : entryPrice - low) : 0.0;
            foldMax(counters.favourableUnits, favourable);
            foldMax(counters.favourableFraction, favourable / entryPrice);
        }
    };

    // updateExcursions of a stock at a price that is set.
    auto updateExcursionsAt = [&](double price) __attribute__((always_inline)) {
        const double gain = account + openValue(price) - equityAtEntry;
        foldSetMax(excursion.maxEquityGain, gain);
        foldSetMin(excursion.minEquityGain, gain);
        foldSetMin(excursion.maxEquityDrop, gain - excursion.maxEquityGain);
        const double start = m_trade.startValue;
        double valueGain = price * std::fabs(units) - start;
        if (direction < 0)
            valueGain = -valueGain;
        if (IsMissing(excursion.maxValueGain) || valueGain > excursion.maxValueGain) {
            excursion.maxValueGain = valueGain;
            excursion.newHigh = 1;
        }
        foldSetMin(excursion.minValueGain, valueGain);
        const double drop = valueGain - excursion.maxValueGain;
        foldSetMin(excursion.maxValueDrop, drop);
        const double peak = direction < 0 ? start - excursion.maxValueGain : start + excursion.maxValueGain;
        // The fraction starts at 0 with the trade and only falls: a drop that is not below 0 (or is
        // NaN) gives a quotient that cannot lower it, so only a fall pays for the division.
        if (drop < 0.0 && peak != 0.0)
            foldSetMin(excursion.maxValueDropFraction, drop / std::fabs(peak));
    };

    double e0 = equity();
    for (; index < count; ++index) {
        const CSignalAnalysisTradingValues& bar = values[index];
        const std::int32_t barNumber = bar.m_barNumber;
        if (isSet(bar.m_equityBasis))
            lastEquityBasis = bar.m_equityBasis;

        if (isSet(pendingSignal)) {
            const double s = pendingSignal;
            const bool exitSignalled =
                (direction == 1 && s <= -kExitSignalLevel) || (direction == -1 && s >= kExitSignalLevel);
            if (!exitSignalled && (!excursions || direction == 0)) {
                if (reentryBlock != 0 && (reentryBlock == -1 ? -s : s) < reentryLevel)
                    reentryBlock = 0;
            } else if (exitSignalled) {
                if (index > 0)
                    placeOrders(values[index - 1], s);
                exitAt(exitOrderPrice, kExitSignal, barNumber);
            } else if (direction == 1) {
                if (s > excursion.bestSignal)
                    excursion.bestSignal = s;
                else if (s < excursion.worstSignal)
                    excursion.worstSignal = s;
            } else {
                if (s < excursion.bestSignal)
                    excursion.bestSignal = s;
                else if (s > excursion.worstSignal)
                    excursion.worstSignal = s;
            }
            if (direction == 0) {
                int wanted = 0;
                if (s >= kEntrySignalLevel && allowsLong)
                    wanted = 1;
                else if (s <= -kEntrySignalLevel && allowsShort)
                    wanted = -1;
                if (wanted != 0) {
                    if (reentryBlock != 0)
                        m_trade.initialStopLevel = kMissingValue; // a failed entry that is not recorded
                    else
                        enter(s, wanted, bar);
                }
            }
        }

        if (direction != 0) {
            if (stopLoss && isSet(lossLevel) &&
                (direction > 0 ? isSet(bar.m_tradingLow) && bar.m_tradingLow <= lossLevel
                               : isSet(bar.m_tradingHigh) && bar.m_tradingHigh >= lossLevel))
                exitAt(stopPrice(lossLevel, true, bar), kExitStopLoss, barNumber);
            if (direction != 0 && profitStop && isSet(profitLevel) &&
                (direction > 0 ? isSet(bar.m_tradingHigh) && bar.m_tradingHigh >= profitLevel
                               : isSet(bar.m_tradingLow) && bar.m_tradingLow <= profitLevel))
                exitAt(stopPrice(profitLevel, false, bar), kExitStopProfit, barNumber);
            if (direction != 0 && marginCalls && isSet(entryCommission) && equity() < entryCommission) {
                double price = lastEquityBasis;
                if (isSet(bar.m_tradingValue) && bar.m_tradingValue > 0.0)
                    price = bar.m_tradingValue;
                else if (isSet(bar.m_equityBasis))
                    price = bar.m_equityBasis;
                exitAt(price, kExitMarginCall, barNumber);
            }
        }

        // prepareOrders: the signal; its prices are worked out on the next bar by what uses them.
        double signal = bar.m_signal;
        if (signal == DBL_MAX) // close what is open
            signal = direction > 0 ? -kCloseSignal : direction < 0 ? kCloseSignal : 0.0;
        pendingSignal = signal;

        if (Full) {
            // updateDrawdowns (updateTrailingStops has only the detail's trail basis to follow here).
            if (drawdowns) {
                const double base = style.m_investment != 0.0 ? style.m_investment : m_results.baseAmount;
                if (isSet(base)) {
                    const double gain = equity() - base;
                    peakGain = std::max(peakGain, gain);
                    drawdownFromInvestment = std::min(drawdownFromInvestment, gain);
                    const double fromHigh = gain - peakGain;
                    drawdownFromHigh = std::min(drawdownFromHigh, fromHigh);
                    const double divisor = peakGain + base;
                    if (fromHigh < 0.0 && divisor != 0.0)
                        drawdownFromHighFraction = std::min(drawdownFromHighFraction, fromHigh / divisor);
                }
            }
            if (excursions && direction != 0 && isSet(bar.m_equityBasis)) {
                excursion.newHigh = 0;
                updateExcursionsAt(bar.m_equityBasis);
            }
        }

        if (returns) {
            // As Run sums them: a bar without an equity change adds nothing.
            const double e1 = equity();
            const double d = e1 - e0;
            const std::uint16_t req = d != 0.0 ? required : 0;
            const double p = req && e0 > kSmallestEquityForPercent ? d / e0 : kMissingValue;
            if (req & kStatReturns) {
                all.sum += d;
                all.squareSum += d * d;
                if (isSet(p)) {
                    all.percentSum += p;
                    all.percentSquareSum += p * p;
                }
            }
            if ((req & kStatDownside) && d < 0.0) {
                ++downCount;
                downside.sum += d;
                downside.squareSum += d * d;
                if (isSet(p)) {
                    downside.percentSum += p;
                    downside.percentSquareSum += p * p;
                }
            }
            if ((req & kStatUpside) && d > 0.0) {
                ++upCount;
                upside.sum += d;
                upside.squareSum += d * d;
                if (isSet(p)) {
                    upside.percentSum += p;
                    upside.percentSquareSum += p * p;
                }
            }
            e0 = e1;
        }
    }

    if (count > 0) {
        placeOrders(values[count - 1], pendingSignal);
        orderPrice = priceOrder(values[count - 1], pendingSignal);
    }

    if (detail && replay.from != SIZE_MAX) {
        // The last trade's bars again, with the stop and trail detail the loop left out. The
        // tracking reads the trade's direction, prices and new highs; the loop's own end state is
        // put back afterwards.
        const int endDirection = direction;
        const double endUnits = units, endEntryPrice = entryPrice;
        const double endLoss[2] = {lossLevel, lossReference}, endProfit[2] = {profitLevel, profitReference};
        const Excursions endExcursion = excursion;
        direction = replay.direction;
        units = replay.units;
        entryPrice = replay.entryPrice;
        lossLevel = replay.lossLevel;
        lossReference = replay.lossReference;
        profitLevel = replay.profitLevel;
        profitReference = replay.profitReference;
        excursion.maxValueGain = replay.maxValueGain;
        excursion.newHigh = replay.newHigh;
        if (replay.fresh) {
            // The limit headroom belongs to this entry and stays.
            counters.stopLossHeadroom = counters.stopLossHeadroomFraction = counters.adverseUnits =
                counters.adverseFraction = kMissingValue;
            counters.trailUnits = counters.trailFraction = counters.trailUnitsAtHigh = counters.trailFractionAtHigh =
                kMissingValue;
            counters.stopProfitHeadroom = counters.stopProfitHeadroomFraction = kMissingValue;
            counters.favourableUnits = counters.favourableFraction = kMissingValue;
            counters.trailBest = replay.entryPrice;
            counters.highProfitBars = counters.minTrailBars = 1;
            counters.barsAtLastHigh = 0;
        }
        const bool exited = replay.exitIndex != SIZE_MAX;
        const std::size_t last = exited ? replay.exitIndex : count - 1;
        for (std::size_t i = replay.from; i <= last; ++i) {
            const CSignalAnalysisTradingValues& bar = values[i];
            // On its exit bar the trade is tracked up to the step that closed it.
            const int exitType = i == replay.exitIndex ? replay.exitType : 0;
            if (exitType == kExitSignal)
                break;
            trackLossDetail(bar);
            if (exitType == kExitStopLoss)
                break;
            trackProfitDetail(bar);
            if (exitType == kExitStopProfit)
                break;
            if (excursion.newHigh) {
                // updateHighProfitCounters
                const int n = bar.m_barNumber - replay.entryBar;
                counters.highProfitBars = n + 1;
                if (n - counters.barsAtLastHigh > counters.minTrailBars)
                    counters.minTrailBars = n - counters.barsAtLastHigh + 1;
                counters.barsAtLastHigh = n;
            }
            if (exitType != 0)
                break;
            // updateTrailingStops: the detail's best trail basis.
            const double trailBasis = bar.m_trailBasis;
            if (isSet(trailBasis) &&
                (IsMissing(counters.trailBest) ||
                 (direction > 0 ? trailBasis > counters.trailBest : trailBasis < counters.trailBest)))
                counters.trailBest = trailBasis;
            if (excursions && isSet(bar.m_equityBasis)) {
                excursion.newHigh = 0;
                updateExcursionsAt(bar.m_equityBasis);
            }
        }
        if (exited)
            counters.trailBest = kMissingValue;
        direction = endDirection;
        units = endUnits;
        entryPrice = endEntryPrice;
        lossLevel = endLoss[0];
        lossReference = endLoss[1];
        profitLevel = endProfit[0];
        profitReference = endProfit[1];
        excursion = endExcursion;
    }

    m_excursions = excursion;
    m_detail = counters;
    m_position.account = account;
    m_position.units = units;
    m_position.direction = direction;
    m_position.lastChangeBar = lastChangeBar;
    m_position.lastEquityBasis = lastEquityBasis;
    m_orders.pendingSignal = pendingSignal;
    m_orders.orderPrice = orderPrice;
    m_orders.exitOrderPrice = exitOrderPrice;
    m_orders.limitBasisPrice = limitBasisPrice;
    m_orders.reentryBlock = reentryBlock;
    m_stops.lossLevel = lossLevel;
    m_stops.lossReference = lossReference;
    m_stops.profitLevel = profitLevel;
    m_stops.profitReference = profitReference;
    m_trade.entryPrice = entryPrice;
    m_trade.entryCommission = entryCommission;
    m_trade.equityAtEntry = equityAtEntry;
    m_results.returns = all;
    m_results.downside = downside;
    m_results.upside = upside;
    m_results.downCount = downCount;
    m_results.upCount = upCount;
    m_results.peakGain = peakGain;
    m_results.drawdownFromInvestment = drawdownFromInvestment;
    m_results.drawdownFromHigh = drawdownFromHigh;
    m_results.drawdownFromHighFraction = drawdownFromHighFraction;
}
