#pragma once

#include "database/portfolio/values/UDBTradingStyleData.h"
#include "engine/trading/TradeBarRecord.h"
#include "engine/trading/TradeGroupStatistics.h"
#include "engine/trading/TradeRecord.h"
#include "engine/trading/TradeValues.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/Period.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace engine {

class FunctionStateStore;

// Where a whole-list simulation reports its progress: one step per bar, and after each bar whether
// the user asked the task to stop.
class TradeProgress {
public:
    virtual ~TradeProgress() = default;
    virtual void Advance(int steps) = 0;
    virtual bool ShouldStop() = 0;
};

} // namespace engine

// Which statistics a run collects (RequiredStatistics bits).
enum TradeStatisticsBits : std::uint16_t {
    kStatTrades = 0x0001,
    kStatWinLoss = 0x0002,
    kStatLongShort = 0x0004,
    kStatDrawdowns = 0x0010,
    kStatExcursions = 0x0020,
    kStatDetail = 0x0040,
    kStatReturns = 0x0100,
    kStatDownside = 0x0200,
    kStatUpside = 0x0400,
    kStatTradedSignal = 0x1000,
};

// Trade groups of the statistics.
enum TradeGroup : int {
    kGroupAll = 0,
    kGroupWinners = 1,
    kGroupLosers = 2,
    kGroupLong = 3,
    kGroupLongWinners = 4,
    kGroupLongLosers = 5,
    kGroupShort = 6,
    kGroupShortWinners = 7,
    kGroupShortLosers = 8,
    kGroupOutOfMarket = 9,
    kTradeGroupCount = 10,
};

// The account model behind every trading figure: turns a series of signals into simulated trades
// under one trading style, one position (long, short or flat) and one cash account at a time, and
// keeps the statistics of the trades. An order is decided at the close of one bar and carried out
// in the next, against that bar's open, high and low.
//
// Used whole (Run, for fitness and the analysis pages) or bar by bar (ResetStatistics, then one
// StepBar per bar, with SaveState and RestoreState between processing passes). A plain value:
// copies carry the whole state. One thread at a time.
class CTradeSimulator {
public:
    // The version of the saved running state.
    static constexpr double kStateVersion = 10706;
    // The fitness of a run that has none (the single-precision -1e38).
    static constexpr double kNoFitness = -9.999999680285692e37;

    // ---- the state, in groups that the getters at the end hand out whole ----

    // What a run follows; the owner sets it before the first bar.
    struct Settings {
        CUDBTradingStyleData style;           // the trading style in force
        std::uint16_t requiredStatistics = 0; // the TradeStatisticsBits a run collects
        std::uint32_t dataPeriod = 0;         // 0x10000 intraday, low 16 bits minutes per bar
    };

    // The account and what it holds.
    struct Position {
        double account = 0.0;           // cash: stocks are paid for out of it, FOREX and futures only their commission
        double units = 0.0;             // units held, negative when short
        std::int32_t direction = 0;     // 1 long, -1 short, 0 flat
        std::int32_t lastChangeBar = 1; // the number of the bar of the last entry or exit
        std::int32_t action = 0;        // what the current bar did: an exit or failure code, 0 for none
        double lastEquityBasis = foundation::kMissingValue;  // the last equity basis seen: values the position
        double lastTradingValue = foundation::kMissingValue; // intraday: the last trading value seen (time exits)
        foundation::DateTime lastBarDate{0.0}; // intraday: the bar before, to see a new day or the exit time
    };

    // The orders decided at the close of one bar and carried out in the next.
    struct Orders {
        double pendingSignal = foundation::kMissingValue;   // the signal the orders follow; missing for none
        double orderPrice = foundation::kMissingValue;      // the entry's price: the limit price or the trading value
        double exitOrderPrice = foundation::kMissingValue;  // a signal exit's price: the trading value
        double limitBasisPrice = foundation::kMissingValue; // the price the entry's limit is set from
        double pendingExitSignal = 0.0;                     // the exit signal of a stop that acts as one, 0 for none
        std::int32_t pendingExitType = 0;                   // that stop's exit code, which the exit it leads to reports
        std::int32_t reentryBlock = 0; // the direction a stop closed that may not be re-entered yet, 0 for none
    };

    // The stops of the open position.
    struct Stops {
        double lossLevel = foundation::kMissingValue;       // the stop loss price; missing for none
        double lossReference = foundation::kMissingValue;   // set from the entry or the best trail basis
        double profitLevel = foundation::kMissingValue;     // the profit stop price; missing for none
        double profitReference = foundation::kMissingValue; // the entry price it was set from
        std::int16_t lengthCounter = 0; // the stop length's limit in bars since the entry, 0 for none
        double lengthReference = foundation::kMissingValue; // the trail basis that last renewed it
    };

