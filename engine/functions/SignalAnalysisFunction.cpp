/*
 * Replays a signal bar by bar through a trade simulator and turns the resulting account into the
 * statistics the outputs ask for. Initialize settles the style, the date range, the division of
 * the input vector and the code of each output, so it has to run before Perform. Perform hands one
 * bar of signal and prices to the simulator together with the trade list, then ComputeStatistic
 * derives the outputs from that list, the open position and the buy-and-hold purchase. These three
 * make up the account, which resetAccount clears as a whole and SaveState and RestoreState carry
 * from one run to the next.
 */
#include "engine/functions/SignalAnalysisFunction.h"

#include "database/common/FieldTypes.h"
#include "database/common/MarketType.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "engine/functions/FieldFunctionFactory.h"
#include "engine/functions/FunctionInput.h"
#include "engine/functions/FunctionOutput.h"
#include "engine/functions/FunctionStateStore.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/numeric/NumericVector.h"

#include <algorithm>
#include <cmath>

using foundation::DateTime;
using foundation::IsMissing;
using foundation::kMissingValue;

namespace {

// What the account collects: trades, wins and losses, long and short, drawdowns, excursions,
// detail, returns and the traded signal.
constexpr std::uint16_t kAnalysisStatistics = 0x707F;
constexpr const char* kStyleMismatchText = "The trading style of the signal analysis field does not match the "
                                           "trading style used to create the field being analyzed.";
constexpr const char* kStartBeforeDataText =
    "The signal analysis begins before the start of the data. No values have been produced.";

// An invalid date and a zero date both mean no date, so a bound of the analysis range left at zero
// leaves that side open.
bool isUnset(const DateTime& date)
{
    return !date.IsValid() || date.Value() == 0.0;
}

// Signals can lie on both sides of zero, so accumulate ranks these four kinds by magnitude: as a
// maximum, -0.8 beats 0.5.
bool isSignalKind(int kind)
{
    return kind == kStatEntrySignal || kind == kStatExitSignal || kind == kStatBestSignal || kind == kStatWorstSignal;
}

} // namespace

CSignalAnalysisFunction::CSignalAnalysisFunction(const CUDBFieldsSet& row, std::int32_t outputFieldId)
    : CFunction(row, outputFieldId)
{
    m_simulator.ResetStatistics();
    // A field waiting to be deleted, or one without a database, keeps the default style instead of
    // looking one up.
    if (row.m_pendingUpdateType == kPendingDelete || !m_database)
        return;
    m_database->GetFieldTradingStyle(row.m_fieldID, CUDBTradingUsageSet::kUsageTrading, m_tradingStyle, outputFieldId,
                                     true);
}

// Clears everything that ComputeStatistic combines, in one go, because a leftover trade or
// purchase would mix two accounts. The analysis range, the input layout and the statistic codes
// are kept.
void CSignalAnalysisFunction::resetAccount()
{
    m_simulator.SetStyle(m_tradingStyle);
    m_simulator.ResetStatistics();
    m_trades.clear();
    m_buyAndHold = BuyAndHold();
    m_signalSeen = false;
}

void CSignalAnalysisFunction::ClearState(CFunctionInputPtrList&, CFunctionOutputPtrList& outputs)
{
    // Without the warning flag a start before the data is left as it is and no message is posted.
    SetAnalysisRange(outputs.empty() ? nullptr : outputs[0], false);
    resetAccount();
}

