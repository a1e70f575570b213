// Every built-in primitive, from its rule and its edge cases: each case is a one-step formula run
// over a few bars, and the formula's value after the last bar is compared.

#include "FormulaHarness.h"

#include "engine/formula/RandomGenerator.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/ExchangeInfo.h"

#include <algorithm>
#include <limits>
#include <numbers>
#include <set>

using namespace formula_test;

namespace {

// Distinct from M, the missing value: a row expects this where the math itself has no answer, such
// as acos(2). NaN never equals itself, so such a result can't be checked with EXPECT_EQ; the rows
// that expect it go through SameValue.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One row of a table. The tables fill it by position, so the order of the fields is part of every
// row: a field added or moved here shifts the meaning of all the rows below.
struct PrimitiveCase {
    const char* label;
    Primitive id;
    std::vector<Arg> args;
    // The definition's input values, one row per bar, oldest first.
    std::vector<std::vector<double>> bars;
    double expected;
};

// A series with a single input column, the shape most rows need: Bars({1, 5, 3}) is three bars
// with 3 as the newest. A row that needs two columns writes the nested lists itself, so {{1, M}}
// is one bar with two values, not two bars.
std::vector<std::vector<double>> Bars(std::initializer_list<double> values)
{
    return Column(values);
}

// A composite definition with one step calling the primitive on the case's arguments.
double RunCase(const PrimitiveCase& c, bool withDate = false)
{
    // The number of inputs isn't written in the case but derived: the larger of the highest column
    // an argument names and the width of the first bar. {In(1), C(3)} over one-column bars gives
    // 1. In(9) over the same bars declares nine inputs while each bar supplies one value, which is
    // how the "outside the buffer" rows reach a column with nothing in it.
    int inputs = 0;
    for (const Arg& a : c.args)
        inputs = std::max<int>(inputs, a.column);
    // With a date, the last value of each bar is the bar's date and not an input, so it is left
    // out of the count: {2.0, bar} has two values and one input.
    if (!c.bars.empty())
        inputs = std::max<int>(inputs, static_cast<int>(c.bars.front().size()) - (withDate ? 1 : 0));
    engine::MemoryDefinitionSource source;
    source.AddDefinition(Def(20000, inputs, engine::kDefinitionFunction, withDate ? engine::kDefinitionHasDate : 0),
                         {S(c.id, c.args)});
    // The order matters: SeriesSetup reads the loaded definition, and the lags must be known
    // before bars are run, because they decide how many past bars are kept.
    CFunctionDefinition d;
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and can't be used
    // in a function that returns double.
    EXPECT_TRUE(d.Load(source, 20000));
    EXPECT_TRUE(d.ComputeLags(SeriesSetup(d)));
    d.SetRandomSeed(1);
    const std::vector<double> out = RunBars(d, c.bars);
    // Only the newest bar is compared; the bars before it serve to build up history. A run that
    // yields no values counts as missing.
    return out.empty() ? M : out.back();
}

// Runs each row on a fresh definition, so no history passes from one row to the next and rows can
// be added, removed or reordered freely. A failing row doesn't stop the rest, and is reported with
// its label and the primitive's name, because labels such as "highest" recur in several tables.
void RunTable(const std::vector<PrimitiveCase>& cases, bool withDate = false)
{
    for (const PrimitiveCase& c : cases)
        EXPECT_TRUE(SameValue(c.expected, RunCase(c, withDate)))
            << c.label << " (" << engine::PrimitiveName(static_cast<int>(c.id)) << ")";
}

} // namespace

// Ids run without gaps from 0 to kPrimitiveFunctionCount - 1, and each needs a function in the
// table and a name. The set drops repeated names, so a new primitive given a name already in use
// shows up as a count that is too low: 102 ids with one shared name leave 101.
TEST(Primitives, TableCoversEveryId)
{
    std::set<std::string> names;
    for (int id = 0; id < kPrimitiveFunctionCount; ++id) {
        ASSERT_NE(PrimitiveFunctionTable[id], nullptr) << id;
        names.insert(engine::PrimitiveName(id));
    }
    EXPECT_EQ(names.size(), 101u); // 0 and 83 share the name Missing
    // The first id past the end gives an empty string, not a null pointer, so a caller can print
    // the name of an unknown id.
    EXPECT_STREQ(engine::PrimitiveName(102), "");
}