    // The open trade's entry, as its trade record reports it.
    struct OpenTrade {
        foundation::DateTime entryDate{0.0};                // the entry bar's date
        double entryPrice = foundation::kMissingValue;      // the fill, slippage included
        double entrySignal = foundation::kMissingValue;     // the signal that entered
        double entryCommission = foundation::kMissingValue; // the commission paid at the entry
        double entryLimitPrice = foundation::kMissingValue; // the limit order's price; missing without limit orders
        double equityAtEntry = 0.0;                    // the equity before the entry: the trade's gain counts from it
        double startValue = foundation::kMissingValue; // the position's value at the fill
        double initialMarginRequirement = foundation::kMissingValue; // the margin required at the entry
        double initialMarginLeft = foundation::kMissingValue;        // the equity less that margin at the entry
        double minMarginLeft = foundation::kMissingValue;            // the least margin left since the entry
        double initialStopLevel = foundation::kMissingValue;         // the stop loss set at the entry
        double limitHeadroom = foundation::kMissingValue;            // how far the entry bar went past the limit basis
        double limitHeadroomFraction = foundation::kMissingValue;    // the same relative to the basis
    };

    // How far the open trade has run either way (kStatExcursions).
    struct Excursions {
        double maxEquityGain = 0.0;                     // the best equity gain since the entry
        double minEquityGain = 0.0;                     // the worst equity gain since the entry
        double maxEquityDrop = 0.0;                     // the largest fall from a best equity gain
        double maxValueGain = 0.0;                      // the best change of the position's value in its direction
        double minValueGain = 0.0;                      // the worst change of the position's value in its direction
        double maxValueDrop = 0.0;                      // the largest fall from a best value change
        double maxValueDropFraction = 0.0;              // the same relative to the peak value
        double bestSignal = foundation::kMissingValue;  // the strongest signal for the position while it was open
        double worstSignal = foundation::kMissingValue; // the weakest signal for it
        std::uint8_t newHigh = 0;                       // the current bar made a new best value change
    };

    // Stop and trail detail of the open trade for the trade grid (kStatDetail).
    struct DetailCounters {
        std::int32_t barsAtLastHigh = 0;                     // bars since the entry at the last new high
        std::int32_t stopLengthHeadroom = 0;                 // the fewest bars the stop length had left
        std::int32_t highProfitBars = 0;                     // bars from the entry to the last new high, both counted
        std::int32_t minTrailBars = 0;                       // the longest stretch between two new highs, plus one
        double trailBest = foundation::kMissingValue;        // the best trail basis since the entry
        double stopLossHeadroom = foundation::kMissingValue; // the closest the bars came to the stop loss
        double stopLossHeadroomFraction = foundation::kMissingValue; // the same relative to the stop's reference price
        double adverseUnits = foundation::kMissingValue;             // the largest move against the entry price
        double adverseFraction = foundation::kMissingValue;          // the same relative to the entry price
        double trailUnits = foundation::kMissingValue;               // the largest move back from the best trail basis
        double trailFraction = foundation::kMissingValue;            // the same relative to the best trail basis
        double trailUnitsAtHigh = foundation::kMissingValue;         // trailUnits as it stood at the last new high
        double trailFractionAtHigh = foundation::kMissingValue;      // trailFraction as it stood at the last new high
        double stopProfitHeadroom = foundation::kMissingValue;       // the closest the bars came to the profit stop
        double stopProfitHeadroomFraction = foundation::kMissingValue; // the same relative to the entry price
        double favourableUnits = foundation::kMissingValue;            // the largest move beyond the entry price
        double favourableFraction = foundation::kMissingValue;         // the same relative to the entry price
    };

    // Sums of per-bar equity changes.
    struct ReturnSums {
        double sum = 0.0;              // the changes in money
        double squareSum = 0.0;        // their squares
        double percentSum = 0.0;       // the changes relative to the equity before the bar
        double percentSquareSum = 0.0; // their squares
    };

    // The figures the statistics getters compute from.
    struct Results {
        std::array<CTradeGroupStatistics, kTradeGroupCount> groups; // one per TradeGroup
        foundation::DateTime firstDate{0.0};                        // the run's first bar
        foundation::DateTime lastDate{0.0};                         // the run's last bar
        double baseAmount = foundation::kMissingValue; // the first entry's cost: the base without an investment
        double peakGain = 0.0;                         // the highest equity gain over the base (kStatDrawdowns)
        double drawdownFromInvestment = 0.0;           // the lowest equity gain over the base
        double drawdownFromHigh = 0.0;                 // the largest fall from a peak gain
        double drawdownFromHighFraction = 0.0;         // the same relative to the peak equity
        ReturnSums returns;                            // every bar (kStatReturns); the last bar's number counts them
        ReturnSums downside;                           // the bars that lost (kStatDownside)
        ReturnSums upside;                             // the bars that gained (kStatUpside)
        std::int32_t downCount = 0;                    // the bars that lost
        std::int32_t upCount = 0;                      // the bars that gained
    };

