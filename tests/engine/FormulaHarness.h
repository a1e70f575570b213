#pragma once

// Building and running formulas in memory for the formula tests.

#include "engine/formula/FunctionDefinition.h"
#include "engine/formula/MemoryDefinitionSource.h"
#include "engine/formula/PrimitiveFunctionTable.h"
#include "foundation/numeric/MissingValue.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace formula_test {

constexpr double M = foundation::kMissingValue;
using engine::Primitive;

// One argument of a step: an input of the definition, another step's value, or a constant.
struct Arg {
    short column = 0;
    double value = 0.0;
};
inline Arg In(int n)
{
    return {static_cast<short>(n), 0.0};
}
inline Arg StepValue(int m)
{
    return {static_cast<short>(-m), 0.0};
}
inline Arg C(double v)
{
    return {0, v};
}

inline engine::MemoryDefinitionSource::Step S(int performId, std::initializer_list<Arg> args, int flags = 0)
{
    engine::MemoryDefinitionSource::Step step;
    step.performId = performId;
    step.flags = flags;
    short order = 0;
    for (const Arg& a : args)
        step.inputs.push_back({++order, a.column, a.value});
    return step;
}
inline engine::MemoryDefinitionSource::Step S(Primitive p, std::initializer_list<Arg> args, int flags = 0)
{
    return S(static_cast<int>(p), args, flags);
}
inline engine::MemoryDefinitionSource::Step S(Primitive p, const std::vector<Arg>& args, int flags = 0)
{
    engine::MemoryDefinitionSource::Step step = S(static_cast<int>(p), {}, flags);
    short order = 0;
    for (const Arg& a : args)
        step.inputs.push_back({++order, a.column, a.value});
    return step;
}

inline engine::FunctionDefRow Def(int id, int inputCount, short kind = engine::kDefinitionFunction, int flags = 0)
{
    return {id, kind, static_cast<short>(inputCount), flags};
}

// The set-up vector: every input a series (missing), plus the date slot.
inline CNumericVector SeriesSetup(const CFunctionDefinition& d)
{
    return CNumericVector(d.GetInputCount() + 1);
}

// Loads and prepares a definition; fails the test when it cannot.
inline void Prepare(CFunctionDefinition& d, engine::FunctionDefinitionSource& source, int id)
{
    ASSERT_TRUE(d.Load(source, id)) << "definition " << id;
    ASSERT_TRUE(d.ComputeLags(SeriesSetup(d))) << "definition " << id;
}

// Evaluates one bar per row; returns the value of each evaluation.
inline std::vector<double> RunBars(CFunctionDefinition& d, const std::vector<std::vector<double>>& bars)
{
    std::vector<double> out;
    for (const auto& bar : bars)
        out.push_back(d.Evaluate(bar.data(), static_cast<int>(bar.size())));
    return out;
}

inline constexpr double kInf = std::numeric_limits<double>::infinity();

// The id the tests give the definition under test.
inline constexpr int kDefinition = 20000;

// The same double bit for bit (a NaN equal to itself, 0 unequal to -0).
inline bool SameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The bars of a definition without inputs: one bar of no values.
inline const std::vector<std::vector<double>> kNoInputs = {{}};

// Bars of a single input.
inline std::vector<std::vector<double>> Column(std::initializer_list<double> values)
{
    std::vector<std::vector<double>> bars;
    for (double v : values)
        bars.push_back({v});
    return bars;
}

// Equal as the engine means it: both missing, both NaN, or within a relative 1e-12.
inline ::testing::AssertionResult SameValue(double expected, double actual)
{
    const bool same = expected == actual || (std::isnan(expected) && std::isnan(actual)) ||
                      (!foundation::IsMissing(expected) && !foundation::IsMissing(actual) && std::isfinite(expected) &&
                       std::fabs(expected - actual) <= 1e-12 * std::max(1.0, std::fabs(expected)));
    if (same)
        return ::testing::AssertionSuccess();
    auto text = [](double v) {
        std::ostringstream out;
        out << std::setprecision(17) << v;
        return foundation::IsMissing(v) ? std::string("missing") : out.str();
    };
    return ::testing::AssertionFailure() << "expected " << text(expected) << ", got " << text(actual);
}

} // namespace formula_test
