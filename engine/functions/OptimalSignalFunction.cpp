/*
 * Turns a sliding window of bars into a signal by simulating a long and a short trade from the
 * window's oldest bar forward. The constructor loads settings and trading style, Initialize sizes
 * the ring, and each Perform call pushes one row, opens both scenarios, scans the later bars from
 * old to new and maps the outcome to a number. The two Scenario objects carry the results from the
 * opening through the scan to the signal methods. Bars must arrive in date order, and while the
 * ring is empty Perform only answers the missing value.
 */
#include "engine/functions/OptimalSignalFunction.h"

#include "database/common/FieldTypes.h"
#include "database/common/MarketType.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldPerfectTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "engine/functions/FunctionStateStore.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/time/Period.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

using foundation::DateTime;
using foundation::IsMissing;
using foundation::kMissingValue;

namespace {

constexpr double kPercent = 0.01;
constexpr double kEntry = 0.5;
// Held just under kEntry, so that an exit signal at full strength does not pass for an entry in
// the comparison with kEntry in Perform.
constexpr double kNearEntry = 0.4997; // the strongest exit value
constexpr double kExit = 0.2;
constexpr double kExitBand = 0.3;    // the width of the exit band
constexpr double kNearExit = 0.1998; // the strongest hold value
constexpr double kThresholdedExit = 0.3;
constexpr double kSmallestMove = 0.0001;
constexpr double kRandomMaximum = 32767.0;

bool isSet(double v)
{
    return !IsMissing(v);
}

double timeOfDay(double date)
{
    return date - std::floor(date);
}

} // namespace

// The missing value marks prices that do not apply: scanBar skips the stop and margin tests while
// it stands there, where 0.0 would act as a real price level.
COptimalSignalFunction::Scenario::Scenario()
    : entryPrice(kMissingValue), liquidationPrice(kMissingValue), invested(kMissingValue), drawdownBasis(kMissingValue),
      stopPrice(kMissingValue), marginPrice(kMissingValue), entryCost(kMissingValue), requiredMove(kMissingValue)
{
}

COptimalSignalFunction::COptimalSignalFunction(const CUDBFieldsSet& row, std::int32_t outputFieldId)
    : CFunction(row, outputFieldId)
{
    if (row.m_pendingUpdateType == kPendingDelete || !m_database)
        return;
    // A field without a settings row keeps a window of 10 and zeros for the rest. A zero drawdown
    // is a real limit, since only the missing value switches that test off.
    short window = kDefaultWindow, settings = 0;
    double minimumProfit = 0.0, maximumDrawdown = 0.0, noise = 0.0;
    foundation::Guarded([&] {
        CUDBFieldOptimalSet perfect(m_database);
        perfect.SetFilterId(CUDBFieldOptimalTable::kFieldID, row.m_fieldID);
        perfect.Open(kFirstRowReadOnly);
        if (!perfect.IsEOF()) {
            window = perfect.m_leadSize;
            settings = perfect.m_type;
            minimumProfit = perfect.m_minimumProfit;
            maximumDrawdown = perfect.m_maximumDrawdown;
            noise = perfect.m_noise;
        }
    });
    long styleId = 0;
    foundation::Guarded([&] {
        CUDBTradingUsageSet usage(m_database);
        usage.SetFilterTwoIds(CUDBTradingUsageSet::kFieldId, row.m_fieldID, CUDBTradingUsageSet::kType,
                              CUDBTradingUsageSet::kUsageTrading);
        usage.Open(kFirstRowReadOnly);
        if (!usage.IsEOF())
            styleId = usage.m_tradingStyleId;
    });
    if (styleId == 0)
        styleId = m_database->GetSeriesOrGroupTradingStyleId(row.m_dataID, row.m_groupID);
    m_tradingStyle.m_tradingStyleId = static_cast<std::int32_t>(styleId);
    // A style that cannot be loaded is recorded as id 0, which makes Perform answer the missing
    // value on every bar.
    if (styleId != 0 && !m_database->LoadTradingStyle(m_tradingStyle, row.m_dataID, 0, false))
        m_tradingStyle.m_tradingStyleId = 0;
    // Comes after the style is loaded, because point settings are scaled by the style's market
    // type and smallest price movement.
    SetSettings(window, settings, minimumProfit, maximumDrawdown, noise);
    if (m_noise != 0.0)
        std::srand(static_cast<unsigned>(std::time(nullptr)));
}