// Results without an ordinary value come in three kinds that must not be mixed up. Division or
// modulo by zero, the square root of -1 and the factorial of -1 give the missing value; a power
// outside its domain gives NaN; a factorial too large for a double gives infinity. A missing
// operand makes the result missing.
TEST(Primitives, Arithmetic)
{
    // The factorial drops the fraction first, so 5.9 counts as 5 and gives 120. 170 is the last
    // whole number whose factorial fits a double, and 171 gives infinity. The 1e18 row also guards
    // the running time: a loop that multiplied all the way up to the argument would not finish.
    RunTable({
        {"abs", Primitive::AbsoluteValue, {C(-2.5)}, kNoInputs, 2.5},
        {"abs of missing", Primitive::AbsoluteValue, {In(1)}, Bars({M}), M},
        {"add", Primitive::Add, {C(2), In(1)}, Bars({0.5}), 2.5},
        {"add missing", Primitive::Add, {In(1), C(1)}, Bars({M}), M},
        {"subtract", Primitive::Subtract, {C(5), C(3)}, kNoInputs, 2},
        {"multiply", Primitive::Multiply, {C(2), C(-3)}, kNoInputs, -6},
        {"multiply missing", Primitive::Multiply, {C(2), In(1)}, Bars({M}), M},
        {"divide", Primitive::Divide, {C(1), C(4)}, kNoInputs, 0.25},
        {"divide by zero", Primitive::Divide, {C(1), C(0)}, kNoInputs, M},
        {"divide missing", Primitive::Divide, {In(1), C(2)}, Bars({M}), M},
        {"modulo", Primitive::Modulo, {C(7), C(3)}, kNoInputs, 1},
        {"modulo keeps the sign of in1", Primitive::Modulo, {C(-7), C(3)}, kNoInputs, -1},
        {"modulo by zero", Primitive::Modulo, {C(7), C(0)}, kNoInputs, M},
        {"negate", Primitive::Negate, {C(2)}, kNoInputs, -2},
        {"power", Primitive::Power, {C(2), C(10)}, kNoInputs, 1024},
        {"power out of domain", Primitive::Power, {C(-8), C(0.5)}, kNoInputs, kNaN},
        {"maximum", Primitive::Maximum, {C(2), C(3)}, kNoInputs, 3},
        {"maximum missing", Primitive::Maximum, {In(1), C(3)}, Bars({M}), M},
        {"minimum", Primitive::Minimum, {C(2), C(3)}, kNoInputs, 2},
        {"identity", Primitive::Identity, {C(7)}, kNoInputs, 7},
        {"identity missing", Primitive::Identity, {In(1)}, Bars({M}), M},
        {"hypotenuse", Primitive::Hypotenuse, {C(3), C(4)}, kNoInputs, 5},
        {"sign negative", Primitive::Sign, {C(-3)}, kNoInputs, -1},
        {"sign zero", Primitive::Sign, {C(0)}, kNoInputs, 0},
        {"sign positive", Primitive::Sign, {C(0.1)}, kNoInputs, 1},
        {"square root", Primitive::SquareRoot, {C(9)}, kNoInputs, 3},
        {"square root of -1", Primitive::SquareRoot, {C(-1)}, kNoInputs, M},
        {"factorial", Primitive::Factorial, {C(5)}, kNoInputs, 120},
        {"factorial of a fraction", Primitive::Factorial, {C(5.9)}, kNoInputs, 120},
        {"factorial of 0", Primitive::Factorial, {C(0)}, kNoInputs, 1},
        {"factorial of 1.5", Primitive::Factorial, {C(1.5)}, kNoInputs, 1},
        {"factorial of -1", Primitive::Factorial, {C(-1)}, kNoInputs, M},
        {"factorial of 170", Primitive::Factorial, {C(170)}, kNoInputs, 7.257415615307994e306},
        {"factorial overflows", Primitive::Factorial, {C(171)}, kNoInputs, kInf},
        {"factorial of a huge number", Primitive::Factorial, {C(1e18)}, kNoInputs, kInf},
    });
}

// Integer part cuts toward zero (-2.7 gives -2) while floor goes down (-1.5 gives -2), and halves
// round away from zero on both sides. 0.49999999999999994 is the largest double below 0.5: adding
// 0.5 to it rounds to exactly 1.0, so rounding by floor(x + 0.5) would give 1 where 0 is expected.
TEST(Primitives, RoundingAndParts)
{
    RunTable({
        {"ceiling", Primitive::Ceiling, {C(1.2)}, kNoInputs, 2},
        {"ceiling negative", Primitive::Ceiling, {C(-1.2)}, kNoInputs, -1},
        {"floor negative", Primitive::Floor, {C(-1.5)}, kNoInputs, -2},
        {"integer part", Primitive::IntegerPart, {C(-2.7)}, kNoInputs, -2},
        {"fractional part", Primitive::FractionalPart, {C(2.75)}, kNoInputs, 0.75},
        {"fractional part keeps the sign", Primitive::FractionalPart, {C(-2.75)}, kNoInputs, -0.75},
        {"round half up", Primitive::RoundHalfAway, {C(2.5)}, kNoInputs, 3},
        {"round half down", Primitive::RoundHalfAway, {C(-2.5)}, kNoInputs, -3},
        {"round -0.5", Primitive::RoundHalfAway, {C(-0.5)}, kNoInputs, -1},
        {"round 0.49", Primitive::RoundHalfAway, {C(0.49)}, kNoInputs, 0},
        {"round just below a half", Primitive::RoundHalfAway, {C(0.49999999999999994)}, kNoInputs, 0},
        {"round missing", Primitive::RoundHalfAway, {In(1)}, Bars({M}), M},
    });
}

