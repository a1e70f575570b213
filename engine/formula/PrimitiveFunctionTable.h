#pragma once

#include <cstdint>
#include <vector>

class CFunctionStep;

// A built-in primitive: computes the value of the step that calls it for the current bar from
// the step's inputs (Part of the formula engine); the missing value when it has none.
using PrimitiveFunction = double (*)(CFunctionStep& step);

inline constexpr int kPrimitiveFunctionCount = 102;

// A primitive's block form: computes the step that calls it for bars consecutive bars at once,
// the owner's buffer positioned on the first of them, writing what the primitive would give bar
// by bar into the step's cells (CFunctionStep::BlockOutput). False when it cannot for these bars
// and wrote nothing: the bars are then computed one by one.
using PrimitiveBlockFunction = bool (*)(CFunctionStep& step, int bars);

// The built-in primitives indexed by primitive ID (0 to 101).
extern const PrimitiveFunction PrimitiveFunctionTable[kPrimitiveFunctionCount];

namespace engine {

// Primitive IDs by the table's own names (users see the names of the "Function Defs" rows).
enum class Primitive : int {
    Missing = 0,
    AbsoluteValue = 1,
    Add = 2,
    LogicalAnd = 3,
    ArcCosine = 4,
    ArcSine = 5,
    ArcTangent = 6,
    ArcTangent2 = 7,
    BarsBackCounter = 8,
    BufferPositionCounter = 9,
    BarsSinceTrue = 10,
    Ceiling = 11,
    Cosine = 12,
    BarDayOfMonth = 13,
    BarDayOfWeek = 14,
    BarDayOfYear = 15,
    Divide = 16,
    LogicalXor = 17,
    Exponential = 18,
    Factorial = 19,
    Floor = 20,
    FractionalPart = 21,
    Highest = 22,
    BarsSinceHighest = 23,
    HyperbolicCosine = 24,
    HyperbolicSine = 25,
    HyperbolicTangent = 26,
    Hypotenuse = 27,
    Identity = 28,
    IfThenElse = 29,
    IntegerPart = 30,
    IsEqual = 31,
    IsGreater = 32,
    IsGreaterOrEqual = 33,
    IsLess = 34,
    IsLessOrEqual = 35,
    IsNotEqual = 36,
    IsPresent = 37,
    IsMissing = 38,
    ValueBarsAgo = 39,
    LogBase10 = 40,
    NaturalLog = 41,
    Lowest = 42,
    BarsSinceLowest = 43,
    Maximum = 44,
    Median = 45,
    Minimum = 46,
    Modulo = 47,
    BarMonth = 48,
    Multiply = 49,
    Negate = 50,
    LogicalNot = 51,
    LogicalOr = 52,
    PiConstant = 53,
    Power = 54,
    PreviousRuleOutput = 55,
    RandomUnit = 56,
    RoundHalfAway = 57,
    Sign = 58,
    Sine = 59,
    SquareRoot = 60,
    Subtract = 61,
    Sum = 62,
    Tangent = 63,
    AnyTrue = 64,
    BarYear = 65,
    ValueBarsAhead = 66,
    BarHour = 67,
    BarMinute = 68,
    BarSecond = 69,
    BarDateOnly = 70,
    DateFromParts = 71,
    BarsSinceTrueVariable = 72,
    HighestVariable = 73,
    BarsSinceHighestVariable = 74,
    ValueBarsAgoVariable = 75,
    ValueBarsAheadVariable = 76,
    LowestVariable = 77,
    BarsSinceLowestVariable = 78,
    MedianVariable = 79,
    PreviousRuleOutputVariable = 80,
    SumVariable = 81,
    AnyTrueVariable = 82,
    Missing83 = 83,
    ConstantOne = 84,
    ConstantMinusOne = 85,
    ConstantMinusPoint3 = 86,
    ConstantPoint3 = 87,
    ConstantZero = 88,
    ConstantPoint5 = 89,
    ConstantMinusPoint5 = 90,
    ConstantMinusPoint2 = 91,
    ConstantPoint2 = 92,
    DayOfMonth = 93,
    DayOfWeek = 94,
    DayOfYear = 95,
    Month = 96,
    Year = 97,
    PreviousSystemOutput = 98,
    PreviousSystemOutputVariable = 99,
    BarDate = 100,
    BarTimeUtc = 101,
};

// The block form of a primitive ID; null for the primitives computed bar by bar.
PrimitiveBlockFunction GetPrimitiveBlockFunction(int id);

// The whole-number totals of one column over a block, shared by the exact block sums of a
// definition that read that column over constant windows: the first of them to run in a block
// converts the column once, over the rows all of them read, and each takes its window sums from
// the same totals. Any scale that holds every value of the rows exactly gives the same rounded
// sums, so sharing never shows in the values.
struct BlockSumTotals {
    int column = -1;
    // At the block's first bar: the oldest lag any of the sums reads and the least lead.
    int oldestLag = 0;
    int newestLead = 0;
    int longestWindow = 0;
    // The block the totals were last made for (the ring's epoch and pushes at its first bar).
    std::uint64_t epoch = 0;
    std::uint64_t pushes = 0;
    int bars = 0;
    bool made = false;
    bool usable = false; // false: the values do not fit; each sum then goes its own way
    bool anyMissing = false;
    int low = 0;
    // totals[0] is 0, then the running totals of the rows (with missing values among them, each
    // row's own whole multiple).
    std::vector<std::int64_t> totals;
};

// The window of a step whose block form is the exact sum of its first input's column over a
// constant window (such sums of one column may share BlockSumTotals); 0 for any other step.
int BlockSumWindow(const CFunctionStep& step);

// The block sums run AVX-512 loops where the processor has them, with the portable loops' bits;
// false keeps every block sum to the portable loops, process-wide (tests compare both).
void EnableWideBlockSums(bool enabled);

// The table's name of a primitive ID; "" outside 0 to 101.
const char* PrimitiveName(int id);

// The largest window or lead a parameter may give: a formula's lag and lead are 16-bit counts.
inline constexpr int kMaxExtentParameter = 32767;

// How a primitive's parameter sets the extents of the step that calls it: the input position
// that holds the window or the lead (0: none), what it sets, and whether the primitive reads the
// formula's own earlier outputs that far back.
struct PrimitiveExtentRule {
    enum Effect { kNone, kLag, kLagLessOne, kLead };
    int position = 0;
    Effect effect = kNone;
    bool ownOutput = false;
    // The smallest parameter the primitive computes anything with: below it a window holds no bar
    // and the primitive gives a constant 0 or the missing value on every bar.
    int minimum = 0;
};
PrimitiveExtentRule GetPrimitiveExtentRule(int id);

// True for the primitives that read the formula's own earlier outputs.
inline bool ReadsOwnPreviousOutput(int id)
{
    return id == 55 || id == 80 || id == 98 || id == 99;
}

} // namespace engine