void COptimalSignalFunction::SetSettings(short window, short settings, double minimumProfit, double maximumDrawdown,
                                         double noise)
{
    m_window = window;
    m_settings = settings;
    m_noise = noise;
    // Percent settings become fractions, so 2 turns into 0.02. In points mode a forex or futures
    // setting counts smallest movements, so 20 at a movement of 0.0001 is 0.002, while other
    // markets keep the number as a price difference.
    double factor = kPercent;
    if (settings & kOptimalInPoints)
        factor = isForex() || isFutures() ? m_tradingStyle.m_dataTrading.m_minPriceMovement : 1.0;
    m_minimumProfit = minimumProfit * factor;
    m_maximumDrawdown = isSet(maximumDrawdown) ? maximumDrawdown * factor : kMissingValue;
}

bool COptimalSignalFunction::isForex() const
{
    return m_tradingStyle.m_marketType == kMarketForexSpot;
}

bool COptimalSignalFunction::isFutures() const
{
    return m_tradingStyle.m_marketType == kMarketFutures;
}

double COptimalSignalFunction::withSpread(double price) const
{
    return isForex() ? m_tradingStyle.AdjustForSpread(price, true, false) : price;
}

void COptimalSignalFunction::Initialize(CFunctionInputPtrList&, CFunctionOutputPtrList&, bool)
{
    m_history.InitRing(kHistoryColumns, m_window);
    SetInitialized(true);
}

void COptimalSignalFunction::ClearState(CFunctionInputPtrList&, CFunctionOutputPtrList&)
{
    m_history.ClearRing();
}

bool COptimalSignalFunction::pushBar(const CNumericVector& inputs)
{
    CNumericVector row(kHistoryColumns);
    int entries = 0;
    if (!m_tradingStyle.m_tradingFields[kTradingValue].empty())
        for (const auto& list : m_tradingStyle.m_tradingFields)
            entries += static_cast<int>(list.size());
    // The trading inputs are the last before the date (the field's own inputs, if any, precede).
    int position = std::max(0, inputs.Size() - 1 - entries);
    bool complete = true;
    // With 12 inputs and 7 entries, reading starts at 12 - 1 - 7 = 4 and covers 4 to 10, leaving
    // 11 for the date. position runs on across the lists, so the kinds must be visited in the
    // order of the inputs.
    for (int kind = 0; kind < kTradingFieldKindCount; ++kind) {
        const int k = entries > 0 ? static_cast<int>(m_tradingStyle.m_tradingFields[kind].size()) : 0;
        if (k == 0) {
            // A kind without fields borrows the trading value, which relies on the kTradingValue
            // column being filled before the others.
            row[kind] = kind == kTradingValue ? kMissingValue : row[kTradingValue];
            continue;
        }
        double sum = 0.0;
        for (int e = 0; e < k; ++e, ++position) {
            if (position >= inputs.Size() - 1) {
                complete = false;
                sum = kMissingValue;
                break;
            }
            const double v = inputs[position];
            sum = IsMissing(v) || IsMissing(sum) ? kMissingValue : sum + v;
        }
        row[kind] = IsMissing(sum) ? kMissingValue : sum / k;
    }
    row[kDateColumn] = inputs.Size() > 0 ? inputs[inputs.Size() - 1] : kMissingValue;
    // Pushed even when incomplete, so that each call moves the ring by one bar and a row's
    // distance from the newest stays its distance in bars.
    m_history.PushRow(row);
    if (!complete)
        return false;
    // One missing value blocks the signal until its row has left the window, for 10 calls at a
    // window of 10.
    for (int back = 0; back < m_window; ++back) {
        const double* r = bar(back);
        for (int c = 0; c < kHistoryColumns; ++c)
            if (IsMissing(r[c]))
                return false;
    }
    return true;
}