// Unlike division by zero or the square root of -1, these functions pass on what floating-point
// math gives outside the domain: NaN for acos(2) and log10(-1), minus infinity for log10(0),
// infinity for exp(1000). Only a missing input gives the missing value. The two-argument arc
// tangent takes y first and x second, so C(1), C(0) is the point straight up and gives pi / 2.
TEST(Primitives, Transcendental)
{
    RunTable({
        {"arc cosine", Primitive::ArcCosine, {C(0)}, kNoInputs, std::numbers::pi / 2},
        {"arc cosine out of domain", Primitive::ArcCosine, {C(2)}, kNoInputs, kNaN},
        {"arc sine", Primitive::ArcSine, {C(1)}, kNoInputs, std::numbers::pi / 2},
        {"arc tangent", Primitive::ArcTangent, {C(1)}, kNoInputs, std::numbers::pi / 4},
        {"arc tangent 2 of the point (0, 1)", Primitive::ArcTangent2, {C(1), C(0)}, kNoInputs, std::numbers::pi / 2},
        {"arc tangent 2 of the point (-1, 0)", Primitive::ArcTangent2, {C(0), C(-1)}, kNoInputs, std::numbers::pi},
        {"cosine", Primitive::Cosine, {C(0)}, kNoInputs, 1},
        {"sine", Primitive::Sine, {C(std::numbers::pi / 2)}, kNoInputs, 1},
        {"tangent", Primitive::Tangent, {C(std::numbers::pi / 4)}, kNoInputs, 1},
        {"exponential", Primitive::Exponential, {C(1)}, kNoInputs, 2.718281828459045},
        {"exponential overflows", Primitive::Exponential, {C(1000)}, kNoInputs, kInf},
        {"exponential missing", Primitive::Exponential, {In(1)}, Bars({M}), M},
        {"hyperbolic cosine", Primitive::HyperbolicCosine, {C(0)}, kNoInputs, 1},
        {"hyperbolic sine", Primitive::HyperbolicSine, {C(1)}, kNoInputs, 1.1752011936438014},
        {"hyperbolic tangent", Primitive::HyperbolicTangent, {C(1000)}, kNoInputs, 1},
        {"log base 10", Primitive::LogBase10, {C(1000)}, kNoInputs, 3},
        {"log base 10 of 0", Primitive::LogBase10, {C(0)}, kNoInputs, -kInf},
        {"log base 10 of -1", Primitive::LogBase10, {C(-1)}, kNoInputs, kNaN},
        {"natural log", Primitive::NaturalLog, {C(2.718281828459045)}, kNoInputs, 1},
        {"natural log missing", Primitive::NaturalLog, {In(1)}, Bars({M}), M},
    });
}

