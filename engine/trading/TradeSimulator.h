#pragma once

#include "database/portfolio/tables/UDBTradingStyleData.h"
#include "engine/trading/TradeBarRecord.h"
#include "engine/trading/TradeGroupStatistics.h"
#include "engine/trading/TradeRecord.h"
#include "engine/trading/TradeValues.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/Period.h"

#include <array>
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

    CTradeSimulator();

    void ResetStatistics();
    // Chooses what a run collects from the style's fitness settings.
    void SetRequiredStatistics();
    void Run(const CSignalAnalysisTradingValuesList& values, CEquityByBarDataPtrList* barList,
             CEquityByTradeDataPtrList* tradeList, engine::TradeProgress* progress = nullptr);
    // Steps the bar held in m_bar; out receives the price of the bar's action (missing when none).
    void StepBar(CEquityByTradeDataPtrList* tradeList, double* out = nullptr);
    void CopyResults(const CTradeSimulator& other) { *this = other; }

    // ---- valuation (a missing price means the last equity basis) ----
    double GetEquity(double price, bool netOfExitCommission, bool priceIsAdjusted) const;
    double GetPositionValue(double price, bool priceIsAdjusted) const;
    double GetMarginRequirement(double price) const;
    int GetBarsSinceChange() const { return m_bar.m_nBarNumber - m_nLastChangeBar; }
    bool HasInsufficientFunds() const;

    // ---- statistics (missing when an operand is missing or a divisor is 0) ----
    double GetTestPeriodDays() const;
    double GetBase() const;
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
    double GetOrderPrice() const { return m_dOrderPrice; }
    double GetStopLengthLimit() const;
    double GetStopLengthBarsLeft() const;
    double GetStopLossLevel() const;
    double GetStopProfitLevel() const;
    double GetTradedSignal() const { return m_dTradedSignal; }

    // ---- running state between processing passes ----
    bool SaveState(engine::FunctionStateStore& store, std::int32_t fieldId, std::int32_t& index, bool overwrite) const;
    // False when the stored state is cut short, of another version or not terminated; the caller
    // then starts again from the first bar.
    bool RestoreState(engine::FunctionStateStore& store);

    // ---- state (public: the signal analysis and the analysis pages read it) ----
    CUDBTradingStyleData m_style;
    std::uint16_t m_nRequiredStatistics = 0;
    std::uint32_t m_nDataPeriod = 0; // 0x10000 intraday, low 16 bits minutes per bar
    std::array<CTradeGroupStatistics, kTradeGroupCount> m_groups;
    double m_dAccount;
    CSignalAnalysisTradingValues m_bar;
    double m_dOrderPrice;
    double m_dExitOrderPrice;
    double m_dLimitBasisPrice;
    std::int16_t m_nStopLengthCounter;
    double m_dStopLengthReference;
    double m_dStopLossReference;
    double m_dStopLossLevel;
    double m_dStopProfitReference;
    double m_dStopProfitLevel;
    double m_dPendingSignal;
    foundation::DateTime m_lastBarDate;
    double m_dLastTradingValue;
    std::int32_t m_nLastChangeBar;
    double m_dEntryCommission;
    foundation::DateTime m_entryDate;
    double m_dEquityAtEntry;
    double m_dEntryPrice;
    double m_dEntryLimitPrice;
    double m_dInitialMarginLeft;
    double m_dInitialMarginRequirement;
    double m_dStartValue;
    double m_dEntrySignal;
    double m_dInitialStopLevel;
    double m_dLimitHeadroom;
    double m_dLimitHeadroomFraction;
    double m_dMinMarginLeft;
    double m_dMaxEquityGain;
    double m_dMinEquityGain;
    double m_dMaxEquityDrop;
    double m_dMaxValueGain;
    std::int32_t m_nBarsAtLastHigh;
    double m_dMinValueGain;
    double m_dMaxValueDrop;
    double m_dMaxValueDropFraction;
    double m_dBestSignal;
    double m_dWorstSignal;
    double m_dTrailBest;
    std::int32_t m_nStopLengthHeadroom;
    std::int32_t m_nHighProfitBars;
    std::int32_t m_nMinTrailBars;
    double m_dStopLossHeadroom;
    double m_dStopLossHeadroomFraction;
    double m_dAdverseUnits;
    double m_dAdverseFraction;
    double m_dTrailUnits;
    double m_dTrailFraction;
    double m_dTrailUnitsAtHigh;
    double m_dTrailFractionAtHigh;
    double m_dStopProfitHeadroom;
    double m_dStopProfitHeadroomFraction;
    double m_dFavourableUnits;
    double m_dFavourableFraction;
    double m_dUnits;
    double m_dPeakGain;
    double m_dDrawdownFromInvestment;
    double m_dDrawdownFromHigh;
    double m_dDrawdownFromHighFraction;
    double m_dReturnSum;
    double m_dReturnSquareSum;
    double m_dPercentReturnSum;
    double m_dPercentReturnSquareSum;
    std::int32_t m_nDownCount;
    double m_dDownReturnSum;
    double m_dDownReturnSquareSum;
    double m_dDownPercentSum;
    double m_dDownPercentSquareSum;
    std::int32_t m_nUpCount;
    double m_dUpReturnSum;
    double m_dUpReturnSquareSum;
    double m_dUpPercentSum;
    double m_dUpPercentSquareSum;
    foundation::DateTime m_firstDate;
    foundation::DateTime m_lastDate;
    double m_dBaseAmount;
    double m_dLastEquityBasis;
    std::int32_t m_nPosition;
    std::int32_t m_nReentryBlock;
    std::int32_t m_nAction;
    std::uint8_t m_bNewHighFlag;
    double m_dTradedSignal;
    double m_dPendingExitSignal;
    std::int32_t m_nPendingExitType;
    CEquityByTradeDataPtrList* m_pTradeList = nullptr; // borrowed, only during a step
    double m_dStepResult;

private:
    bool isForex() const { return m_style.m_nMarketType == kMarketForexSpot; }
    bool isFutures() const { return m_style.m_nMarketType == kMarketFutures; }
    bool isIntraday() const { return (m_nDataPeriod & foundation::kPeriodIntradayBit) != 0; }
    bool usablePrice(double price) const;
    double raiseBySpread(double price) const { return m_style.AdjustForSpread(price, true, false); }
    // The entry price moved by the spread to the side that closes the position (FOREX).
    double toClosingSide(double price, bool isLong) const;
    double pointValue() const;
    // equity - account at a price that already carries the spread where it applies.
    double openValueAt(double price) const;
    double valuationPrice(double price, bool priceIsAdjusted) const;
    // GetEquity at the last equity basis, without exit commission.
    double equityAtBasis() const;
    bool entryWindowClosed(double timeOfDay) const;

    // Statistics that follow an open position bar by bar: a run without them steps lean.
    static constexpr std::uint16_t kLeanlessStatistics =
        kStatDetail | kStatExcursions | kStatDrawdowns | kStatTradedSignal;
    template <bool Lean> [[gnu::always_inline]] void stepBar(CEquityByTradeDataPtrList* tradeList, double* out);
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
    void updateDrawdowns();
    void updateExcursions(double price);
    void updateGroups(double gain, double percent, int bars, int type);
    void addOutOfMarketStretch(int bars);
    void updateHighProfitCounters();
    void applyStyleToSignal();
    void setStepResult(double result);
};
