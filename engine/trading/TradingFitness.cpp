// The trading fitness of a simulated run: one number under the style's fitness settings, which the
// genetic optimisation maximises and the analysis pages show.

#include "engine/trading/TradingFitness.h"
#include "engine/trading/TradeSimulator.h"

#include "foundation/numeric/MissingValue.h"

#include <algorithm>
#include <cmath>

using engine::kFitnessCriteria;
using foundation::IsMissing;
using foundation::kMissingValue;

// Collects the statistics that the style's fitness needs as a bit mask in the settings. It has to
// follow the same modes and criterion types as GetFitness and GetFitnessCriterionValue: a
// criterion added there that reads further figures needs its bits here too.
void CTradeSimulator::SetRequiredStatistics()
{
    std::uint16_t req = kStatTrades;
    switch (m_settings.style.GetFitnessMode()) {
    case engine::kFitnessSharpe:
        req = 0x0101;
        break;
    case engine::kFitnessSortino:
        req = 0x0301;
        break;
    case engine::kFitnessCalmar:
        req = 0x0011;
        break;
    case engine::kFitnessExpectancy:
        req = 0x0003;
        break;
    case engine::kFitnessWeighted:
        // Each criterion adds its bits to the trades bit set above, so their order and repeats do
        // not matter. Types that need nothing more, such as 0, 1 and 2, fall to the default.
        for (const CUDBTradingFitnessData& entry : m_settings.style.m_fitnessList) {
            switch (entry.m_type) {
            case 3:
            case 4:
            case 16:
                req |= 0x10;
                break;
            case 5:
            case 8:
            case 9:
            case 10:
            case 17:
                req |= 0x3;
                break;
            case 11:
                req |= 0x20;
                break;
            case 12:
                req |= 0x23;
                break;
            case 13:
                req |= 0x100;
                break;
            case 15:
                req |= 0x300;
                break;
            default:
                break;
            }
        }
        break;
    default:
        break;
    }
    m_settings.requiredStatistics = req;
}

// Computes the figure of the style's mode and then lowers it by a penalty for a trade frequency or
// trade length outside the style's ranges. A figure that is missing gives kNoFitness, whatever the
// penalty.
double CTradeSimulator::GetFitness() const
{
    const CUDBTradingStyleData& style = m_settings.style;
    const bool intraday = isIntraday();
    // The limits lie in pairs of frequency and length: entries 0 and 1 for daily data, 2 and 3 for
    // intraday data, where frequency means trades per week instead of per year.
    const int pair = intraday ? 2 : 0;
    const double length = GetAverageBarsPerTrade(kGroupAll);
    const double frequency = intraday ? GetWeeklyTrades(kGroupAll) : GetAnnualTrades(kGroupAll);

    // Distances outside a range are counted from its minimum, also above the maximum.
    double penalty = 0.0;
    auto outside = [&](double value, int index) {
        const double minimum = style.m_fitnessMin[index];
        const double maximum = style.m_fitnessMax[index];
        if (!IsMissing(minimum) && value < minimum)
            penalty += (minimum - value) * 10000.0;
        if (!IsMissing(maximum) && value > maximum)
            penalty += (value - minimum) * 10000.0;
    };
    outside(frequency, pair);
    outside(length, pair + 1);

    const int mode = style.GetFitnessMode();
    double g;
    switch (mode) {
    case engine::kFitnessProfits:
        g = GetTotalGain(kGroupAll, true);
        break;
    case engine::kFitnessSharpe:
        g = GetSharpeRatio(true);
        break;
    case engine::kFitnessSortino:
        g = GetSortinoRatio(true);
        break;
    case engine::kFitnessCalmar:
        g = GetCalmarRatio();
        break;
    case engine::kFitnessExpectancy:
        g = GetAnnualExpectancy(true, (style.m_fitnessFlags & engine::kFitnessRiskAdjust) != 0, 0);
        break;
    case engine::kFitnessWeighted:
        g = SumFitnessCriteria();
        break;
    default:
        g = 0.0;
        break;
    }
    // Covers modes 0 to 3. Expectancy has already used the same flag to divide by the average
    // loss, and the weighted sum ignores it.
    if (mode >= engine::kFitnessProfits && mode <= engine::kFitnessCalmar &&
        (style.m_fitnessFlags & engine::kFitnessRiskAdjust) && !IsMissing(g)) {
        // Scaled up by the share of time out of the market, in whole multiples.
        const int inTrades = std::max(m_results.groups[kGroupAll].m_barsInTrades, 1);
        // Both operands are integers, so 1000 bars with 300 in trades multiply by 3, and 1000 with
        // 600 by 1. The minimum of 1 above avoids a division by zero when no bar was in a trade.
        g *= m_bar.m_barNumber / inTrades;
    }
    if (IsMissing(g))
        return kNoFitness;
    // The cap of 10000 comes before the penalty so that a huge gain cannot outweigh a broken
    // range. With a minimum of 10 trades and 8 made, the penalty is 20000 and a figure of 3 ends
    // at -19997.
    return penalty != 0.0 ? std::min(g, 10000.0) - penalty : g;
}