// Any nonzero value is true, -2 included, and a true result is always 1. Missing means unknown: a
// 0 settles "and" and a true value settles "or" whatever the other side is, in either order for
// "and", but 1 and missing stays missing. "Xor" and the comparisons need both sides, so one
// missing value is enough to make them missing.
TEST(Primitives, Logic)
{
    // "If" looks only at the branch it picks: with a false condition, a missing "then" value does
    // no harm and the result is 3. The tests for present and missing are the exception to missing
    // in, missing out: they answer 0 or 1, also for a column the bar has no value for.
    RunTable({
        {"and of 0 and missing", Primitive::LogicalAnd, {C(0), In(1)}, Bars({M}), 0},
        {"and of missing and 0", Primitive::LogicalAnd, {In(1), C(0)}, Bars({M}), 0},
        {"and of 1 and missing", Primitive::LogicalAnd, {C(1), In(1)}, Bars({M}), M},
        {"and of true values", Primitive::LogicalAnd, {C(1), C(-2)}, kNoInputs, 1},
        {"and with a false value", Primitive::LogicalAnd, {C(1), C(0)}, kNoInputs, 0},
        {"or of 1 and missing", Primitive::LogicalOr, {C(1), In(1)}, Bars({M}), 1},
        {"or of 0 and missing", Primitive::LogicalOr, {C(0), In(1)}, Bars({M}), M},
        {"or of false values", Primitive::LogicalOr, {C(0), C(0)}, kNoInputs, 0},
        {"or with a true value", Primitive::LogicalOr, {C(0), C(3)}, kNoInputs, 1},
        {"xor of one true value", Primitive::LogicalXor, {C(1), C(0)}, kNoInputs, 1},
        {"xor of two true values", Primitive::LogicalXor, {C(1), C(5)}, kNoInputs, 0},
        {"xor with missing", Primitive::LogicalXor, {In(1), C(1)}, Bars({M}), M},
        {"not of 0", Primitive::LogicalNot, {C(0)}, kNoInputs, 1},
        {"not of 2", Primitive::LogicalNot, {C(2)}, kNoInputs, 0},
        {"not of missing", Primitive::LogicalNot, {In(1)}, Bars({M}), M},
        {"if true", Primitive::IfThenElse, {C(1), C(2), C(3)}, kNoInputs, 2},
        {"if false", Primitive::IfThenElse, {C(0), C(2), C(3)}, kNoInputs, 3},
        {"if missing", Primitive::IfThenElse, {In(1), C(2), C(3)}, Bars({M}), M},
        {"if true returns a missing then", Primitive::IfThenElse, {C(1), In(1), C(3)}, Bars({M}), M},
        {"if false ignores a missing then", Primitive::IfThenElse, {C(0), In(1), C(3)}, Bars({M}), 3},
        {"equal", Primitive::IsEqual, {C(2), C(2)}, kNoInputs, 1},
        {"equal with missing", Primitive::IsEqual, {In(1), C(2)}, Bars({M}), M},
        {"greater", Primitive::IsGreater, {C(3), C(2)}, kNoInputs, 1},
        {"not greater", Primitive::IsGreater, {C(2), C(3)}, kNoInputs, 0},
        {"greater or equal", Primitive::IsGreaterOrEqual, {C(2), C(2)}, kNoInputs, 1},
        {"less", Primitive::IsLess, {C(2), C(3)}, kNoInputs, 1},
        {"less or equal", Primitive::IsLessOrEqual, {C(3), C(2)}, kNoInputs, 0},
        {"not equal", Primitive::IsNotEqual, {C(2), C(2)}, kNoInputs, 0},
        {"not equal with missing", Primitive::IsNotEqual, {C(2), In(1)}, Bars({M}), M},
        {"present", Primitive::IsPresent, {In(1)}, Bars({3}), 1},
        {"present of missing", Primitive::IsPresent, {In(1)}, Bars({M}), 0},
        {"present outside the buffer", Primitive::IsPresent, {In(9)}, Bars({3}), 0},
        {"missing of missing", Primitive::IsMissing, {In(1)}, Bars({M}), 1},
        {"missing of 0", Primitive::IsMissing, {C(0)}, kNoInputs, 0},
        {"missing outside the buffer", Primitive::IsMissing, {In(9)}, Bars({3}), 1},
    });
}

// These steps take no arguments and no inputs, so the value comes from the primitive alone. Ids 0
// and 83 are separate table entries that both give the missing value.
TEST(Primitives, Constants)
{
    RunTable({
        {"missing", Primitive::Missing, {}, kNoInputs, M},
        {"missing (83)", Primitive::Missing83, {}, kNoInputs, M},
        {"one", Primitive::ConstantOne, {}, kNoInputs, 1},
        {"minus one", Primitive::ConstantMinusOne, {}, kNoInputs, -1},
        {"-0.3", Primitive::ConstantMinusPoint3, {}, kNoInputs, -0.3},
        {"0.3", Primitive::ConstantPoint3, {}, kNoInputs, 0.3},
        {"zero", Primitive::ConstantZero, {}, kNoInputs, 0},
        {"0.5", Primitive::ConstantPoint5, {}, kNoInputs, 0.5},
        {"-0.5", Primitive::ConstantMinusPoint5, {}, kNoInputs, -0.5},
        {"-0.2", Primitive::ConstantMinusPoint2, {}, kNoInputs, -0.2},
        {"0.2", Primitive::ConstantPoint2, {}, kNoInputs, 0.2},
    });
    // Exactly this double, not the full-precision value of pi.
    EXPECT_EQ(RunCase({"pi", Primitive::PiConstant, {}, kNoInputs, 0}), 3.14159265358979);
    // EXPECT_EQ and EXPECT_NE compare exactly, which matters here because the two constants differ
    // by only about 3e-15. Putting std::numbers::pi into the primitive would change results in the
    // last digits, and this line would catch it.
    EXPECT_NE(RunCase({"pi", Primitive::PiConstant, {}, kNoInputs, 0}), std::numbers::pi);
}