    CTradeSimulator();

    void ResetStatistics();
    // Chooses what a run collects from the style's fitness settings.
    void SetRequiredStatistics();
    void Run(const CSignalAnalysisTradingValuesList& values, CEquityByBarDataPtrList* barList,
             CEquityByTradeDataPtrList* tradeList, engine::TradeProgress* progress = nullptr);
    // Steps the bar given to SetBar; out receives the price of the bar's action (missing when none).
    void StepBar(CEquityByTradeDataPtrList* tradeList, double* out = nullptr);
    void CopyResults(const CTradeSimulator& other) { *this = other; }

    // ---- valuation (a missing price means the last equity basis) ----
    double GetEquity(double price, bool netOfExitCommission, bool priceIsAdjusted) const;
    double GetPositionValue(double price, bool priceIsAdjusted) const;
    double GetMarginRequirement(double price) const;
    int GetBarsSinceChange() const { return m_bar.m_barNumber - m_position.lastChangeBar; }
    bool HasInsufficientFunds() const;

    // ---- statistics (missing when an operand is missing or a divisor is 0) ----
    double GetTestPeriodDays() const;
    double GetBase() const
    {
        return m_settings.style.m_investment != 0.0 ? m_settings.style.m_investment : m_results.baseAmount;
    }
    double GetTotalGain(int group, bool relative) const;
    double GetAnnualizedReturn() const;
    double GetAverageTradeGain(int group, bool percent) const;
    double GetLargestWin(int group, bool percent) const;
    double GetLargestLoss(int group, bool percent) const;
    double GetAverageBarsPerTrade(int group) const;
    // type: 0-2 all trades, 3-5 long, 6-8 short.
    double GetPercentWins(int type) const;
    double GetProfitFactor(int type) const;
    double GetWinLossRatio(int type, bool percent) const;
    double GetExpectancy(bool percent, bool perLoss, int type) const;
    double GetAnnualExpectancy(bool percent, bool perLoss, int type) const;
    double GetAnnualTrades(int group) const;
    double GetWeeklyTrades(int group) const;
    double GetStopsExecuted(int group, bool perTrade) const;
    double GetLimitsNotReachedRatio(int group) const;
    double GetExitEfficiency(int group) const;
    double GetPercentBarsInMarket() const;
    double GetTradeDrawdownFromHigh(int group, bool fraction) const;
    double GetTradeDrawdownFromEntry(int group, bool fraction) const;
    double GetDrawdownFromHigh(bool fraction) const;
    double GetDrawdownFromInvestment(bool fraction) const;
    double GetPeakGain(bool fraction) const;
    double GetCalmarRatio() const;
    double GetMeanPeriodReturn(bool percent) const;
    double GetReturnDeviation(bool percent) const;
    double GetDownsideDeviation(bool percent) const;
    double GetSecondReturnDeviation(bool percent) const;
    double GetSharpeRatio(bool percent) const;
    double GetAnnualizedSharpeRatio(bool percent, double periods) const;
    double GetSortinoRatio(bool percent) const;

    // ---- fitness ----
    double GetFitness() const;
    double GetFitnessCriterionValue(int type) const;
    double ScoreFitnessCriterion(const CUDBTradingFitnessData& entry) const;
    double SumFitnessCriteria() const;

    // ---- bar-by-bar readers ----
    bool IsEntrySignalActionable() const;
    double GetOrderPrice() const { return m_orders.orderPrice; }
    double GetStopLengthLimit() const;
    double GetStopLengthBarsLeft() const;
    double GetStopLossLevel() const;
    double GetStopProfitLevel() const;
    double GetTradedSignal() const { return m_step.tradedSignal; }

    // ---- running state between processing passes ----
    bool SaveState(engine::FunctionStateStore& store, std::int32_t fieldId, std::int32_t& index, bool overwrite) const;
    // False when the stored state is cut short, of another version or not terminated; the caller
    // then starts again from the first bar.
    bool RestoreState(engine::FunctionStateStore& store);