// Enters the trade at the decision bar's price and settles what the execution bar, one bar later,
// already does to it: an unfilled limit order or a stop that is hit at once.
void COptimalSignalFunction::openScenario(Scenario& s, bool isLong) const
{
    const CUDBTradingStyleData& style = m_tradingStyle;
    const CUDBDataTradingData& trading = style.m_dataTrading;
    const double* decision = bar(m_window - 1);
    const double* execution = bar(m_window - 2);
    const bool limit = (style.m_flags & kLimitOrders) != 0;
    double price = limit ? decision[kLimitBasis] : decision[kTradingValue];
    if (isForex() && isLong)
        price = withSpread(price);
    if (limit)
        price = style.GetLimitPrice(price, isLong);
    s.entryPrice = price;
    const double spread = trading.m_bidAskSpread * trading.m_minPriceMovement;
    // A forex position starts behind by the spread. With a spread of 3 movements of 0.0001, a long
    // entered at 1.2003 could be closed at 1.2000 and a short entered at 1.2000 at 1.2003.
    s.liquidationPrice = !isForex() ? price : isLong ? price - spread : price + spread;
    s.units = style.ComputePositionSize(style.m_investment, price, s.entryCommission);
    s.entryCost = s.units * price + s.entryCommission;
    if (isFutures())
        s.invested = s.units * (price / trading.m_minPriceMovement * trading.m_minPriceEquivalent);
    else if (isForex())
        s.invested = s.units * price;
    else
        s.invested = s.units * price + s.entryCommission;
    s.drawdownBasis = isForex() ? s.units * s.liquidationPrice : s.invested;
    // A limit order not reached on the execution bar leaves zero units, which closes the scenario
    // below. scanBar then computes no returns for it but still notes favourable and adverse moves,
    // on which the exit signals rest.
    if (limit) {
        const bool filled = isLong ? withSpread(execution[kTradingLow]) <= price : execution[kTradingHigh] >= price;
        if (!filled)
            s.units = 0.0;
    }
    s.bestTrail = s.liquidationPrice;
    s.stopLengthLimit = style.m_stopLength;
    const bool stopLoss = (style.m_flags & kStopLossMask) != 0;
    if (stopLoss)
        s.stopPrice = style.GetStopLossPrice(s.liquidationPrice, isLong);
    if (isFutures() && trading.m_marginMaint != 0.0 && trading.m_minPriceMovement != 0.0 &&
        trading.m_minPriceEquivalent != 0.0 && isSet(trading.m_marginMaint)) {
        // Converts the maintenance margin from money to a price distance: 0.25 * 1000 / 12.5 puts
        // the margin price 20 away from the liquidation price.
        const double d = trading.m_minPriceMovement * trading.m_marginMaint / trading.m_minPriceEquivalent;
        s.marginPrice = isLong ? s.liquidationPrice - d : s.liquidationPrice + d;
    }
    s.closed = s.units == 0.0;
    if (stopLoss && isSet(s.stopPrice)) {
        if (isLong ? execution[kTradingLow] <= s.stopPrice : withSpread(execution[kTradingHigh]) >= s.stopPrice)
            s.closed = true;
    }
    // The price move per unit that pays the wanted profit and both commissions. For 100 units at
    // 10 with commission 5 and 2 percent, it is (0.02 * 1005 + 10) / 100 = 0.301. The fallback is
    // not zero because priceMoveSignal divides by it.
    const double sum = m_minimumProfit * s.entryCost + 2.0 * s.entryCommission;
    s.requiredMove = sum == 0.0 || s.units == 0.0 ? kSmallestMove : sum / s.units;
}