// Delivers the measured value of one criterion in the unit of its threshold, percentages as
// fractions. A missing figure counts as 0, so the score formula always has a number to work with.
double CTradeSimulator::GetFitnessCriterionValue(int type) const
{
    double x = kMissingValue;
    auto negated = [](double v) { return IsMissing(v) ? v : -v; };
    switch (type) {
    case 0:
        x = GetAnnualizedReturn();
        break;
    case 1:
    case 2:
        x = GetAnnualTrades(kGroupAll);
        break;
    case 3:
        // The sign is turned so that a fall held as -0.2 reads 0.2 and can be compared with a
        // positive threshold, where lower is better.
        x = negated(GetDrawdownFromInvestment(true));
        break;
    case 4:
        x = negated(GetDrawdownFromHigh(true));
        break;
    case 5:
        x = GetPercentWins(0);
        break;
    case 6:
        x = GetStopsExecuted(kGroupAll, true);
        break;
    case 7:
        x = GetLimitsNotReachedRatio(kGroupAll);
        break;
    case 8:
        x = GetAverageTradeGain(kGroupAll, true);
        break;
    case 9:
        x = GetWinLossRatio(0, true);
        // Without losers there is no ratio. The average win then stands in, so a run that never
        // lost still scores by the size of its gains; the profit factor below falls back on the
        // winners' total gain in the same way.
        if (IsMissing(x))
            x = GetAverageTradeGain(kGroupWinners, true);
        break;
    case 10:
        x = GetProfitFactor(0);
        if (IsMissing(x))
            x = GetTotalGain(kGroupWinners, true);
        break;
    case 11:
        x = GetExitEfficiency(kGroupAll);
        break;
    case 12:
        x = m_results.groups[kGroupAll].m_maxConsecutiveLosers;
        break;
    case 13:
        x = GetSharpeRatio(true);
        break;
    case 14:
        x = GetPercentBarsInMarket();
        break;
    case 15:
        x = GetSortinoRatio(true);
        break;
    case 16:
        x = GetCalmarRatio();
        break;
    case 17:
        x = GetExpectancy(true, false, 0);
        break;
    default:
        return 0.0;
    }
    return IsMissing(x) ? 0.0 : x;
}

double CTradeSimulator::ScoreFitnessCriterion(const CUDBTradingFitnessData& entry) const
{
    const int type = entry.m_type;
    // The type comes from the stored style and indexes the criteria table, so an unknown one
    // scores 0 before the table is touched.
    if (type < 0 || type >= engine::kFitnessCriterionCount)
        return 0.0;
    const engine::FitnessCriterionInfo& info = kFitnessCriteria[type];
    const double t = entry.m_threshold;
    double x = GetFitnessCriterionValue(type);
    // The trade count criteria only penalise. Clamping to the threshold makes the distance 0 once
    // the limit is kept, so many trades above a minimum, or few below a maximum, earn no points.
    if (type == 1)
        x = std::min(x, t);
    else if (type == 2)
        x = std::max(x, t);
    // Distance from the threshold in scale steps, positive when the criterion is met. Wins of 0.6
    // against a threshold of 0.5 with scale 0.01 give 10, and weight 2 makes that 20 points.
    const double c = (info.flags & engine::kCriterionLowerIsBetter) ? (t - x) / info.scale : (x - t) / info.scale;
    const double w = entry.m_weight;
    if (c >= 0.0)
        return c * w;
    // A failed criterion costs 0 at the threshold and more the further it fails, growing with the
    // weight as a power.
    const double score = 1.0 - std::pow(1.0 - c, std::max(w, 0.0));
    // A miss of 20 steps costs 1 - 21 = -20 at weight 1 and 1 - 441 = -440 at weight 2. A power
    // that overflows is not finite and becomes kNoFitness, which is also the floor of each single
    // score.
    return std::isfinite(score) ? std::max(score, kNoFitness) : kNoFitness;
}

// Met criteria add points and failed ones take them away, so one bad miss can outweigh several
// good scores. An empty list gives 0.
double CTradeSimulator::SumFitnessCriteria() const
{
    double sum = 0.0;
    for (const CUDBTradingFitnessData& entry : m_settings.style.m_fitnessList)
        sum += ScoreFitnessCriterion(entry);
    return sum;
}