// A window is the newest N bars, the current one included, with the fraction of N dropped: a sum
// over 2.9 bars of 1, 2, 3 is 2 + 3 = 5. What N = 0 gives depends on the primitive: missing for
// highest and lowest, but 0 for the sum, the "bars since" family and any true.
TEST(Primitives, Windows)
{
    // Too little history or a missing value in the window makes highest, lowest, sum and median
    // missing. Bars since true walks back from the newest bar and stops at the first value that
    // decides: M, 1, 0 gives 1, but M, 0, 0 gives missing. Any true looks past a missing value for
    // a true one, so 1, M, 0 gives 1. The median of 1, 9, 3, 5 is the mean of the middle two, (3 +
    // 5) / 2 = 4.
    RunTable({
        {"highest", Primitive::Highest, {In(1), C(3)}, Bars({1, 5, 3}), 5},
        {"highest of the newest two", Primitive::Highest, {In(1), C(2)}, Bars({9, 1, 5, 3}), 5},
        {"highest with N = 0", Primitive::Highest, {In(1), C(0)}, Bars({1, 5, 3}), M},
        {"highest meets a missing value", Primitive::Highest, {In(1), C(3)}, Bars({1, M, 3}), M},
        {"highest at the start of the data", Primitive::Highest, {In(1), C(3)}, Bars({1, 5}), M},
        {"highest with a missing window", Primitive::Highest, {In(1), In(2)}, {{1, M}}, M},
        {"highest of a constant", Primitive::Highest, {C(4), C(3)}, kNoInputs, 4},
        {"lowest", Primitive::Lowest, {In(1), C(3)}, Bars({1, 5, 3}), 1},
        {"lowest with N = 0", Primitive::Lowest, {In(1), C(0)}, Bars({1, 5, 3}), M},
        {"lowest at the start of the data", Primitive::Lowest, {In(1), C(3)}, Bars({1}), M},
        {"bars since highest: ties go to the newest", Primitive::BarsSinceHighest, {In(1), C(3)}, Bars({7, 7, 5}), 1},
        {"bars since highest with N = 0", Primitive::BarsSinceHighest, {In(1), C(0)}, Bars({7, 7, 5}), 0},
        {"bars since highest meets a missing value", Primitive::BarsSinceHighest, {In(1), C(3)}, Bars({M, 7, 5}), M},
        {"bars since lowest: ties go to the newest", Primitive::BarsSinceLowest, {In(1), C(3)}, Bars({1, 1, 3}), 1},
        {"bars since lowest", Primitive::BarsSinceLowest, {In(1), C(3)}, Bars({0, 1, 3}), 2},
        {"bars since lowest with N = 0", Primitive::BarsSinceLowest, {In(1), C(0)}, Bars({0}), 0},
        {"bars since true", Primitive::BarsSinceTrue, {In(1), C(3)}, Bars({1, 0, 0}), 2},
        {"bars since true, none true", Primitive::BarsSinceTrue, {In(1), C(3)}, Bars({0, 0, 0}), 0},
        {"bars since true, missing before a true", Primitive::BarsSinceTrue, {In(1), C(3)}, Bars({M, 0, 0}), M},
        {"bars since true, true before a missing", Primitive::BarsSinceTrue, {In(1), C(3)}, Bars({M, 1, 0}), 1},
        {"bars since true with N = 0", Primitive::BarsSinceTrue, {In(1), C(0)}, Bars({1}), 0},
        {"bars since true with a missing window", Primitive::BarsSinceTrue, {In(1), In(2)}, {{1, M}}, M},
        {"sum", Primitive::Sum, {In(1), C(3)}, Bars({1, 2, 3}), 6},
        {"sum of the newest two", Primitive::Sum, {In(1), C(2.9)}, Bars({1, 2, 3}), 5},
        {"sum with N = 0", Primitive::Sum, {In(1), C(0)}, Bars({1, 2, 3}), 0},
        {"sum at the start of the data", Primitive::Sum, {In(1), C(3)}, Bars({1, 2}), M},
        {"sum meets a missing value", Primitive::Sum, {In(1), C(3)}, Bars({1, M, 3}), M},
        {"sum of a constant", Primitive::Sum, {C(2), C(3)}, kNoInputs, 6},
        {"any true", Primitive::AnyTrue, {In(1), C(3)}, Bars({0, 1, 0}), 1},
        {"any true, none true", Primitive::AnyTrue, {In(1), C(3)}, Bars({0, 0, 0}), 0},
        {"any true, a missing and none true", Primitive::AnyTrue, {In(1), C(3)}, Bars({M, 0, 0}), M},
        {"any true, a missing before a true", Primitive::AnyTrue, {In(1), C(3)}, Bars({1, M, 0}), 1},
        {"any true at the start of the data", Primitive::AnyTrue, {In(1), C(3)}, Bars({1}), 1},
        {"any true with N = 0", Primitive::AnyTrue, {In(1), C(0)}, Bars({1}), 0},
        {"median of four", Primitive::Median, {In(1), C(4)}, Bars({1, 9, 3, 5}), 4},
        {"median of three", Primitive::Median, {In(1), C(3)}, Bars({1, 9, 3}), 3},
        {"median of one", Primitive::Median, {In(1), C(1)}, Bars({1, 9, 3}), 3},
        {"median with N = 0.5", Primitive::Median, {In(1), C(0.5)}, Bars({1, 9, 3}), M},
        {"median at the start of the data", Primitive::Median, {In(1), C(3)}, Bars({1, 9}), M},
        {"median meets a missing value", Primitive::Median, {In(1), C(3)}, Bars({M, 9, 3}), M},
        {"median of a constant", Primitive::Median, {C(2), C(4)}, kNoInputs, 2},
    });
}