void CSignalAnalysisFunction::Initialize(CFunctionInputPtrList& inputs, CFunctionOutputPtrList& outputs, bool)
{
    const CFunctionOutput* first = outputs.empty() ? nullptr : outputs[0];
    // An alert mark of 0 on the first output marks a full run. Only then are the messages about
    // the start of the data and about differing styles posted.
    const bool fullRun = first && first->m_alertMark == 0;
    if (first)
        SetAnalysisRange(first, fullRun);
    resetAccount();
    m_simulator.SetDataPeriod(static_cast<std::uint32_t>(m_periodFlags));
    m_simulator.SetRequiredStatistics(kAnalysisStatistics);

    // The binder puts the trading-style inputs (one per list entry, when the first list has any)
    // after the field's own inputs.
    m_tradingInputs = 0;
    if (!m_tradingStyle.m_tradingFields[kTradingValue].empty())
        for (const auto& list : m_tradingStyle.m_tradingFields)
            m_tradingInputs += static_cast<int>(list.size());
    const int count = static_cast<int>(inputs.size());
    // With fewer inputs bound than the style has list entries, the clamp keeps the number of own
    // inputs from going negative.
    m_tradingInputs = std::min(m_tradingInputs, count);
    m_ownInputs = count - m_tradingInputs;
    const int outputCount = static_cast<int>(outputs.size());
    m_codes.assign(static_cast<std::size_t>(outputCount), 0);
    for (int i = 0; i < outputCount; ++i) {
        // The outputs line up with the last own inputs, whose processing flags hold the statistic
        // codes. With 5 own inputs and 3 outputs, output 0 takes its code from input 2 and output
        // 2 from input 4. An output whose position would be negative keeps code 0.
        const int position = m_ownInputs - outputCount + i;
        if (position >= 0 && position < count)
            m_codes[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(inputs[position]->m_processingFlags);
    }

    // A style other than the one the analysed field trades with is worth a word.
    if (fullRun && m_ownInputs > 0 && m_database && m_tradingStyle.m_tradingStyleId != 0) {
        // The last own input is the analysed signal, the same one that Perform reads.
        const std::int32_t analysed = inputs[m_ownInputs - 1]->m_sourceFieldId;
        if (analysed > 0) {
            CUDBTradingStyleData theirs;
            m_database->GetFieldTradingStyle(analysed, CUDBTradingUsageSet::kUsageTrading, theirs, 0, true);
            // Different ids alone are not enough for a message: two styles with equal content pass
            // silently, and so does a field whose style id is 0.
            if (theirs.m_tradingStyleId != 0 && theirs.m_tradingStyleId != m_tradingStyle.m_tradingStyleId &&
                !theirs.IsSameAs(m_tradingStyle))
                foundation::App().AddFieldMessage(first->m_fieldId, kStyleMismatchText, foundation::kMessageInfo, 0);
        }
    }
    m_lead = inputs.GetMaxLead(true);
    SetInitialized(true);
}

// Takes the dates from the style as they stand when no offset unit is set. Otherwise the start is
// counted back from the end date, or from the last date of the data when there is no end date.
// This method can clear m_resumable but does not set it.
void CSignalAnalysisFunction::SetAnalysisRange(const CFunctionOutput* output, bool warn)
{
    const CUDBTradingUsageDateInfo& dates = m_tradingStyle.m_usageDates;
    m_analysisStart = dates.m_startDate;
    m_analysisEnd = dates.m_endDate;
    if (!output || !m_database || dates.m_startOffsetUnits == 0)
        return;
    DateTime first, last;
    std::int32_t period = 0;
    m_database->MergeSeriesDateRange(output->m_dataId, first, last, period, 0x12);
    DateTime end = isUnset(m_analysisEnd) ? last : m_analysisEnd;
    if (!isUnset(end)) {
        if (dates.m_startOffsetUnits == CUDBTradingUsageDateInfo::kBars) {
            // An offset in bars can only be resolved against the series itself, since it counts
            // the dates that have rows.
            CUDBSeriesSet series(m_database, output->m_dataId, output->m_groupId, 0);
            m_analysisStart = series.GetDateAtOffset(end, -dates.m_startOffset);
        } else {
            // The offset is resolved on a copy, so the style keeps its own dates and an end taken
            // from the data does not become a fixed one.
            CUDBTradingUsageDateInfo resolved = dates;
            resolved.m_endDate = end;
            resolved.ResolveStartDate();
            m_analysisStart = resolved.m_startDate;
        }
        if (warn && (isUnset(m_analysisStart) || m_analysisStart < first)) {
            // A start beyond the end empties the range: Perform then returns early for the bars up
            // to that end and no trade is made.
            m_analysisStart = end + 1.0;
            foundation::App().AddFieldMessage(output->m_fieldId, kStartBeforeDataText, foundation::kMessageInfo, 0);
        }
    }
    // An account can be continued only when the offset is below 1 and processing begins after the
    // analysis start. With a larger offset the start can move as bars are added, and an account
    // begun at the earlier start would hold trades from outside the range.
    if (!(dates.m_startOffset < 1 && output->m_processingStart > m_analysisStart))
        m_resumable = false;
}

// The range has to be worked out first, because that is where m_resumable is cleared. Once it is
// cleared, the account starts again from nothing.
void CSignalAnalysisFunction::ResetIfRangeMoved(const CFunctionOutput* output)
{
    SetAnalysisRange(output, false);
    if (!m_resumable)
        resetAccount();
}

// Values the buy-and-hold purchase at the current bar's equity basis, so the bar must already be
// in the simulator and the purchase made.
double CSignalAnalysisFunction::buyAndHoldValue() const
{
    const double b = m_simulator.GetBar().m_equityBasis;
    const CUDBTradingStyleData& style = m_simulator.GetSettings().style;
    if (style.m_marketType == kMarketForexSpot) {
        double change = b - m_buyAndHold.entryPrice;
        // The change in the rate is in quote currency; for an account held otherwise it is divided
        // by the current rate. Bought at 1.25 and now at 1.30, 10000 units gain 500, or 500 / 1.30
        // = 384.6 after conversion, and the investment is added to that.
        if (!(style.m_dataTrading.m_flags & kDataTradingQuoteCurrencyAccount) && b != 0.0)
            change /= b;
        return change * m_buyAndHold.units + style.m_investment;
    }
    if (style.m_marketType == kMarketFutures)
        return (b - m_buyAndHold.entryPrice) / style.m_dataTrading.m_minPriceMovement *
                   style.m_dataTrading.m_minPriceEquivalent * m_buyAndHold.units +
               style.m_investment;
    return m_buyAndHold.units * b;
}

// The input vector holds the own inputs with the signal last, then the style's price inputs, then
// the bar's date as its last element.
void CSignalAnalysisFunction::Perform(const CNumericVector& inputs, CNumericVector& outputs)
{
    const int size = inputs.Size();
    // Starting from the simulator's own bar carries the bar number on from one call to the next.
    CSignalAnalysisTradingValues bar = m_simulator.GetBar();
    bar.m_date = DateTime(inputs[size - 1]);
    // Before the start only the date is stored: the bar number stays, the simulator does not step
    // and the outputs are left as they were passed in.
    if (!isUnset(m_analysisStart) && bar.m_date < m_analysisStart) {
        m_simulator.SetBar(bar);
        return;
    }
    if (isUnset(m_analysisEnd) || !(bar.m_date > m_analysisEnd)) {
        double signal = m_ownInputs > 0 ? inputs[m_ownInputs - 1] : kMissingValue;
        // Gaps before the first signal stay missing, so the account has no results yet; gaps after
        // it become 0, so results go on. Missing, 1, missing is read as missing, 1, 0.
        if (!IsMissing(signal))
            m_signalSeen = true;
        else if (m_signalSeen)
            signal = 0.0;
        bar.m_signal = signal;
        ++bar.m_barNumber;
        double prices[kTradingFieldKindCount];
        int position = m_ownInputs;
        for (int kind = 0; kind < kTradingFieldKindCount; ++kind) {
            const int entries = m_tradingInputs > 0 ? static_cast<int>(m_tradingStyle.m_tradingFields[kind].size()) : 0;
            if (entries == 0) {
                // A kind without inputs borrows the trading value, which works only because that
                // kind is handled first in this loop. The trading value itself has nothing to fall
                // back on and becomes missing.
                prices[kind] = kind == kTradingValue ? kMissingValue : prices[kTradingValue];
                continue;
            }
            double sum = 0.0;
            // Entries of one kind are averaged, 10 and 12 giving 11, and a single missing entry
            // makes the average missing. The bound of size - 1 keeps the date from being read as a
            // price.
            for (int e = 0; e < entries && position + e < size - 1; ++e) {
                const double v = inputs[position + e];
                if (IsMissing(v) || IsMissing(sum)) {
                    sum = kMissingValue;
                    continue;
                }
                sum += v;
            }
            prices[kind] = IsMissing(sum) ? kMissingValue : sum / entries;
            position += entries;
        }
        bar.m_tradingValue = prices[kTradingValue];
        bar.m_limitBasis = prices[kLimitBasis];
        bar.m_trailBasis = prices[kTrailBasis];
        bar.m_equityBasis = prices[kEquityBasis];
        bar.m_tradingHigh = prices[kTradingHigh];
        bar.m_tradingLow = prices[kTradingLow];
        bar.m_tradingOpen = prices[kTradingOpen];
        // The bar has to be set before the step, because StepBar takes no bar of its own and is
        // given only the list for the trades.
        m_simulator.SetBar(bar);
        m_simulator.StepBar(&m_trades);

        const double price = bar.m_tradingValue;
        // Zero units mean that nothing has been bought yet, so the purchase happens once, on the
        // first bar with both a signal and a usable price.
        if (m_buyAndHold.units == 0.0 && !IsMissing(signal) && price != 0.0 && !IsMissing(price)) {
            const CUDBTradingStyleData& style = m_simulator.GetSettings().style;
            m_buyAndHold.entryPrice = style.AdjustForSpread(price, true, false);
            double commission = 0.0;
            m_buyAndHold.units = style.ComputePositionSize(style.m_investment, m_buyAndHold.entryPrice, commission);
            // Falling back to one unit keeps the field away from 0, which would make later bars
            // buy again at another price.
            if (m_buyAndHold.units <= 0.0)
                m_buyAndHold.units = 1.0;
            // Valued at the equity basis, while the entry price comes from the trading value
            // adjusted for the spread, so this need not equal the investment.
            m_buyAndHold.entryValue = buyAndHoldValue();
        }
    } else {
        // Past the end the simulator gets a blank bar and does not step, which freezes the
        // position and the trades. The missing signal also makes the account statistics below come
        // out missing.
        bar.m_signal = bar.m_tradingValue = bar.m_limitBasis = bar.m_trailBasis = bar.m_equityBasis =
            bar.m_tradingHigh = bar.m_tradingLow = bar.m_tradingOpen = kMissingValue;
        m_simulator.SetBar(bar);
    }
    const bool hasSignal = !IsMissing(bar.m_signal);
    for (std::size_t i = 0; i < m_codes.size() && static_cast<int>(i) < outputs.Size(); ++i) {
        // Current values describe the bar or the simulator's levels, not results of the account,
        // so they are given without a signal too.
        const bool current = (m_codes[i] & kStatKindMask) == kStatCurrentValue;
        outputs[static_cast<int>(i)] = current || hasSignal ? ComputeStatistic(m_codes[i]) : kMissingValue;
    }
}

// Adds one trade to two sums: basisSum takes every usable value, result only those that pass the
// filter. A relative statistic without its own basis later divides one by the other, so 3 winners
// among 5 trades give a count of 3 / 5 = 0.6.
void CSignalAnalysisFunction::accumulate(std::uint32_t code, bool counted, double value, double basis,
                                         Aggregate& sum) const
{
    if (IsMissing(value))
        return;
    const int kind = static_cast<int>(code & kStatKindMask);
    const std::uint32_t aggregation = code & kStatAggregationMask;
    const std::uint32_t filter = code & kStatFilterMask;
    // Units add up by size, so 100 and -50 make 150 instead of 50. The sign is kept for the last
    // value and for an unfiltered statistic that includes the open position.
    if (kind == kStatUnits && !(aggregation == kStatLast || ((code & kStatOpenPosition) && filter == 0)))
        value = std::fabs(value);
    // With its own basis each trade is turned into a ratio before it is added: a gain of 50 on
    // 1000 counts as 0.05. A trade with a zero or missing basis enters neither sum.
    if ((code & kStatRelative) && (code & kStatOwnBasis)) {
        if (basis == 0.0 || IsMissing(basis))
            return;
        value /= basis;
    }
    sum.basisSum += value;
    if (!counted)
        return;
    const bool byMagnitude = isSignalKind(kind);
    auto larger = [&](double a, double b) { return byMagnitude ? std::fabs(a) > std::fabs(b) : a > b; };
    // The first value seeds a maximum or minimum, which starts out missing. For the last value
    // each call overwrites the one before, so the order of the calls decides the answer.
    if (IsMissing(sum.result) || aggregation == kStatLast) {
        sum.result = value;
    } else if (aggregation == kStatMaximum) {
        // For kStatMinGain the comparison is turned round, so that the maximum is the deepest
        // loss: of -20 and -50 the maximum is -50 and the minimum -20.
        if (kind == kStatMinGain ? value < sum.result : larger(value, sum.result))
            sum.result = value;
    } else if (aggregation == kStatMinimum) {
        if (kind == kStatMinGain ? value > sum.result : larger(sum.result, value))
            sum.result = value;
    } else {
        sum.result += value;
    }
}

// Splits the code into kind, aggregation, filter and flags, gathers the closed trades and, where
// asked, the open position, then applies the relative and average steps. A kind it does not know
// answers missing.
double CSignalAnalysisFunction::ComputeStatistic(std::uint32_t code) const
{
    const int kind = static_cast<int>(code & kStatKindMask);
    const std::uint32_t aggregation = code & kStatAggregationMask;
    const std::uint32_t filter = code & kStatFilterMask;
    const bool relative = (code & kStatRelative) != 0;
    const CTradeSimulator& sim = m_simulator;
    const CTradeSimulator::Position& position = sim.GetPosition();
    const CTradeSimulator::OpenTrade& trade = sim.GetOpenTrade();
    const CTradeSimulator::Excursions& excursions = sim.GetExcursions();
    const double equity = sim.GetEquity(kMissingValue, false, false);

    // For this kind the aggregation digits select which value to return, so the trades are not
    // looked at.
    if (kind == kStatCurrentValue) {
        const CSignalAnalysisTradingValues& bar = sim.GetBar();
        switch (aggregation) {
        case 0x00000:
            return bar.m_tradingValue;
        case 0x10000:
            return bar.m_limitBasis;
        case 0x20000:
            return bar.m_trailBasis;
        case 0x30000:
            return bar.m_equityBasis;
        case 0x40000:
            return bar.m_tradingHigh;
        case 0x50000:
            return bar.m_tradingLow;
        case 0x60000:
            return bar.m_tradingOpen;
        case 0xA0000:
            return sim.GetTradedSignal();
        case 0xB0000:
            return sim.GetStopLengthBarsLeft();
        case 0xC0000:
            return sim.GetStopLengthLimit();
        case 0xD0000:
            return sim.GetStopProfitLevel();
        case 0xE0000:
            return sim.GetOrderPrice();
        case 0xF0000:
            return sim.GetStopLossLevel();
        default:
            return kMissingValue;
        }
    }

    Aggregate sum;
    // Extremes start as missing, so that an account with no matching trade does not report the
    // starting value as a real extreme.
    if (aggregation == kStatMaximum || aggregation == kStatMinimum)
        sum.result = kMissingValue;
    const bool open = position.direction != 0;
    // The open position joins in only when the code asks for it, except for the entry signal,
    // which takes it in regardless.
    const bool takesPart = ((code & kStatOpenPosition) && open) || kind == kStatEntrySignal;
    bool openCounted = false;
    if (takesPart) {
        // A position that merely breaks even counts as a loser. A nonzero filter needs a direction
        // bit and an outcome bit to match: 0x500 accepts a winning long position, while 0x100
        // alone accepts no open position.
        const bool winner = equity > trade.equityAtEntry;
        const bool direction =
            (position.direction > 0 && (filter & 0x100)) || (position.direction < 0 && (filter & 0x200));
        const bool outcome = (winner && (filter & 0x400)) || (!winner && (filter & 0x800));
        openCounted = filter == 0 || (direction && outcome);
    }
    // n is the divisor for averages. The open position adds one when it passes the filter, but not
    // for exit signals, as it has not been closed.
    int n = 0;
    for (const CEquityByTradeData& t : m_trades)
        if (t.MatchesTradeFilter(static_cast<int>(filter)))
            ++n;
    if (openCounted && kind != kStatExitSignal)
        ++n;

    switch (kind) {
    case kStatEquity:
    case kStatPercentGain: {
        // The style's investment is the base, with the simulator's base amount standing in when it
        // is zero or missing. With neither, the result stays at its starting value.
        double base = m_tradingStyle.m_investment;
        if (base == 0.0 || IsMissing(base))
            base = sim.GetResults().baseAmount;
        if (base == 0.0 || IsMissing(base))
            break;
        // The base is what a relative statistic divides by: equity of 11000 on 10000 is a gain of
        // 1000, or 0.1 when relative.
        sum.basisSum = base;
        // The peak and drawdown figures are gains relative to the investment, so for kStatEquity
        // the base is added to turn them into account levels.
        const double offset = kind == kStatEquity ? base : 0.0;
        if (aggregation == kStatMaximum)
            sum.result = sim.GetPeakGain(false) + offset;
        else if (aggregation == kStatMinimum)
            sum.result = sim.GetDrawdownFromInvestment(false) + offset;
        else
            sum.result = kind == kStatEquity ? equity : equity - base;
        break;
    }
    case kStatBuyAndHold: {
        if (m_buyAndHold.units == 0.0 || IsMissing(sim.GetBar().m_equityBasis))
            break;
        const double g = buyAndHoldValue();
        // The sum aggregation compares the two accounts: equity of 11500 against a holding worth
        // 11000 gives 500, and the relative form divides that by 11000. Maximum gives the
        // holding's gain since entry, the others its present value; n is 1 so that an average
        // leaves that value unchanged.
        if (aggregation == kStatSum) {
            sum.basisSum = g;
            sum.result = equity - g;
        } else {
            sum.basisSum = m_buyAndHold.entryValue;
            n = 1;
            sum.result = aggregation == kStatMaximum ? g - m_buyAndHold.entryValue : g;
        }
        break;
    }
    case kStatCount:
    case kStatUnits:
    case kStatBars:
    case kStatGain:
    case kStatMaxGain:
    case kStatMinGain:
    case kStatEntrySignal:
    case kStatExitSignal:
    case kStatBestSignal:
    case kStatWorstSignal: {
        for (const CEquityByTradeData& t : m_trades) {
            if (IsMissing(t.m_units) || t.m_units == 0.0)
                continue;
            double value = kMissingValue, basis = kMissingValue;
            const double sign = t.m_direction < 0 ? -1.0 : 1.0;
            switch (kind) {
            case kStatCount:
                value = basis = 1.0;
                break;
            case kStatUnits:
                value = basis = t.m_units;
                break;
            case kStatBars:
                value = basis = t.m_bars;
                break;
            case kStatGain:
                // The relative form measures the trade's own value, where a fall is a gain for a
                // short: from 100 to 90 gives (90 - 100) * -1 = 10 on a basis of 100. The equity
                // form needs no sign, because the account already reflects the direction.
                if (relative) {
                    value = (t.m_endValue - t.m_startValue) * sign;
                    basis = t.m_startValue;
                } else {
                    value = t.m_equityAfter - t.m_equityBefore;
                    basis = t.m_equityBefore;
                }
                break;
            case kStatMaxGain:
                value = relative ? t.m_maxValueGain : t.m_maxEquityGain;
                basis = relative ? t.m_startValue : t.m_equityBefore;
                break;
            case kStatMinGain:
                value = relative ? t.m_minValueGain : t.m_minEquityGain;
                basis = relative ? t.m_startValue : t.m_equityBefore;
                break;
            case kStatEntrySignal:
                value = basis = t.m_entrySignal;
                break;
            case kStatExitSignal:
                value = basis = t.m_exitSignal;
                break;
            case kStatBestSignal:
                value = basis = t.m_bestSignal;
                break;
            default:
                value = basis = t.m_worstSignal;
                break;
            }
            accumulate(code, t.MatchesTradeFilter(static_cast<int>(filter)), value, basis, sum);
        }
        // The open position mirrors the closed trades with running figures and is added after
        // them, so that it is the one reported as the last value when it passes the filter.
        if (takesPart && kind != kStatExitSignal) {
            double value = kMissingValue, basis = kMissingValue;
            const double sign = position.direction < 0 ? -1.0 : 1.0;
            switch (kind) {
            case kStatCount:
                value = basis = 1.0;
                break;
            case kStatUnits:
                value = basis = position.units;
                break;
            case kStatBars:
                value = basis = sim.GetBarsSinceChange();
                break;
            case kStatGain:
                if (relative) {
                    value = (sim.GetPositionValue(kMissingValue, false) - trade.startValue) * sign;
                    basis = trade.startValue;
                } else {
                    value = equity - trade.equityAtEntry;
                    basis = trade.equityAtEntry;
                }
                break;
            case kStatMaxGain:
                value = relative ? excursions.maxValueGain : excursions.maxEquityGain;
                basis = relative ? trade.startValue : trade.equityAtEntry;
                break;
            case kStatMinGain:
                value = relative ? excursions.minValueGain : excursions.minEquityGain;
                basis = relative ? trade.startValue : trade.equityAtEntry;
                break;
            case kStatEntrySignal:
                // This kind gets here even without a position; a missing value makes accumulate
                // ignore the call.
                value = basis = open ? trade.entrySignal : kMissingValue;
                break;
            case kStatBestSignal:
                value = basis = excursions.bestSignal;
                break;
            default:
                value = basis = excursions.worstSignal;
                break;
            }
            accumulate(code, openCounted, value, basis, sum);
        }
        break;
    }
    default:
        return kMissingValue;
    }

    // Trades with their own basis were already divided one by one and must not be divided again. A
    // zero total gives missing instead of a division by zero.
    if (relative && !(code & kStatOwnBasis) && !IsMissing(sum.result))
        sum.result = sum.basisSum == 0.0 ? kMissingValue : sum.result / sum.basisSum;
    // The average is taken after the relative step, and over no counted trades it is missing.
    if (aggregation == kStatAverage && !IsMissing(sum.result))
        sum.result = n == 0 ? kMissingValue : sum.result / n;
    return sum.result;
}

bool CSignalAnalysisFunction::SaveState(CUDBDatabase* database, bool overwrite)
{
    // Overwriting clears the rows stored for the output field first, so that none of an earlier,
    // longer state remain behind the new ones.
    if (overwrite && database)
        engine::ClearFieldFunctionState(*database, m_outputFieldId, false);
    // The values are written by running index: simulator, trades, then the three buy-and-hold
    // numbers. RestoreState reads them back in the same sequence, so a change to one side needs
    // the same change on the other. The first failed write ends the save.
    return SaveStateRows(database, false,
                         [&](engine::FunctionStateStore& store, std::int32_t fieldId, std::int32_t& index, bool) {
                             if (!m_simulator.SaveState(store, fieldId, index, false))
                                 return false;
                             if (!m_trades.Save(store, fieldId, index, false))
                                 return false;
                             for (double v : {m_buyAndHold.units, m_buyAndHold.entryPrice, m_buyAndHold.entryValue})
                                 if (!store.WriteValue(fieldId, index++, v, false))
                                     return false;
                             return true;
                         });
}

// Has to run after Initialize, whose reset of the account would otherwise wipe what was restored.
bool CSignalAnalysisFunction::RestoreState(CUDBDatabase* database)
{
    const bool restored = RestoreStateRows(database, [&](engine::FunctionStateStore& store) {
        // The trades are read only once the simulator has taken its own values, because their
        // position in the store depends on it.
        if (!m_simulator.RestoreState(store) || !m_trades.Restore(store))
            return false;
        bool ok = true;
        m_buyAndHold.units = store.ReadValue(ok);
        m_buyAndHold.entryPrice = store.ReadValue(ok);
        m_buyAndHold.entryValue = store.ReadValue(ok);
        return ok;
    });
    // A state that could not be read in full is removed from the database, so that a later run
    // does not pick it up again.
    if (!restored && database)
        engine::ClearFieldFunctionState(*database, m_outputFieldId, false);
    // A signal was seen when the account has stepped a bar.
    m_signalSeen = restored && m_simulator.GetBar().m_barNumber > 0;
    return restored;
}

namespace engine {

std::unique_ptr<CFunction> CreateSignalAnalysisFunction(CUDBDatabase&, const CUDBFieldsSet& row, std::int32_t fieldId)
{
    return std::make_unique<CSignalAnalysisFunction>(row, fieldId);
}

} // namespace engine