    // ---- the state: its groups to read, what the owner sets ----
    const Settings& GetSettings() const { return m_settings; }
    void SetStyle(const CUDBTradingStyleData& style) { m_settings.style.Assign(style, true); }
    void SetRequiredStatistics(std::uint16_t bits) { m_settings.requiredStatistics = bits; }
    void SetDataPeriod(std::uint32_t period) { m_settings.dataPeriod = period; }
    // Whether Run may take the plain loop where it applies (the default); off, every bar goes
    // through the general step. Both give the same results: the switch serves the tests that
    // check this, and diagnosis.
    void SetPlainLoopAllowed(bool allowed) { m_plainLoopAllowed = allowed; }
    const CSignalAnalysisTradingValues& GetBar() const { return m_bar; }
    void SetBar(const CSignalAnalysisTradingValues& bar) { m_bar = bar; }
    const Position& GetPosition() const { return m_position; }
    const Orders& GetOrders() const { return m_orders; }
    const Stops& GetStops() const { return m_stops; }
    const OpenTrade& GetOpenTrade() const { return m_trade; }
    const Excursions& GetExcursions() const { return m_excursions; }
    const DetailCounters& GetDetail() const { return m_detail; }
    const Results& GetResults() const { return m_results; }
    // Figures gathered elsewhere, for the statistics getters to read.
    void SetResults(const Results& results) { m_results = results; }

private:
    // What the current step reports, and where.
    struct CurrentStep {
        double tradedSignal = foundation::kMissingValue; // the bar's signal as the style can trade it
        CEquityByTradeDataPtrList* tradeList = nullptr;  // borrowed, only during a step
        double result = foundation::kMissingValue;       // the price of the bar's action
    };

    Settings m_settings;
    CSignalAnalysisTradingValues m_bar; // the bar being stepped
    Position m_position;
    Orders m_orders;
    Stops m_stops;
    OpenTrade m_trade;
    Excursions m_excursions;
    DetailCounters m_detail;
    Results m_results;
    CurrentStep m_step;
    bool m_plainLoopAllowed = true;

    bool isForex() const { return m_settings.style.m_marketType == kMarketForexSpot; }
    bool isFutures() const { return m_settings.style.m_marketType == kMarketFutures; }
    bool isIntraday() const { return (m_settings.dataPeriod & foundation::kPeriodIntradayBit) != 0; }
    [[gnu::always_inline]] bool usablePrice(double price) const;
    double raiseBySpread(double price) const { return m_settings.style.AdjustForSpread(price, true, false); }
    // The entry price moved by the spread to the side that closes the position (FOREX).
    double toClosingSide(double price, bool isLong) const;
    double pointValue() const;
    // equity - account at a price that already carries the spread where it applies.
    double openValueAt(double price) const;
    double valuationPrice(double price, bool priceIsAdjusted) const;
    // GetEquity at the last equity basis, without exit commission.
    double equityAtBasis() const;
    bool entryWindowClosed(double timeOfDay) const;
    // The signal below which a blocked direction may be entered again, for a re-entry mode.
    static double reentryThreshold(std::int32_t mode);

    // The plain loop: a run of daily stock bars with market or limit entries, fixed stops at
    // most, no slippage and no lists or progress (the common fitness run). It keeps the running
    // state in locals and takes the general step's decisions with the same arithmetic, so the
    // results are the same bit for bit.
    bool plainLoopApplies(bool lists, bool progress) const;
    // Steps the first count bars of values and leaves the state as the general step would.
    void runPlain(const CSignalAnalysisTradingValuesList& values, std::size_t count);
    // Full: with the statistics that follow an open position bar by bar.
    template <bool Full> void plainLoop(const CSignalAnalysisTradingValuesList& values, std::size_t count);

    // Statistics that follow an open position bar by bar: a run without them steps lean.
    static constexpr std::uint16_t kLeanlessStatistics =
        kStatDetail | kStatExcursions | kStatDrawdowns | kStatTradedSignal;
    template <bool Lean> [[gnu::always_inline]] void stepBar(CEquityByTradeDataPtrList* tradeList, double* out);
    // Fills are decided in checkLimitEntry (a limit entry at its price or a better open), enterPosition
    // (the order price plus slippage) and exitPosition (each exit type's price plus slippage); the
    // order prices come from prepareOrders, and from Run for the exit of a position open at the end.
    [[gnu::always_inline]] void prepareOrders();
    bool checkLimitEntry(int direction);
    double enterPosition();
    double exitPosition(int type);
    double recordFailedEntry(int type);
    void trackStopLossDetail();
    void trackStopProfitDetail();
    bool stopLossTouched() const;
    bool stopProfitTouched() const;
    [[gnu::always_inline]] void checkMargin();
    void updateTrailingStops();
    [[gnu::always_inline]] void updateDrawdowns();
    void updateExcursions(double price);
    void updateGroups(double gain, double percent, int bars, int type);
    void addOutOfMarketStretch(int bars);
    void updateHighProfitCounters();
    void applyStyleToSignal();
    [[gnu::always_inline]] void setStepResult(double result);
};