// In the first row the newest bar holds 3 with a window of 2, so the answer is the larger of 5 and
// 3, and the older 9 is out of reach. A window above the maximum gives the missing value and is
// not cut down to fit: 4 against 3 fails even where enough bars exist. For value bars ago, 0 is a
// valid count and means the current bar; a negative one gives missing.
TEST(Primitives, VariableWindows)
{
    // in2 is this bar's window, in3 the maximum that sizes the buffer.
    RunTable({
        {"highest", Primitive::HighestVariable, {In(1), In(2), C(4)}, {{9, 1}, {1, 1}, {5, 1}, {3, 2}}, 5},
        {"highest over the maximum", Primitive::HighestVariable, {In(1), In(2), C(3)}, {{1, 1}, {5, 1}, {3, 4}}, M},
        {"highest with a zero window", Primitive::HighestVariable, {In(1), C(0), C(3)}, Bars({1, 5, 3}), M},
        {"highest with a missing window", Primitive::HighestVariable, {In(1), In(2), C(3)}, {{1, M}}, M},
        {"highest with a missing maximum", Primitive::HighestVariable, {In(1), C(1), In(2)}, {{1, M}}, M},
        {"lowest", Primitive::LowestVariable, {In(1), C(2), C(3)}, Bars({0, 5, 3}), 3},
        {"bars since highest", Primitive::BarsSinceHighestVariable, {In(1), C(3), C(3)}, Bars({7, 7, 5}), 1},
        {"bars since lowest", Primitive::BarsSinceLowestVariable, {In(1), C(3), C(3)}, Bars({0, 1, 3}), 2},
        {"bars since true", Primitive::BarsSinceTrueVariable, {In(1), C(2), C(3)}, Bars({1, 0, 0}), 0},
        {"sum", Primitive::SumVariable, {In(1), C(2), C(3)}, Bars({1, 2, 3}), 5},
        {"sum over the maximum", Primitive::SumVariable, {In(1), C(4), C(3)}, Bars({1, 2, 3}), M},
        {"any true", Primitive::AnyTrueVariable, {In(1), C(3), C(3)}, Bars({1, 0, 0}), 1},
        {"median", Primitive::MedianVariable, {In(1), C(3), C(5)}, Bars({1, 9, 3}), 3},
        {"median of a fraction", Primitive::MedianVariable, {In(1), C(0.5), C(5)}, Bars({1, 9, 3}), M},
        {"value bars ago", Primitive::ValueBarsAgoVariable, {In(1), C(2), C(3)}, Bars({10, 20, 30}), 10},
        {"value bars ago allows 0", Primitive::ValueBarsAgoVariable, {In(1), C(0), C(3)}, Bars({10, 20, 30}), 30},
        {"value bars ago over the maximum", Primitive::ValueBarsAgoVariable, {In(1), C(4), C(3)}, Bars({10}), M},
        {"value bars ago, negative", Primitive::ValueBarsAgoVariable, {In(1), C(-1), C(3)}, Bars({10}), M},
    });
}

// A constant count is known when the lags are computed and sizes the buffer. A count read from an
// input is not, so looking one bar back gives the missing value even though the bar before, 10,
// was supplied. A constant has the same value on every bar, so it needs no history: 7 five bars
// ago is 7 on the first bar.
TEST(Primitives, OtherBars)
{
    RunTable({
        {"value bars ago", Primitive::ValueBarsAgo, {In(1), C(2)}, Bars({10, 20, 30}), 10},
        {"value bars ago 0", Primitive::ValueBarsAgo, {In(1), C(0)}, Bars({10, 20, 30}), 30},
        {"value bars ago before the data", Primitive::ValueBarsAgo, {In(1), C(3)}, Bars({10, 20, 30}), M},
        {"value bars ago beyond the buffer", Primitive::ValueBarsAgo, {In(1), In(2)}, {{10, 0}, {20, 1}}, M},
        {"value bars ago of a constant", Primitive::ValueBarsAgo, {C(7), C(5)}, kNoInputs, 7},
        {"value bars ago with a missing count", Primitive::ValueBarsAgo, {In(1), In(2)}, {{10, M}}, M},
        // The lead is 2: each evaluation gives the value of the bar two bars back, which is the
        // current input.
        {"value bars ahead", Primitive::ValueBarsAhead, {In(1), C(2)}, Bars({10, 20, 30}), 30},
        {"value bars ahead of a constant", Primitive::ValueBarsAhead, {C(7), C(2)}, kNoInputs, 7},
        {"value bars ahead beyond the lead", Primitive::ValueBarsAhead, {In(1), In(2)}, {{10, 1}, {20, 1}}, M},
        {"value bars ahead with a missing count", Primitive::ValueBarsAhead, {In(1), In(2)}, {{10, M}}, M},
        // Lead 2 (the maximum); one bar ahead of the bar two back is the bar one back.
        {"value bars ahead variable", Primitive::ValueBarsAheadVariable, {In(1), C(1), C(2)}, Bars({10, 20, 30}), 20},
        {"value bars ahead variable 0", Primitive::ValueBarsAheadVariable, {In(1), C(0), C(2)}, Bars({10, 20, 30}), 10},
        {"value bars ahead variable over the maximum",
         Primitive::ValueBarsAheadVariable,
         {In(1), C(3), C(2)},
         Bars({10, 20, 30}),
         M},
        {"value bars ahead variable, negative",
         Primitive::ValueBarsAheadVariable,
         {In(1), C(-1), C(2)},
         Bars({10, 20, 30}),
         M},
        {"value bars ahead variable of a constant",
         Primitive::ValueBarsAheadVariable,
         {C(7), C(1), C(2)},
         kNoInputs,
         7},
    });
}

