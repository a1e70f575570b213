#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sampleport {

// One daily bar of a sample series.
struct SampleBar {
    int year = 0, month = 0, day = 0;
    double open = 0, high = 0, low = 0, close = 0;
    double volume = 0; // 0 for a series without volume
};

// How one fictitious series moves.
struct SampleSeriesProfile {
    std::string ticker;             // also the text file's name
    std::string name;               // shown in the portfolio; says that it is sample data
    std::string group;              // "Stocks", "Indices" or "FX"
    double startPrice = 100;        // the first bar's open
    double dailyVolatility = 0.015; // standard deviation of the daily log return
    double drift = 0.0003;          // mean daily log return
    double baseVolume = 0;          // typical shares a day; 0: no volume column
    int decimals = 2;               // price decimals
    std::uint32_t seed = 1;         // of the random walk, so that every build writes the same bars
};

// Generates the bars of a sample series: a seeded random walk of log returns with the series'
// volatility, overnight gaps (now and then a large one), a high and low around the open and close,
// and a volume that grows with the size of the move. Weekdays only, from the first to the last
// date given. Deterministic: the same profile gives the same bars on every machine (its own
// generator and normal deviates, no library distribution).
class SampleSeriesGenerator {
public:
    static std::vector<SampleBar> Generate(const SampleSeriesProfile& profile, int firstYear, int lastYear);
    // The text file the import wizard reads: "Date,Open,High,Low,Close[,Volume]" and one line a
    // bar, dates as MM/DD/YYYY, numbers in the C locale.
    static std::string ToText(const SampleSeriesProfile& profile, const std::vector<SampleBar>& bars);
};

} // namespace sampleport