// Applies one bar to a scenario in an order that matters: moves are noted first, then stops may
// close the trade, and only then are returns weighed, so a bar that hits a stop can no longer
// raise bestReturn.
void COptimalSignalFunction::scanBar(int n, Scenario& s, bool isLong) const
{
    const CUDBTradingStyleData& style = m_tradingStyle;
    const CUDBDataTradingData& trading = style.m_dataTrading;
    const double* b = bar(n);
    const int k = m_window - n - 1;
    const bool spreadShort = isForex() && !isLong;
    const double v = spreadShort ? withSpread(b[kTradingValue]) : b[kTradingValue];
    const double high = spreadShort ? withSpread(b[kTradingHigh]) : b[kTradingHigh];
    const double low = spreadShort ? withSpread(b[kTradingLow]) : b[kTradingLow];
    const double equity = b[kEquityBasis];

    const bool favourable = isLong ? v > s.liquidationPrice : v < s.liquidationPrice;
    const bool adverse = isLong ? v < s.liquidationPrice : v > s.liquidationPrice;
    if (favourable) {
        s.favourableMove = true;
        if (!s.closed)
            s.favourableWhileOpen = true;
    }
    if (adverse)
        s.adverseMove = true;

    if ((style.m_flags & kStopLossMask) && isSet(s.stopPrice) && (isLong ? low <= s.stopPrice : high >= s.stopPrice))
        s.closed = true;
    if ((style.m_flags & kStopLengthMask) && k > s.stopLengthLimit)
        s.closed = true;
    if (isSet(s.marginPrice) && (isLong ? equity <= s.marginPrice : equity >= s.marginPrice))
        s.closed = true;

    // Runs after the stop tests, so a trail improved on this bar moves the stop only for the bars
    // that follow.
    if (style.m_flags & (kTrailingStopLoss | kTrailingStopLength)) {
        const double trail = spreadShort ? withSpread(b[kTrailBasis]) : b[kTrailBasis];
        if (isLong ? trail > s.bestTrail : trail < s.bestTrail) {
            s.bestTrail = trail;
            s.stopPrice = style.GetStopLossPrice(s.bestTrail, isLong);
            s.stopLengthLimit += k;
        }
    }

    // move is measured from the entry price and feeds the profit; netMove starts from the
    // liquidation price and feeds the drawdown test, so the spread alone does not count as
    // drawdown.
    double move = v - s.entryPrice;
    double netMove = v - s.liquidationPrice;
    if (!isLong) {
        move = -move;
        netMove = -netMove;
    }
    if (s.units != 0.0) {
        double ret = 0.0;
        if (m_settings & kOptimalInPoints) {
            ret = move;
            if (isSet(m_maximumDrawdown) && netMove <= -m_maximumDrawdown)
                s.drawdownExceeded = true;
        } else {
            const double exitCommission = style.GetCommission(s.units, v);
            if (isFutures() && trading.m_minPriceMovement != 0.0) {
                move = move / trading.m_minPriceMovement * trading.m_minPriceEquivalent;
                netMove = netMove / trading.m_minPriceMovement * trading.m_minPriceEquivalent;
            }
            double profit = move * s.units - s.entryCommission - exitCommission;
            double netValue = netMove * s.units;
            if ((m_settings & kOptimalTypeMask) == kOptimalGradedNet) {
                if (isLong) {
                    netValue -= s.entryCommission + exitCommission;
                } else {
                    profit = move * s.units - 2.0 * exitCommission;
                    netValue -= 2.0 * exitCommission;
                }
            }
            ret = s.invested == 0.0 ? 0.0 : profit / s.invested;
            const double drawdown = s.drawdownBasis == 0.0 ? 0.0 : netValue / s.drawdownBasis;
            if (isSet(m_maximumDrawdown) && drawdown <= -m_maximumDrawdown)
                s.drawdownExceeded = true;
        }
        // Keeps counting after the trade has closed, unlike bestReturn, so the graded exit values
        // can tell how much there was to gain.
        s.maximumGain = std::max(s.maximumGain, ret);
        if (!s.closed && !s.drawdownExceeded && ret > s.bestReturn) {
            s.bestReturn = ret;
            s.targetReached = ret >= m_minimumProfit;
        }
    }
    // Clears the target once price has moved against the trade, but a scenario chosen on an
    // earlier bar stays chosen.
    if ((m_settings & kOptimalTypeMask) == kOptimalMaximumProfit && s.adverseMove)
        s.targetReached = false;
    if ((m_settings & kOptimalTypeMask) == kOptimalPriceMove) {
        const double raw = v - s.entryPrice;
        s.lowestMove = std::min(s.lowestMove, raw);
        s.highestMove = std::max(s.highestMove, raw);
    }
}

