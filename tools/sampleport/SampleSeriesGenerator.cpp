/*
 * Builds made-up daily price bars from a seeded random walk and writes them as comma-separated
 * text. Generate carries one random state and the last close through all weekdays of the years
 * asked for, so each bar depends on all draws before it. Adding, removing or reordering a draw
 * therefore changes all later bars of a series. ToText only formats the bars and takes the
 * decimals and the volume column from the same profile.
 */
#include "tools/sampleport/SampleSeriesGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sampleport {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Every this many bars on average a gap of several days' volatility (news).
constexpr std::uint32_t kLargeGapOdds = 60;
// In units of the daily volatility: at 0.015 a large gap adds or takes 0.045 in log terms, about
// 4.5 percent.
constexpr double kLargeGapSize = 3.0;

// A 32-bit xorshift generator: the same numbers on every platform.
class Random {
public:
    // A state of 0 would stay 0 under shifts and xors, so seed 0 is replaced by a fixed number.
    explicit Random(std::uint32_t seed) : m_state(seed ? seed : 0x9e3779b9u) {}
    std::uint32_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // In (0, 1).
    double Unit() { return (static_cast<double>(Next()) + 0.5) / 4294967296.0; }
    // A standard normal deviate (Box-Muller).
    double Normal() { return std::sqrt(-2.0 * std::log(Unit())) * std::cos(kTwoPi * Unit()); }

private:
    std::uint32_t m_state;
};

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysIn(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// 0 Sunday ... 6 Saturday (Sakamoto).
int Weekday(int y, int m, int d)
{
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 3)
        --y;
    // January and February count as months of the year before, which puts the leap day last. For 1
    // January 2024: 2023 + 505 - 20 + 5 + 0 + 1 = 2514, and 2514 % 7 = 1, a Monday.
    return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

double Rounded(double v, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(v * scale) / scale;
}

std::string Number(double v, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

} // namespace

std::vector<SampleBar> SampleSeriesGenerator::Generate(const SampleSeriesProfile& profile, int firstYear, int lastYear)
{
    Random random(profile.seed);
    std::vector<SampleBar> bars;
    double close = profile.startPrice;
    const double sigma = profile.dailyVolatility;
    for (int y = firstYear; y <= lastYear; ++y) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= DaysIn(y, m); ++d) {
                const int weekday = Weekday(y, m, d);
                if (weekday == 0 || weekday == 6)
                    continue;
                // The night's gap, then the day's move; both add up to the day's log return.
                double gap = random.Normal() * sigma * 0.3;
                // This draw is made for each bar, but the one for the sign only when a large gap
                // comes up.
                if (random.Next() % kLargeGapOdds == 0)
                    gap += (random.Unit() < 0.5 ? -1.0 : 1.0) * kLargeGapSize * sigma;
                // 0.3 and 0.95 are chosen against each other: 0.09 + 0.9025 is close to 1, so
                // without large gaps the day's deviation is about sigma.
                const double move = profile.drift + random.Normal() * sigma * 0.95;
                const double open = Rounded(close * std::exp(gap), profile.decimals);
                const double newClose = Rounded(open * std::exp(move), profile.decimals);
                // The factor is at least 1 and both prices are already rounded, so the high can't
                // fall below open or close. The low mirrors this.
                const double high = Rounded(
                    std::max(open, newClose) * std::exp(std::fabs(random.Normal()) * sigma * 0.4), profile.decimals);
                const double low = Rounded(
                    std::min(open, newClose) * std::exp(-std::fabs(random.Normal()) * sigma * 0.4), profile.decimals);
                SampleBar bar{y, m, d, open, high, low, newClose, 0};
                if (profile.baseVolume > 0) {
                    // A move of one sigma gives a factor of 1, one of three sigma 1.6.
                    const double size = std::fabs(gap + move) / sigma;
                    bar.volume = std::round(profile.baseVolume * std::exp(random.Normal() * 0.25) * (0.7 + 0.3 * size));
                }
                bars.push_back(bar);
                // The rounded close starts the next bar, so the walk follows the prices as
                // written.
                close = newClose;
            }
        }
    }
    return bars;
}

std::string SampleSeriesGenerator::ToText(const SampleSeriesProfile& profile, const std::vector<SampleBar>& bars)
{
    const bool volume = profile.baseVolume > 0;
    std::string text = volume ? "Date,Open,High,Low,Close,Volume\n" : "Date,Open,High,Low,Close\n";
    for (const SampleBar& bar : bars) {
        char date[16];
        std::snprintf(date, sizeof date, "%02d/%02d/%04d", bar.month, bar.day, bar.year);
        text += date;
        for (double v : {bar.open, bar.high, bar.low, bar.close})
            text += "," + Number(v, profile.decimals);
        // Decided by the profile, as in the header line, so the rows have as many columns as the
        // header.
        if (volume)
            text += "," + Number(bar.volume, 0);
        text += "\n";
    }
    return text;
}

} // namespace sampleport