// Two failure values are in play. Building a date from parts that don't form one gives the missing
// value, while taking a part from a number outside the date range gives -1; a missing date still
// gives missing. Parts lose their fraction before use, and 1e300 must be refused before any
// conversion to int, which C++ leaves undefined for values that don't fit.
TEST(Primitives, DatesOfValues)
{
    // Dates count in days with the time as the fraction, so adding 0.75 stays on the 29th.
    // Weekdays are numbered from Sunday as 1, which makes Thursday 5, and the day of the year is
    // 31 + 29 = 60.
    const double leapDay = foundation::DateTime(2024, 2, 29).Value();
    RunTable({
        {"date from parts", Primitive::DateFromParts, {C(2024), C(2), C(29)}, kNoInputs, leapDay},
        {"date from truncated parts", Primitive::DateFromParts, {C(2024.9), C(2.9), C(29.9)}, kNoInputs, leapDay},
        {"date from impossible parts", Primitive::DateFromParts, {C(2023), C(2), C(29)}, kNoInputs, M},
        {"date from month 13", Primitive::DateFromParts, {C(2024), C(13), C(1)}, kNoInputs, M},
        {"date before year 100", Primitive::DateFromParts, {C(99), C(1), C(1)}, kNoInputs, M},
        {"date from huge parts", Primitive::DateFromParts, {C(1e300), C(1), C(1)}, kNoInputs, M},
        {"date from a missing part", Primitive::DateFromParts, {C(2024), In(1), C(1)}, Bars({M}), M},
        {"day of month", Primitive::DayOfMonth, {C(leapDay + 0.75)}, kNoInputs, 29},
        {"day of week (Thursday)", Primitive::DayOfWeek, {C(leapDay)}, kNoInputs, 5},
        {"day of year", Primitive::DayOfYear, {C(leapDay)}, kNoInputs, 60},
        {"month", Primitive::Month, {C(leapDay)}, kNoInputs, 2},
        {"year", Primitive::Year, {C(leapDay)}, kNoInputs, 2024},
        {"year of missing", Primitive::Year, {In(1)}, Bars({M}), M},
        {"year out of range", Primitive::Year, {C(3e6)}, kNoInputs, -1},
        {"day of week out of range", Primitive::DayOfWeek, {C(-7e5)}, kNoInputs, -1},
    });
}

TEST(Primitives, BarDates)
{
    // The bar's date is the last input value of the bar (the definition reads dates).
    const double bar = foundation::DateTime(2024, 2, 29, 13, 45, 30).Value();
    // The first bar is dated one day earlier, so a primitive that read the older row would give 28
    // for the day and not 29.
    const std::vector<std::vector<double>> bars = {{1.0, bar - 1}, {2.0, bar}};
    // The -1 in the "before 1900" row is a real date: -1.25 is cut toward zero to its whole day,
    // where floor would give -2. In the "out of range" row the same number is the failure value.
    RunTable(
        {
            {"bar date", Primitive::BarDate, {}, bars, bar},
            {"bar date only", Primitive::BarDateOnly, {}, bars, foundation::DateTime(2024, 2, 29).Value()},
            {"bar day of month", Primitive::BarDayOfMonth, {}, bars, 29},
            {"bar day of week", Primitive::BarDayOfWeek, {}, bars, 5},
            {"bar day of year", Primitive::BarDayOfYear, {}, bars, 60},
            {"bar month", Primitive::BarMonth, {}, bars, 2},
            {"bar year", Primitive::BarYear, {}, bars, 2024},
            {"bar hour", Primitive::BarHour, {}, bars, 13},
            {"bar minute", Primitive::BarMinute, {}, bars, 45},
            {"bar second", Primitive::BarSecond, {}, bars, 30},
            {"bar year out of range", Primitive::BarYear, {}, {{1.0, 5e6}}, -1},
            {"bar date only before 1900", Primitive::BarDateOnly, {}, {{1.0, -1.25}}, -1},
            {"bar time without an exchange", Primitive::BarTimeUtc, {}, bars, M},
        },
        true);
}