// The first bar on which a side reaches its target decides, and the choice is final. If both are
// there on the same bar the larger bestReturn wins, and a tie goes to the long side.
void COptimalSignalFunction::chooseScenario(Scenario& buy, Scenario& sell)
{
    if (!(buy.targetReached || sell.targetReached) || buy.chosen || sell.chosen)
        return;
    if (buy.targetReached && (!sell.targetReached || buy.bestReturn >= sell.bestReturn))
        buy.chosen = true;
    else
        sell.chosen = true;
}

double COptimalSignalFunction::thresholdedSignal(const Scenario& buy, const Scenario& sell)
{
    if (buy.chosen)
        return 1.0;
    if (sell.chosen)
        return -1.0;
    if (!sell.favourableMove && sell.adverseMove)
        return kThresholdedExit;
    if (!buy.favourableMove && buy.adverseMove)
        return -kThresholdedExit;
    return 0.0;
}

double COptimalSignalFunction::gradedSignal(const Scenario& buy, const Scenario& sell) const
{
    const double m = m_minimumProfit;
    // Meeting the target exactly gives 0.5 and more scales up: 0.03 at a minimum of 0.02 gives
    // 0.75. A zero minimum cannot divide, so 0.03 then gives 1.03 * 0.5 = 0.515.
    if (buy.chosen)
        return m == 0.0 ? (buy.bestReturn + 1.0) * kEntry : buy.bestReturn / m * kEntry;
    if (sell.chosen)
        return m == 0.0 ? (sell.bestReturn + 1.0) * -kEntry : sell.bestReturn / m * -kEntry;
    const bool trailing = (m_tradingStyle.m_flags & kTrailingStopLoss) != 0;
    // A gain of 0.01 against a minimum of 0.02 gives 0.5 * 0.3 + 0.2 = 0.35. maximumGain never
    // falls below 0, so a zero minimum takes the kNearEntry branch and is not divided by.
    if ((!sell.favourableMove && sell.adverseMove) ||
        (trailing && buy.favourableWhileOpen && !sell.favourableWhileOpen))
        return buy.maximumGain >= m ? kNearEntry : buy.maximumGain / m * kExitBand + kExit;
    if ((!buy.favourableMove && buy.adverseMove) || (trailing && sell.favourableWhileOpen && !buy.favourableWhileOpen))
        return sell.maximumGain >= m ? -kNearEntry : -kExit - sell.maximumGain / m * kExitBand;
    // Neither side stands out, so the difference of the gains is spread over the hold band: 0.005
    // at a minimum of 0.02 gives 0.05.
    const double d = buy.maximumGain - sell.maximumGain;
    if (d <= -m)
        return -kNearExit;
    if (d >= m)
        return kNearExit;
    return d / m * kExit;
}

double COptimalSignalFunction::priceMoveSignal(const Scenario& buy, const Scenario& sell)
{
    // Moves below the required one are raised to it, so a chosen long yields at least 0.5: a
    // highest move of 0.6 over a required 0.4 gives 0.75.
    if (buy.chosen)
        return std::max(buy.highestMove, buy.requiredMove) / buy.requiredMove * kEntry;
    if (sell.chosen)
        return std::min(sell.lowestMove, -sell.requiredMove) / sell.requiredMove * kEntry;
    if (!sell.favourableMove && sell.adverseMove) {
        const double h = sell.highestMove;
        if (h < 0.0)
            return kExit;
        return h >= sell.requiredMove ? kNearEntry : h / sell.requiredMove * kExitBand + kExit;
    }
    if (!buy.favourableMove && buy.adverseMove) {
        const double l = buy.lowestMove;
        if (l > 0.0)
            return -kExit;
        return l <= -buy.requiredMove ? -kNearEntry : l / buy.requiredMove * kExitBand - kExit;
    }
    const double x = buy.lowestMove + sell.highestMove;
    const double r = std::max(buy.requiredMove, sell.requiredMove);
    if (x < -r)
        return -kNearExit;
    if (x > r)
        return kNearExit;
    return x / r * kExit;
}

