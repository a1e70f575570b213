#pragma once

#include "database/portfolio/values/UDBTradingStyleData.h"

#include <array>
#include <cstdint>

namespace engine {

// Bits of a fitness criterion's flags word.
enum FitnessCriterionFlags : std::uint16_t {
    kCriterionLowerIsBetter = 0x1000,
    kCriterionPercent = 0x100,
    kCriterionNegativeAllowed = 0x10,
    kCriterionAtMost100 = 0x200,
};

// One criterion of a weighted trading fitness: its name, flags and the scale that turns its
// distance from the threshold into score points.
struct FitnessCriterionInfo {
    const char* name;
    std::uint16_t flags;
    double scale;
};

inline constexpr int kFitnessCriterionCount = 18;

// The criteria by type (0-17).
inline constexpr std::array<FitnessCriterionInfo, kFitnessCriterionCount> kFitnessCriteria = {{
    {"Annualized Return", 0x110, 0.01},
    {"Minimum Annual Trades", 0, 0.5},
    {"Maximum Annual Trades", 0x1000, 0.5},
    {"Draw Down From Investment", 0x1100, 0.01},
    {"Draw Down From High", 0x1100, 0.01},
    {"Percent Wins", 0x300, 0.01},
    {"Stops Executed", 0x1300, 0.01},
    {"Limits Not Reached", 0x1300, 0.01},
    {"Average Trade Gain", 0x110, 0.1},
    {"Average Win / Average Loss", 0, 0.1},
    {"Profit Factor", 0, 0.1},
    {"Exit Efficiency", 0x300, 0.01},
    {"Consecutive Losers", 0x1000, 0.2},
    {"Sharpe Ratio", 0, 0.1},
    {"Percent of Bars in Market", 0x1300, 0.01},
    {"Sortino Ratio", 0, 0.1},
    {"Calmar Ratio", 0, 0.1},
    {"Expectancy", 0x100, 0.001},
}};

// Fitness modes (the low byte of a style's fitness flags).
enum FitnessMode : int {
    kFitnessProfits = 0,
    kFitnessSharpe = 1,
    kFitnessSortino = 2,
    kFitnessCalmar = 3,
    kFitnessExpectancy = 4,
    kFitnessWeighted = CUDBTradingStyleData::kFitnessModeGrid,
};

inline constexpr std::int32_t kFitnessRiskAdjust = 0x10000;

} // namespace engine