// The zone's bias is in minutes and is added to local time to get UTC: 10:00 plus 300 minutes is
// 15:00. Without an exchange attached the same primitive gives the missing value, as the bar date
// table checks.
TEST(Primitives, BarTimeUtcConvertsFromTheExchangeZone)
{
    engine::MemoryDefinitionSource source;
    source.AddDefinition(Def(20000, 0, engine::kDefinitionFunction, engine::kDefinitionHasDate),
                         {S(Primitive::BarTimeUtc, {})});
    CFunctionDefinition d;
    Prepare(d, source, 20000);
    ASSERT_TRUE(d.UsesExchangeTime());
    CExchangeInfo exchange;
    exchange.m_zone.bias = 300; // UTC-5 all year
    d.AttachExchangeInfo(&exchange);
    const double local = foundation::DateTime(2024, 1, 10, 10, 0, 0).Value();
    // The definition has no inputs but reads dates, so the bar passed in is a single value, its
    // date.
    EXPECT_TRUE(SameValue(foundation::DateTime(2024, 1, 10, 15, 0, 0).Value(), d.Evaluate(&local, 1)));
}

// Dividing by 32767 and not 32768 makes both ends reachable: the largest draw gives exactly 1.0.
// Code that scales this value to an index has to allow for that.
TEST(Primitives, RandomUnitKeepsTheFifteenBitRange)
{
    engine::MemoryDefinitionSource source;
    source.AddDefinition(Def(20000, 0), {S(Primitive::RandomUnit, {})});
    CFunctionDefinition d;
    Prepare(d, source, 20000);
    d.SetRandomSeed(1);
    // The classic generator's first number from seed 1.
    EXPECT_EQ(d.Evaluate(nullptr, 0), 16838.0 / 32767.0);
    engine::RandomGenerator reference;
    reference.Seed(1);
    // The definition has already drawn its first number above, so the reference skips one as well;
    // otherwise the two sequences would be compared one step apart.
    reference.Next();
    for (int i = 0; i < 1000; ++i) {
        const double v = d.Evaluate(nullptr, 0);
        // Exact equality holds because both sides divide the same whole number by the same
        // constant. ASSERT stops at the first difference, since once out of step the remaining
        // draws would fail too.
        ASSERT_EQ(v, reference.Next() / 32767.0);
        ASSERT_GE(v, 0.0);
        ASSERT_LE(v, 1.0);
    }

    // Each evaluation owns its generator: another definition does not move this one's sequence.
    CFunctionDefinition other;
    Prepare(other, source, 20000);
    other.SetRandomSeed(1);
    d.SetRandomSeed(1);
    // These draws fall between seeding the first definition and reading from it. With a generator
    // shared by both, the next read would be the third number of the sequence and not the first.
    other.Evaluate(nullptr, 0);
    other.Evaluate(nullptr, 0);
    EXPECT_EQ(d.Evaluate(nullptr, 0), 16838.0 / 32767.0);

    // Reseeding draws from the clock; the values stay within range.
    d.ReseedRandom();
    // The seed now depends on the clock, so no particular value can be expected, only the range.
    const double v = d.Evaluate(nullptr, 0);
    EXPECT_GE(v, 0.0);
    EXPECT_LE(v, 1.0);
}

// One evaluation is enough here, although steps 2 and 3 look at older bars: the walk fills the
// counter's column for every row of the buffer, not just for the newest bar. A counter written
// only when its bar is evaluated would leave those rows without values.
TEST(Primitives, CountersAreWrittenByTheStepWalk)
{
    // A three-row buffer (step 2 looks two bars back): the bars-back counter holds 0, 1, 2 from
    // the newest row back, the buffer-position counter 3, 2, 1.
    struct Case {
        Primitive counter;
        double twoBack;
        double oneBack;
    };
    // The two counters run in opposite directions over the same three rows, so the row two bars
    // back holds 2 for one and 1 for the other. Swapped implementations would therefore fail both
    // cases.
    for (const Case& c : {Case{Primitive::BarsBackCounter, 2, 1}, Case{Primitive::BufferPositionCounter, 1, 2}}) {
        engine::MemoryDefinitionSource source;
        source.AddDefinition(Def(20000, 0), {S(c.counter, {}), S(Primitive::ValueBarsAgo, {StepValue(1), C(2)}),
                                             S(Primitive::ValueBarsAgo, {StepValue(1), C(1)})});
        CFunctionDefinition d;
        Prepare(d, source, 20000);
        d.Evaluate(nullptr, 0);
        const engine::ValueRing& ring = d.GetValueBuffer();
        // Steps count from 1 but buffer columns from 0, and the definition has no inputs in front
        // of them, so column 1 is step 2, which looks two bars back. Row 0 is the newest bar.
        EXPECT_EQ(ring.Cell(1, 0), c.twoBack) << engine::PrimitiveName(static_cast<int>(c.counter));
        EXPECT_EQ(ring.Cell(2, 0), c.oneBack) << engine::PrimitiveName(static_cast<int>(c.counter));
        // Called directly, the table function of a counter gives the missing value, since a step
        // alone doesn't know which row is being filled. The numbers checked above can only have
        // come from the walk.
        EXPECT_EQ(PrimitiveFunctionTable[static_cast<int>(c.counter)](*d.GetStep(1)), M);
    }
}