void COptimalSignalFunction::Perform(const CNumericVector& inputs, CNumericVector& outputs)
{
    outputs[0] = kMissingValue;
    if (m_history.IsEmpty())
        return;
    // The bar is pushed before the other checks, so the history also advances on bars that get no
    // signal. A window under 2 is refused because it has no execution bar.
    const bool complete = pushBar(inputs);
    if (m_tradingStyle.m_investment < 0.0 || m_tradingStyle.m_tradingStyleId == 0 || m_window < 2 || !complete)
        return;

    Scenario buy, sell;
    openScenario(buy, true);
    openScenario(sell, false);
    const CUDBTradingStyleData& style = m_tradingStyle;
    const bool intraday = foundation::Period(m_periodFlags).IsIntraday();
    const double executionDate = bar(m_window - 2)[kDateColumn];
    const bool exitTimeSet = CUDBTradingStyleData::IsTimeSet(style.m_exitTime);
    if (intraday) {
        const double t = timeOfDay(executionDate);
        bool outside = false;
        if (CUDBTradingStyleData::IsTimeSet(style.m_enterStart))
            outside = t < style.m_enterStart.TimePart() || t >= style.m_enterEnd.TimePart();
        else if (exitTimeSet)
            outside = t >= style.m_exitTime.TimePart();
        if (outside)
            buy.closed = sell.closed = true;
    }
    for (int n = m_window - 2; n >= 0 && !(buy.closed && sell.closed); --n) {
        if (intraday && exitTimeSet) {
            const double date = bar(n)[kDateColumn];
            if (timeOfDay(date) > style.m_exitTime.TimePart() || std::floor(date) != std::floor(executionDate)) {
                buy.closed = sell.closed = true;
                continue;
            }
        }
        scanBar(n, buy, true);
        scanBar(n, sell, false);
        // Chosen only after both sides have seen the bar, otherwise the side scanned first would
        // win whenever both reach the target together.
        chooseScenario(buy, sell);
    }

    double signal = 0.0;
    switch (m_settings & kOptimalTypeMask) {
    case kOptimalGraded:
    case kOptimalGradedNet:
        signal = gradedSignal(buy, sell);
        break;
    case kOptimalPriceMove:
        signal = priceMoveSignal(buy, sell);
        break;
    default:
        signal = thresholdedSignal(buy, sell);
        break;
    }
    // Shifts the signal within plus or minus m_noise percent: at 5 a draw of 0 gives -0.05 and
    // 32767 gives +0.05. The entry test below sees the shifted value.
    if (m_noise != 0.0)
        signal += (std::rand() % (static_cast<int>(kRandomMaximum) + 1) / kRandomMaximum * 2.0 * m_noise - m_noise) *
                  kPercent;
    if (signal >= kEntry || signal <= -kEntry)
        m_entrySeen = true;
    outputs[0] = signal;
}

bool COptimalSignalFunction::SaveState(CUDBDatabase* database, bool overwrite)
{
    if (m_history.IsEmpty())
        return false;
    return SaveStateRows(database, overwrite,
                         [&](engine::FunctionStateStore& store, std::int32_t fieldId, std::int32_t& index, bool over) {
                             for (int back = 0; back < m_history.GetRowCount(); ++back) {
                                 const double* r = bar(back);
                                 for (int c = 0; c < kHistoryColumns; ++c)
                                     if (!store.WriteValue(fieldId, index++, r[c], over))
                                         return false;
                             }
                             return true;
                         });
}

bool COptimalSignalFunction::RestoreState(CUDBDatabase* database)
{
    if (m_history.IsEmpty())
        return false;
    return RestoreStateRows(database, [&](engine::FunctionStateStore& store) {
        const int rows = m_history.GetRowCount();
        bool ok = true;
        for (int back = 0; back < rows; ++back) {
            // Steps back from the current row around the ring: with 10 rows, current row 2 and
            // back 5, this is row 7.
            double* r = m_history.Row((m_history.GetCurrentRow() - back + rows) % rows);
            for (int c = 0; c < kHistoryColumns; ++c) {
                const double v = store.ReadValue(ok);
                if (!ok)
                    return false;
                r[c] = v;
            }
        }
        // One read more must fail; a further value would mean that the saved state has more rows
        // than this ring.
        store.ReadValue(ok);
        return !ok;
    });
}

namespace engine {

std::unique_ptr<CFunction> CreateOptimalSignalFunction(CUDBDatabase&, const CUDBFieldsSet& row, std::int32_t fieldId)
{
    return std::make_unique<COptimalSignalFunction>(row, fieldId);
}

} // namespace engine
