#pragma once

#include <istream>
#include <ostream>
#include <vector>

// One fitness term by which a genetic optimisation judges a trading style's results: the term,
// its threshold and its weight ("Trading Fitness" rows).
class CUDBTradingFitnessData {
public:
    // " FIT_TYPE: ", " FIT_THRESHOLD: ", " FIT_WEIGHT: ", then an empty line.
    void WriteText(std::ostream& out) const;
    // Lines up to an empty line or the end; " FIT_TYPE: " is read by the trading-style text. False
    // when a keyword was not its own (the others are still read).
    bool ReadText(std::istream& in);

    bool operator==(const CUDBTradingFitnessData&) const = default;

    short m_type = 0;
    double m_threshold = 0.0;
    short m_weight = 0;
};

using CUDBTradingFitnessList = std::vector<CUDBTradingFitnessData>;
