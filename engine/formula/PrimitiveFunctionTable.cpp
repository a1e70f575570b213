#include "engine/formula/PrimitiveFunctionTable.h"

#include "engine/formula/FunctionDefinition.h"
#include "engine/formula/FunctionStep.h"
#include "engine/formula/RandomGenerator.h"
#include "engine/formula/SlidingWindow.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/ExchangeInfo.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ORVANTA_WIDE_SUMS 1
#endif

using foundation::DateTime;
using foundation::IsMissing;
using foundation::kMissingValue;

namespace {

constexpr double kMissing = kMissingValue;
constexpr double kLog10Of2 = 0.301029995663981195213738894724493;
constexpr double kLnOf2 = 0.693147180559945309417232121458177;

bool IsTrue(double v)
{
    return !IsMissing(v) && v != 0.0;
}

double Truth(bool b)
{
    return b ? 1.0 : 0.0;
}

// floor(v) as a count, kept well inside int so that lag arithmetic cannot overflow.
int ToCount(double v)
{
    const double f = std::floor(v);
    if (!(f > -1e9))
        return f < 0 ? -1000000000 : 0; // also NaN
    return f > 1e9 ? 1000000000 : static_cast<int>(f);
}

// Reads input position at lag; a lag beyond int is simply outside the buffer.
double InputAtLag(const CFunctionStep& s, int position, long long lag)
{
    if (lag < INT_MIN || lag > INT_MAX)
        return s.IsConstantInput(position) ? s.GetConstant(position) : kMissing;
    return s.InputAt(position, static_cast<int>(lag));
}

// Calls visit(value) for the n values (n > 0) of input position's window, the newest (the step's
// lag) first, while visit returns true. A window that reaches past the oldest row meets missing
// values there, and a constant input gives its constant at every lag: such runs of one value are
// shown to visit once, as every visitor but the sum and the median (which treat constants
// themselves) gives the same answer for one or many.
template <class Visit> void ScanWindow(const CFunctionStep& s, int position, int n, Visit&& visit)
{
    const int column = s.InputColumn(position);
    if (column < 0) {
        visit(s.GetConstant(position));
        return;
    }
    const engine::ValueRing* ring = s.Buffer();
    int visited = 0;
    bool stopped = false;
    if (ring && ring->HasColumn(column)) {
        visited = ring->Scan(column, s.GetLead(), n, [&](double v) {
            if (visit(v))
                return true;
            stopped = true;
            return false;
        });
    }
    if (!stopped && visited < n)
        visit(kMissing);
}

// ---- windows (N values of in1 from the step's lag back) ----

// Sums of up to this many values are scanned rather than slid (see SumN).
constexpr int kLongestScannedSum = 8;

// The step's sliding window brought to the n (> 0) values of in1, or null when the step has none
// or the window does not fit in the buffer: then the primitive scans.
[[gnu::always_inline]] inline engine::SlidingWindow* Slid(CFunctionStep& s, int n)
{
    engine::SlidingWindow* window = s.Window();
    if (!window || !s.Buffer() || !window->Update(*s.Buffer(), s.InputColumn(1), s.GetLead(), n))
        return nullptr;
    return window;
}

double BarsSinceTrueN(CFunctionStep& s, int n)
{
    if (n <= 0)
        return 0.0;
    if (const engine::SlidingWindow* window = Slid(s, n)) {
        // The newest of the true and missing values decides, as in the scan.
        const int newestTrue = window->NewestTrueOffset();
        const int newestMissing = window->NewestMissingOffset();
        if (newestMissing >= 0 && (newestTrue < 0 || newestMissing < newestTrue))
            return kMissing;
        return newestTrue >= 0 ? newestTrue : 0.0;
    }
    double result = 0.0;
    int offset = 0;
    ScanWindow(s, 1, n, [&](double v) {
        if (IsMissing(v)) {
            result = kMissing;
            return false;
        }
        if (v != 0.0) {
            result = offset;
            return false;
        }
        ++offset;
        return true;
    });
    return result;
}

template <class Better> double ExtremeN(CFunctionStep& s, int n, Better better)
{
    if (n <= 0)
        return kMissing;
    if (const engine::SlidingWindow* window = Slid(s, n); window && !window->HasNaN())
        return window->HasMissing() ? kMissing : window->Extreme();
    double best = 0.0;
    bool first = true;
    bool missing = false;
    ScanWindow(s, 1, n, [&](double v) {
        if (IsMissing(v)) {
            missing = true;
            return false;
        }
        if (first || better(v, best))
            best = v;
        first = false;
        return true;
    });
    return missing ? kMissing : best;
}

// Offset of the extreme value; only a strictly better value replaces the best, so ties go to
// the newest.
template <class Better> double BarsSinceExtremeN(CFunctionStep& s, int n, Better better)
{
    if (n <= 0)
        return 0.0;
    if (const engine::SlidingWindow* window = Slid(s, n); window && !window->HasNaN())
        return window->HasMissing() ? kMissing : window->ExtremeOffset();
    double best = 0.0;
    int bestOffset = 0;
    int offset = 0;
    bool missing = false;
    ScanWindow(s, 1, n, [&](double v) {
        if (IsMissing(v)) {
            missing = true;
            return false;
        }
        if (offset == 0 || better(v, best)) {
            best = v;
            bestOffset = offset;
        }
        ++offset;
        return true;
    });
    return missing ? kMissing : bestOffset;
}

double SumN(CFunctionStep& s, int n)
{
    if (n <= 0)
        return 0.0;
    double sum = 0.0;
    if (s.IsConstantInput(1)) {
        const double c = s.GetConstant(1);
        if (IsMissing(c))
            return kMissing;
        for (int i = 0; i < n; ++i)
            sum += c; // added one by one, as a window of that value would be
        return sum;
    }
    // Longer windows slide and give the exact sum of the window rounded once: no rounding builds
    // up as the window slides, and it differs from the scan's sum only by the scan's own rounding.
    // A short window costs no more to scan and keeps the scan's bits.
    if (engine::SlidingWindow* window = n > kLongestScannedSum ? Slid(s, n) : nullptr)
        return window->HasMissing() ? kMissing : window->Sum();
    bool missing = false;
    ScanWindow(s, 1, n, [&](double v) {
        if (IsMissing(v)) {
            missing = true;
            return false;
        }
        sum += v;
        return true;
    });
    return missing ? kMissing : sum;
}

double AnyTrueN(CFunctionStep& s, int n)
{
    if (n <= 0)
        return 0.0;
    if (const engine::SlidingWindow* window = Slid(s, n))
        return window->NewestTrueOffset() >= 0 ? 1.0 : window->NewestMissingOffset() >= 0 ? kMissing : 0.0;
    bool found = false;
    bool missing = false;
    ScanWindow(s, 1, n, [&](double v) {
        if (IsMissing(v)) {
            missing = true;
            return true;
        }
        if (v != 0.0) {
            found = true;
            return false;
        }
        return true;
    });
    return found ? 1.0 : missing ? kMissing : 0.0;
}

// The fixed-window forms take N from in2.
template <double (*Base)(CFunctionStep&, int)> double FixedWindow(CFunctionStep& s)
{
    const double in2 = s.Input(2);
    if (IsMissing(in2))
        return kMissing;
    engine::SlidingWindow* window = s.Window();
    int n;
    if (!window || !window->KnownCount(in2, n)) {
        n = ToCount(in2);
        if (window)
            window->RememberCount(in2, n);
    }
    return Base(s, n);
}

bool Greater(double a, double b)
{
    return a > b;
}
bool Less(double a, double b)
{
    return a < b;
}
double HighestN(CFunctionStep& s, int n)
{
    return ExtremeN(s, n, Greater);
}
double LowestN(CFunctionStep& s, int n)
{
    return ExtremeN(s, n, Less);
}
double BarsSinceHighestN(CFunctionStep& s, int n)
{
    return BarsSinceExtremeN(s, n, Greater);
}
double BarsSinceLowestN(CFunctionStep& s, int n)
{
    return BarsSinceExtremeN(s, n, Less);
}

double BarsSinceTrue(CFunctionStep& s)
{
    return FixedWindow<BarsSinceTrueN>(s);
}
double Highest(CFunctionStep& s)
{
    return FixedWindow<HighestN>(s);
}
double BarsSinceHighest(CFunctionStep& s)
{
    return FixedWindow<BarsSinceHighestN>(s);
}
double Lowest(CFunctionStep& s)
{
    return FixedWindow<LowestN>(s);
}
double BarsSinceLowest(CFunctionStep& s)
{
    return FixedWindow<BarsSinceLowestN>(s);
}
double Sum(CFunctionStep& s)
{
    return FixedWindow<SumN>(s);
}
double AnyTrue(CFunctionStep& s)
{
    return FixedWindow<AnyTrueN>(s);
}

double Median(CFunctionStep& s)
{
    const double in2 = s.Input(2);
    if (IsMissing(in2) || !(in2 >= 1.0))
        return kMissing;
    const int n = ToCount(in2);
    if (s.IsConstantInput(1)) {
        const double c = s.GetConstant(1);
        if (IsMissing(c))
            return kMissing;
        return n % 2 == 1 ? c : (c + c) / 2.0;
    }
    std::vector<double>& values = s.Scratch();
    values.clear();
    bool missing = false;
    ScanWindow(s, 1, n, [&](double v) {
        if (IsMissing(v)) {
            missing = true;
            return false;
        }
        values.push_back(v);
        return true;
    });
    if (missing || static_cast<int>(values.size()) != n)
        return kMissing;
    std::sort(values.begin(), values.end());
    if (n % 2 == 1)
        return values[(n - 1) / 2];
    return (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// ---- references to other bars ----

double ValueBarsAgo(CFunctionStep& s)
{
    const double in2 = s.Input(2);
    if (IsMissing(in2))
        return kMissing;
    if (s.IsConstantInput(1))
        return s.GetConstant(1);
    return InputAtLag(s, 1, static_cast<long long>(s.GetLead()) + ToCount(in2));
}

double ValueBarsAhead(CFunctionStep& s)
{
    const double in2 = s.InputAt(2, 0);
    if (IsMissing(in2))
        return kMissing;
    const int n = ToCount(in2);
    if (n > s.GetLead())
        return kMissing;
    if (s.IsConstantInput(1))
        return s.GetConstant(1);
    return InputAtLag(s, 1, static_cast<long long>(s.GetLead()) - n);
}

double ValueBarsAheadVariable(CFunctionStep& s)
{
    const double in2 = s.Input(2);
    const double in3 = s.InputAt(3, 0);
    if (IsMissing(in2) || IsMissing(in3))
        return kMissing;
    const int n = ToCount(in2);
    if (n < 0 || n > in3)
        return kMissing;
    if (s.IsConstantInput(1))
        return s.GetConstant(1);
    return InputAtLag(s, 1, static_cast<long long>(s.GetLead()) - n);
}

// Variable windows: in2 is this bar's window, in3 the maximum that sized the buffer.
bool VariableWindowAllowed(CFunctionStep& s, bool allowZero)
{
    const double in2 = s.Input(2);
    const double in3 = s.Input(3);
    if (IsMissing(in2) || IsMissing(in3))
        return false;
    return (allowZero ? in2 >= 0.0 : in2 > 0.0) && in2 <= in3;
}

template <double (*Base)(CFunctionStep&), bool AllowZero = false> double VariableWindow(CFunctionStep& s)
{
    return VariableWindowAllowed(s, AllowZero) ? Base(s) : kMissing;
}

// ---- the formula's own earlier output ----

double PreviousOutput(CFunctionStep& s, bool system)
{
    const double in1 = s.Input(1);
    if (IsMissing(in1) || !(in1 >= 1.0))
        return kMissing;
    const long long lag = static_cast<long long>(ToCount(in1)) + s.GetLead();
    if (lag > INT_MAX)
        return 0.0;
    const CFunctionDefinition* owner = s.GetOwner();
    const double v = system ? owner->GetPreviousSystemOutput(static_cast<int>(lag))
                            : owner->GetPreviousRuleOutput(static_cast<int>(lag));
    return IsMissing(v) ? 0.0 : v;
}

double PreviousRuleOutput(CFunctionStep& s)
{
    return PreviousOutput(s, false);
}
double PreviousSystemOutput(CFunctionStep& s)
{
    return PreviousOutput(s, true);
}

template <double (*Base)(CFunctionStep&)> double PreviousOutputVariable(CFunctionStep& s)
{
    const double in1 = s.Input(1);
    const double in2 = s.Input(2);
    if (IsMissing(in1) || IsMissing(in2) || !(in1 > 0.0 && in1 <= in2))
        return kMissing;
    return Base(s);
}

// ---- arithmetic and mathematical functions ----

template <double (*F)(double)> double Unary(CFunctionStep& s)
{
    const double a = s.Input(1);
    return IsMissing(a) ? kMissing : F(a);
}

template <double (*F)(double, double)> double Binary(CFunctionStep& s)
{
    const double a = s.Input(1);
    const double b = s.Input(2);
    return IsMissing(a) || IsMissing(b) ? kMissing : F(a, b);
}

double Abs(double a)
{
    return std::fabs(a);
}
double Acos(double a)
{
    return std::acos(a);
}
double Asin(double a)
{
    return std::asin(a);
}
double Atan(double a)
{
    return std::atan(a);
}
double Ceil(double a)
{
    return std::ceil(a);
}
double Cos(double a)
{
    return std::cos(a);
}
double Exp(double a)
{
    return std::exp(a);
}
double FloorOf(double a)
{
    return std::floor(a);
}
double Frac(double a)
{
    return a - std::trunc(a);
}
double Cosh(double a)
{
    return std::cosh(a);
}
double Sinh(double a)
{
    return std::sinh(a);
}
double Tanh(double a)
{
    return std::tanh(a);
}
double Same(double a)
{
    return a;
}
double Trunc(double a)
{
    return std::trunc(a);
}
double Log10(double a)
{
    return std::log2(a) * kLog10Of2;
}
double Ln(double a)
{
    return std::log2(a) * kLnOf2;
}
double Neg(double a)
{
    return -a;
}
double Not(double a)
{
    return Truth(a == 0.0);
}
double Round(double a)
{
    return std::round(a); // halves away from zero
}
double SignOf(double a)
{
    return a > 0.0 ? 1.0 : a < 0.0 ? -1.0 : a == 0.0 ? 0.0 : a;
}
double Sin(double a)
{
    return std::sin(a);
}
double Sqrt(double a)
{
    return a < 0.0 ? kMissing : std::sqrt(a);
}
double Tan(double a)
{
    return std::tan(a);
}
double FactorialOf(double a)
{
    if (std::isnan(a))
        return a;
    if (a < 0.0)
        return kMissing;
    const double n = std::floor(a);
    double product = 1.0;
    for (double i = 2.0; i <= n && !std::isinf(product); i += 1.0)
        product *= i;
    return product; // +infinity once it overflows (from 171 on)
}

double AddOf(double a, double b)
{
    return a + b;
}
double Atan2(double a, double b)
{
    return std::atan2(a, b);
}
double DivideOf(double a, double b)
{
    return b == 0.0 ? kMissing : a / b;
}
double XorOf(double a, double b)
{
    return Truth((a != 0.0) != (b != 0.0));
}
double HypotOf(double a, double b)
{
    return std::sqrt(a * a + b * b);
}
double Eq(double a, double b)
{
    return Truth(a == b);
}
double Gt(double a, double b)
{
    return Truth(a > b);
}
double Ge(double a, double b)
{
    return Truth(a >= b);
}
double Lt(double a, double b)
{
    return Truth(a < b);
}
double Le(double a, double b)
{
    return Truth(a <= b);
}
double Ne(double a, double b)
{
    return Truth(a != b);
}
double MaxOf(double a, double b)
{
    return std::max(a, b);
}
double MinOf(double a, double b)
{
    return std::min(a, b);
}
double ModOf(double a, double b)
{
    return b == 0.0 ? kMissing : std::fmod(a, b);
}
double Mul(double a, double b)
{
    return a * b;
}
double Pow(double a, double b)
{
    return std::pow(a, b);
}
double Sub(double a, double b)
{
    return a - b;
}

double LogicalAnd(CFunctionStep& s)
{
    const double a = s.Input(1);
    const double b = s.Input(2);
    if ((!IsMissing(a) && a == 0.0) || (!IsMissing(b) && b == 0.0))
        return 0.0;
    return IsMissing(a) || IsMissing(b) ? kMissing : 1.0;
}

double LogicalOr(CFunctionStep& s)
{
    const double a = s.Input(1);
    const double b = s.Input(2);
    if (IsTrue(a) || IsTrue(b))
        return 1.0;
    return IsMissing(a) || IsMissing(b) ? kMissing : 0.0;
}

double IfThenElse(CFunctionStep& s)
{
    const double condition = s.Input(1);
    if (IsMissing(condition))
        return kMissing;
    return condition != 0.0 ? s.Input(2) : s.Input(3);
}

double IsPresent(CFunctionStep& s)
{
    return Truth(!IsMissing(s.Input(1)));
}
double IsMissingValue(CFunctionStep& s)
{
    return Truth(IsMissing(s.Input(1)));
}

double RandomUnit(CFunctionStep& s)
{
    return s.Random().Next() / static_cast<double>(engine::RandomGenerator::kMaxValue);
}

// ---- dates ----

double YearOf(double d)
{
    return DateTime(d).GetYear();
}
double MonthOf(double d)
{
    return DateTime(d).GetMonth();
}
double DayOf(double d)
{
    return DateTime(d).GetDay();
}
double WeekdayOf(double d)
{
    return DateTime(d).GetDayOfWeek();
}
double YearDayOf(double d)
{
    return DateTime(d).GetDayOfYear();
}
double HourOf(double d)
{
    return DateTime(d).GetHour();
}
double MinuteOf(double d)
{
    return DateTime(d).GetMinute();
}
double SecondOf(double d)
{
    return DateTime(d).GetSecond();
}

// A part of the bar's date, which is not tested for missing.
template <double (*Part)(double)> double BarPart(CFunctionStep& s)
{
    return Part(s.GetBarDate());
}

double BarDate(CFunctionStep& s)
{
    return s.GetBarDate();
}

double BarDateOnly(CFunctionStep& s)
{
    if (!s.Buffer() || s.Buffer()->Rows() == 0)
        return 0.0;
    // The day without its time; before 1900 the fraction still runs forwards through the day.
    return std::trunc(s.GetBarDate());
}

double DateFromParts(CFunctionStep& s)
{
    const double y = s.Input(1);
    const double m = s.Input(2);
    const double d = s.Input(3);
    if (IsMissing(y) || IsMissing(m) || IsMissing(d))
        return kMissing;
    const auto inRange = [](double v) { return std::fabs(v) < 100000.0; }; // also false for NaN
    if (!inRange(y) || !inRange(m) || !inRange(d))
        return kMissing;
    const DateTime date(static_cast<int>(std::trunc(y)), static_cast<int>(std::trunc(m)),
                        static_cast<int>(std::trunc(d)));
    return date.IsValid() ? date.Value() : kMissing;
}

double BarTimeUtc(CFunctionStep& s)
{
    const CExchangeInfo* exchange = s.GetExchangeInfo();
    if (!exchange)
        return kMissing;
    const DateTime utc = exchange->ExchangeTimeToUtc(DateTime(s.GetBarDate()));
    return utc.IsValid() ? utc.Value() : kMissing;
}

// ---- constants ----

template <int Numerator, int Denominator = 1> double Constant(CFunctionStep&)
{
    return static_cast<double>(Numerator) / Denominator;
}

double MissingValue(CFunctionStep&)
{
    return kMissing;
}

double PiConstant(CFunctionStep&)
{
    return 3.14159265358979;
}


// ---- block forms: a step over the bars of a block at once ----

// The value every bar reads when the run of cells holds the same bits throughout; false when
// they differ.
bool SameThroughout(const double* cells, int bars, double& value)
{
    value = cells[0];
    const auto first = std::bit_cast<std::uint64_t>(value);
    for (int i = 1; i < bars; ++i)
        if (std::bit_cast<std::uint64_t>(cells[i]) != first)
            return false;
    return true;
}

template <double (*F)(double)> double UnaryValue(double a)
{
    return IsMissing(a) ? kMissing : F(a);
}

template <double (*F)(double, double)> double BinaryValue(double a, double b)
{
    return IsMissing(a) || IsMissing(b) ? kMissing : F(a, b);
}

template <double (*F)(double)> bool UnaryBlock(CFunctionStep& s, int bars)
{
    double c = kMissing;
    const double* __restrict a = s.BlockInput(1, s.GetLead(), c);
    double* __restrict out = s.BlockOutput();
    if (!a) {
        std::fill_n(out, bars, UnaryValue<F>(c));
        return true;
    }
    for (int i = 0; i < bars; ++i)
        out[i] = UnaryValue<F>(a[i]);
    return true;
}

// Two bars at a time in the vector registers every 64-bit target has; each lane computes what
// the scalar code does, so the bits are the same.
using Pair = double __attribute__((vector_size(16)));
using PairMask = std::int64_t __attribute__((vector_size(16)));

Pair LoadPair(const double* p)
{
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void StorePair(double* p, Pair v)
{
    std::memcpy(p, &v, sizeof v);
}

// The arithmetic primitives in pairs: the operation and what makes its value missing.
// Quad: the same four bars at a time where the processor has AVX2 (chosen at run time).
struct AddPair {
    static Pair Apply(Pair a, Pair b) { return a + b; }
    static PairMask Undefined(Pair, Pair) { return PairMask{0, 0}; }
    static constexpr bool kZeroDivisor = false;
#if defined(ORVANTA_WIDE_SUMS)
    [[gnu::target("avx2")]] static __m256d Quad(__m256d a, __m256d b)
    {
        return _mm256_add_pd(a, b);
    }
#endif
};
struct SubtractPair {
    static Pair Apply(Pair a, Pair b) { return a - b; }
    static PairMask Undefined(Pair, Pair) { return PairMask{0, 0}; }
    static constexpr bool kZeroDivisor = false;
#if defined(ORVANTA_WIDE_SUMS)
    [[gnu::target("avx2")]] static __m256d Quad(__m256d a, __m256d b)
    {
        return _mm256_sub_pd(a, b);
    }
#endif
};
struct MultiplyPair {
    static Pair Apply(Pair a, Pair b) { return a * b; }
    static PairMask Undefined(Pair, Pair) { return PairMask{0, 0}; }
    static constexpr bool kZeroDivisor = false;
#if defined(ORVANTA_WIDE_SUMS)
    [[gnu::target("avx2")]] static __m256d Quad(__m256d a, __m256d b)
    {
        return _mm256_mul_pd(a, b);
    }
#endif
};
struct DividePair {
    static Pair Apply(Pair a, Pair b) { return a / b; } // a division by zero is replaced below
    static PairMask Undefined(Pair, Pair b) { return b == Pair{0.0, 0.0}; }
    static constexpr bool kZeroDivisor = true;
#if defined(ORVANTA_WIDE_SUMS)
    [[gnu::target("avx2")]] static __m256d Quad(__m256d a, __m256d b)
    {
        return _mm256_div_pd(a, b);
    }
#endif
};

// The wide loops (here and for the exact sums below) follow one switch, so that a test can
// compare them with the portable ones on the same processor.
std::atomic<bool> wideSumsEnabled{true};

#if defined(ORVANTA_WIDE_SUMS)
bool QuadLoops()
{
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported && wideSumsEnabled.load(std::memory_order_relaxed);
}

// out[i] = value(a[i], b[i]) four bars at a time; HasA, HasB: whether a run or its constant is read.
template <class Op, double (*F)(double, double), bool HasA, bool HasB>
[[gnu::target("avx2")]] void QuadLoop(const double* __restrict a, double ca, const double* __restrict b, double cb,
                                      double* __restrict out, int bars)
{
    const __m256d missing = _mm256_set1_pd(kMissing);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d constantA = _mm256_set1_pd(ca);
    const __m256d constantB = _mm256_set1_pd(cb);
    int i = 0;
    for (; i + 4 <= bars; i += 4) {
        const __m256d va = HasA ? _mm256_loadu_pd(a + i) : constantA;
        const __m256d vb = HasB ? _mm256_loadu_pd(b + i) : constantB;
        __m256d undefined =
            _mm256_or_pd(_mm256_cmp_pd(va, missing, _CMP_EQ_OQ), _mm256_cmp_pd(vb, missing, _CMP_EQ_OQ));
        if constexpr (Op::kZeroDivisor)
            undefined = _mm256_or_pd(undefined, _mm256_cmp_pd(vb, zero, _CMP_EQ_OQ));
        _mm256_storeu_pd(out + i, _mm256_blendv_pd(Op::Quad(va, vb), missing, undefined));
    }
    for (; i < bars; ++i)
        out[i] = BinaryValue<F>(HasA ? a[i] : ca, HasB ? b[i] : cb);
}
#else
bool QuadLoops()
{
    return false;
}
#endif

template <class Op> Pair PairValue(Pair a, Pair b)
{
    const Pair missing = {kMissing, kMissing};
    const PairMask undefined = (a == missing) | (b == missing) | Op::Undefined(a, b);
    return undefined ? missing : Op::Apply(a, b);
}

// out[i] = value(a[i], b[i]) where a null run stands for its constant.
template <class Op, double (*F)(double, double)>
void PairLoop(const double* __restrict a, double ca, const double* __restrict b, double cb, double* __restrict out,
              int bars)
{
    const Pair constantA = {ca, ca};
    const Pair constantB = {cb, cb};
    int i = 0;
    for (; i + 2 <= bars; i += 2)
        StorePair(out + i, PairValue<Op>(a ? LoadPair(a + i) : constantA, b ? LoadPair(b + i) : constantB));
    for (; i < bars; ++i)
        out[i] = BinaryValue<F>(a ? a[i] : ca, b ? b[i] : cb);
}

template <double (*F)(double, double), class Op = void> bool BinaryBlock(CFunctionStep& s, int bars)
{
    double ca = kMissing;
    double cb = kMissing;
    const double* __restrict a = s.BlockInput(1, s.GetLead(), ca);
    const double* __restrict b = s.BlockInput(2, s.GetLead(), cb);
    double* __restrict out = s.BlockOutput();
    if (!a && !b) {
        std::fill_n(out, bars, BinaryValue<F>(ca, cb));
        return true;
    }
    if constexpr (!std::is_void_v<Op>) {
        // One loop per kind of operand, so that the choice is not made per pair.
#if defined(ORVANTA_WIDE_SUMS)
        if (QuadLoops()) {
            if (a && b)
                QuadLoop<Op, F, true, true>(a, ca, b, cb, out, bars);
            else if (a)
                QuadLoop<Op, F, true, false>(a, ca, nullptr, cb, out, bars);
            else
                QuadLoop<Op, F, false, true>(nullptr, ca, b, cb, out, bars);
            return true;
        }
#endif
        if (a && b)
            PairLoop<Op, F>(a, ca, b, cb, out, bars);
        else if (a)
            PairLoop<Op, F>(a, ca, nullptr, cb, out, bars);
        else
            PairLoop<Op, F>(nullptr, ca, b, cb, out, bars);
        return true;
    }
    if (a && b) {
        for (int i = 0; i < bars; ++i)
            out[i] = BinaryValue<F>(a[i], b[i]);
    } else if (a) {
        for (int i = 0; i < bars; ++i)
            out[i] = BinaryValue<F>(a[i], cb);
    } else {
        for (int i = 0; i < bars; ++i)
            out[i] = BinaryValue<F>(ca, b[i]);
    }
    return true;
}

// Bit positions (a double's biased exponent less one, the weight of its lowest mantissa bit
// being 2^(position - 1074)) between which the exact window sums of a block are kept in one
// 64-bit integer; outside them the sums go through the sliding windows.
constexpr int kLowestWholePosition = 52;    // scaling by 2^(1074 - position) stays a normal double
constexpr int kHighestWholePosition = 1900; // sums stay far from overflowing
constexpr int kMantissaWidth = 53;
constexpr int kPositionBias = 1074;

int PositionOf(double magnitude)
{
    return static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52) - 1;
}

// 2^exponent for a normal result.
double PowerOfTwo(int exponent)
{
    return std::bit_cast<double>(static_cast<std::uint64_t>(exponent + 1023) << 52);
}

// Magnitude bits a whole multiple may take so that n + 1 of them still fit the 64-bit sum.
int WholeBitsFor(int n)
{
    return 63 - std::bit_width(static_cast<unsigned>(n) + 1u);
}

constexpr std::int64_t kGap = std::numeric_limits<std::int64_t>::min();

// ---- wide forms of the exact block sums' loops ----
// AVX-512 (F and DQ), chosen at run time; the program itself is built for baseline x86-64. They
// give the scalar loops' bits: scaling by a power of two is exact either way, the packed
// conversions truncate an exact whole number (double to integer) and round to nearest (integer
// to double) as the scalar ones do, and the packed integer additions wrap as the scalar unsigned
// ones do.

#if defined(ORVANTA_WIDE_SUMS)
bool WideSums()
{
    static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
    return supported && wideSumsEnabled.load(std::memory_order_relaxed);
}

constexpr int kWideLanes = 8;
// The zero-masking forms with every lane set: the plain forms pass an undefined vector through,
// which GCC 12 warns of.
constexpr __mmask8 kAllLanes = 0xFF;

// The range check of WholeMultiples over the first whole groups of eight values: whether any
// value lies outside [smallest, largest) (zero and missing aside; NaN outside) and whether any is
// missing. Returns the values checked.
[[gnu::target("avx512f,avx512dq")]] int WideRangeCheck(const double* __restrict p, int span, double smallest,
                                                       double largest, bool& bad, bool& missing)
{
    const __m512d missingValue = _mm512_set1_pd(kMissing);
    const __m512d zero = _mm512_setzero_pd();
    const __m512d low = _mm512_set1_pd(smallest);
    const __m512d high = _mm512_set1_pd(largest);
    unsigned outside = 0;
    unsigned gaps = 0;
    int j = 0;
    for (; j + kWideLanes <= span; j += kWideLanes) {
        const __m512d v = _mm512_loadu_pd(p + j);
        const __m512d a = _mm512_abs_pd(v);
        const __mmask8 gap = _mm512_cmp_pd_mask(v, missingValue, _CMP_EQ_OQ);
        const __mmask8 small = _mm512_cmp_pd_mask(a, low, _CMP_LT_OQ) & _mm512_cmp_pd_mask(a, zero, _CMP_NEQ_UQ);
        outside |= static_cast<unsigned>(small & ~gap) | _mm512_cmp_pd_mask(a, high, _CMP_NLT_UQ);
        gaps |= gap;
    }
    bad = bad || outside != 0;
    missing = missing || gaps != 0;
    return j;
}

// ToWholeMultiples without missing values: the running totals, eight at a time (each group's
// totals by three shifted additions, then the total before the group added).
[[gnu::target("avx512f,avx512dq")]] void WideRunningTotals(const double* __restrict p, int span, double up,
                                                           std::int64_t* __restrict w)
{
    const __m512d scale = _mm512_set1_pd(up);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i lastLane = _mm512_set1_epi64(kWideLanes - 1);
    __m512i before = zero;
    int j = 0;
    for (; j + kWideLanes <= span; j += kWideLanes) {
        __m512i x = _mm512_cvttpd_epi64(_mm512_mul_pd(_mm512_loadu_pd(p + j), scale));
        x = _mm512_add_epi64(x, _mm512_maskz_alignr_epi64(kAllLanes, x, zero, kWideLanes - 1));
        x = _mm512_add_epi64(x, _mm512_maskz_alignr_epi64(kAllLanes, x, zero, kWideLanes - 2));
        x = _mm512_add_epi64(x, _mm512_maskz_alignr_epi64(kAllLanes, x, zero, kWideLanes - 4));
        x = _mm512_add_epi64(x, before);
        _mm512_storeu_si512(w + j, x);
        before = _mm512_maskz_permutexvar_epi64(kAllLanes, lastLane, x);
    }
    std::uint64_t total = j > 0 ? static_cast<std::uint64_t>(w[j - 1]) : 0;
    for (; j < span; ++j) {
        total += static_cast<std::uint64_t>(static_cast<std::int64_t>(p[j] * up));
        w[j] = static_cast<std::int64_t>(total);
    }
}

// out[i] = (w[i + n - 1] - w[i - 1]) * down for i from 1 (see SumOverBlock).
[[gnu::target("avx512f,avx512dq")]] void WideWindowSums(const std::int64_t* __restrict w, int n, int bars, double down,
                                                        double* __restrict out)
{
    const __m512d scale = _mm512_set1_pd(down);
    int i = 1;
    for (; i + kWideLanes <= bars; i += kWideLanes) {
        const __m512i newest = _mm512_loadu_si512(w + i + n - 1);
        const __m512i older = _mm512_loadu_si512(w + i - 1);
        _mm512_storeu_pd(out + i, _mm512_mul_pd(_mm512_cvtepi64_pd(_mm512_sub_epi64(newest, older)), scale));
    }
    for (; i < bars; ++i)
        out[i] = static_cast<double>(static_cast<std::int64_t>(static_cast<std::uint64_t>(w[i + n - 1]) -
                                                               static_cast<std::uint64_t>(w[i - 1]))) *
                 down;
}

// The same three loops four values at a time for processors with AVX2 but not AVX-512, which
// lack the packed conversions between doubles and 64-bit integers: a whole number held in a
// double is shifted out of its mantissa by its exponent, and an integer is split into a high and
// a low part that each convert exactly, so that their one addition rounds as the scalar
// conversion does.
bool NarrowWideSums()
{
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported && wideSumsEnabled.load(std::memory_order_relaxed);
}

constexpr int kNarrowLanes = 4;

[[gnu::target("avx2")]] int NarrowRangeCheck(const double* __restrict p, int span, double smallest, double largest,
                                             bool& bad, bool& missing)
{
    const __m256d missingValue = _mm256_set1_pd(kMissing);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d low = _mm256_set1_pd(smallest);
    const __m256d high = _mm256_set1_pd(largest);
    const __m256d magnitudeBits = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    __m256d outside = zero;
    __m256d gaps = zero;
    int j = 0;
    for (; j + kNarrowLanes <= span; j += kNarrowLanes) {
        const __m256d v = _mm256_loadu_pd(p + j);
        const __m256d a = _mm256_and_pd(v, magnitudeBits);
        const __m256d gap = _mm256_cmp_pd(v, missingValue, _CMP_EQ_OQ);
        const __m256d small = _mm256_andnot_pd(
            gap, _mm256_and_pd(_mm256_cmp_pd(a, low, _CMP_LT_OQ), _mm256_cmp_pd(a, zero, _CMP_NEQ_UQ)));
        outside = _mm256_or_pd(outside, _mm256_or_pd(small, _mm256_cmp_pd(a, high, _CMP_NLT_UQ)));
        gaps = _mm256_or_pd(gaps, gap);
    }
    bad = bad || _mm256_movemask_pd(outside) != 0;
    missing = missing || _mm256_movemask_pd(gaps) != 0;
    return j;
}

// Whole numbers below 2^63 in magnitude held in doubles, as 64-bit integers.
[[gnu::target("avx2")]] inline __m256i NarrowWholeToInteger(__m256d v)
{
    const __m256i bits = _mm256_castpd_si256(v);
    const __m256i exponent = _mm256_and_si256(_mm256_srli_epi64(bits, 52), _mm256_set1_epi64x(0x7FF));
    const __m256i mantissa = _mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi64x(0xFFFFFFFFFFFFF)),
                                             _mm256_set1_epi64x(0x10000000000000));
    // Shift counts of 64 and more give zero: one of the two shifts is the real one, and a zero's
    // mantissa goes out entirely.
    const __m256i unit = _mm256_set1_epi64x(1075);
    const __m256i magnitude = _mm256_or_si256(_mm256_sllv_epi64(mantissa, _mm256_sub_epi64(exponent, unit)),
                                              _mm256_srlv_epi64(mantissa, _mm256_sub_epi64(unit, exponent)));
    const __m256i sign = _mm256_cmpgt_epi64(_mm256_setzero_si256(), bits);
    return _mm256_sub_epi64(_mm256_xor_si256(magnitude, sign), sign);
}

// 64-bit integers as the nearest doubles: high part times 2^48 and low 48 bits each exact, one
// rounding in their sum.
[[gnu::target("avx2")]] inline __m256d NarrowIntegerToDouble(__m256i x)
{
    constexpr double kHighBase = 442721857769029238784.0; // 3 * 2^67
    constexpr double kBoth = 442726361368656609280.0;     // 3 * 2^67 + 2^52
    constexpr double kLowBase = 4503599627370496.0;       // 2^52
    __m256i high = _mm256_srai_epi32(x, 16);
    high = _mm256_blend_epi16(high, _mm256_setzero_si256(), 0x33);
    high = _mm256_add_epi64(high, _mm256_castpd_si256(_mm256_set1_pd(kHighBase)));
    const __m256i low = _mm256_blend_epi16(x, _mm256_castpd_si256(_mm256_set1_pd(kLowBase)), 0x88);
    const __m256d f = _mm256_sub_pd(_mm256_castsi256_pd(high), _mm256_set1_pd(kBoth));
    return _mm256_add_pd(f, _mm256_castsi256_pd(low));
}

[[gnu::target("avx2")]] void NarrowRunningTotals(const double* __restrict p, int span, double up,
                                                 std::int64_t* __restrict w)
{
    const __m256d scale = _mm256_set1_pd(up);
    const __m256i zero = _mm256_setzero_si256();
    __m256i before = zero;
    int j = 0;
    for (; j + kNarrowLanes <= span; j += kNarrowLanes) {
        __m256i x = NarrowWholeToInteger(_mm256_mul_pd(_mm256_loadu_pd(p + j), scale));
        // Totals within the group: each lane plus the one before it, then plus the two before.
        x = _mm256_add_epi64(x, _mm256_blend_epi32(_mm256_permute4x64_epi64(x, 0x90), zero, 0x03));
        x = _mm256_add_epi64(x, _mm256_permute2x128_si256(x, x, 0x08));
        x = _mm256_add_epi64(x, before);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(w + j), x);
        before = _mm256_permute4x64_epi64(x, 0xFF);
    }
    std::uint64_t total = j > 0 ? static_cast<std::uint64_t>(w[j - 1]) : 0;
    for (; j < span; ++j) {
        total += static_cast<std::uint64_t>(static_cast<std::int64_t>(p[j] * up));
        w[j] = static_cast<std::int64_t>(total);
    }
}

[[gnu::target("avx2")]] void NarrowWindowSums(const std::int64_t* __restrict w, int n, int bars, double down,
                                              double* __restrict out)
{
    const __m256d scale = _mm256_set1_pd(down);
    int i = 1;
    for (; i + kNarrowLanes <= bars; i += kNarrowLanes) {
        const __m256i newest = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + i + n - 1));
        const __m256i older = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + i - 1));
        _mm256_storeu_pd(out + i, _mm256_mul_pd(NarrowIntegerToDouble(_mm256_sub_epi64(newest, older)), scale));
    }
    for (; i < bars; ++i)
        out[i] = static_cast<double>(static_cast<std::int64_t>(static_cast<std::uint64_t>(w[i + n - 1]) -
                                                               static_cast<std::uint64_t>(w[i - 1]))) *
                 down;
}
#else
bool WideSums()
{
    return false;
}
#endif

// The values scaled by up (each then a whole number, as checked by the caller): with missing
// values among them each on its own, missing ones as kGap; without, as running totals w[j] of
// the values up to j, kept modulo 2^64 (a difference of two totals is exact as long as the sum
// it stands for fits, which the caller made sure of).
void ToWholeMultiples(const double* __restrict p, int span, double up, bool missing, std::int64_t* __restrict w)
{
    if (missing) {
        for (int j = 0; j < span; ++j)
            w[j] = IsMissing(p[j]) ? kGap : static_cast<std::int64_t>(p[j] * up);
        return;
    }
#if defined(ORVANTA_WIDE_SUMS)
    if (WideSums()) {
        WideRunningTotals(p, span, up, w);
        return;
    }
    if (NarrowWideSums()) {
        NarrowRunningTotals(p, span, up, w);
        return;
    }
#endif
    std::uint64_t total = 0;
    for (int j = 0; j < span; ++j) {
        total += static_cast<std::uint64_t>(static_cast<std::int64_t>(p[j] * up));
        w[j] = static_cast<std::int64_t>(total);
    }
}

// The values as whole multiples of 2^(low - 1074) (see ToWholeMultiples), low chosen from the
// first value: the quick way, for values of like size. False when a value is not such a multiple
// of that size (much smaller or larger than the first, or not finite).
bool WholeMultiples(const double* __restrict p, int span, int n, std::int64_t* __restrict w, int& low, bool& anyMissing)
{
    int first = 0;
    while (first < span && (IsMissing(p[first]) || p[first] == 0.0))
        ++first;
    const int bits = WholeBitsFor(n);
    const int headroom = bits - kMantissaWidth; // positions the values may spread over
    if (first == span || headroom < 2)
        return false;
    const int position = PositionOf(std::fabs(p[first]));
    low = position - headroom / 2;
    if (low < kLowestWholePosition || position > kHighestWholePosition)
        return false;
    const double up = PowerOfTwo(kPositionBias - low);
    // Every value present and not zero must lie at or above low (its magnitude at least
    // 2^(low + 1 - 1023), as its lowest bit then weighs at least 2^(low - 1074)) and below the
    // magnitude whose multiple still fits; checked two at a time.
    const double smallestAllowed = PowerOfTwo(low + 1 - 1023);
    const double largestAllowed = PowerOfTwo(bits - 1 + low - kPositionBias);
    bool bad = false;
    bool missing = false;
    int j = 0;
#if defined(ORVANTA_WIDE_SUMS)
    if (WideSums())
        j = WideRangeCheck(p, span, smallestAllowed, largestAllowed, bad, missing);
    else if (NarrowWideSums())
        j = NarrowRangeCheck(p, span, smallestAllowed, largestAllowed, bad, missing);
#endif
#if defined(__SSE2__)
    // The comparisons two at a time, their masks gathered once at the end.
    const __m128d missingPair = _mm_set1_pd(kMissing);
    const __m128d zero = _mm_setzero_pd();
    const __m128d smallPair = _mm_set1_pd(smallestAllowed);
    const __m128d largePair = _mm_set1_pd(largestAllowed);
    const __m128d magnitudeBits = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    __m128d outside = zero;
    __m128d gaps = zero;
    for (; j + 2 <= span; j += 2) {
        const __m128d v = _mm_loadu_pd(p + j);
        const __m128d a = _mm_and_pd(v, magnitudeBits);
        const __m128d gap = _mm_cmpeq_pd(v, missingPair);
        const __m128d small = _mm_andnot_pd(gap, _mm_and_pd(_mm_cmplt_pd(a, smallPair), _mm_cmpneq_pd(a, zero)));
        // Not below the largest allowed: also true for NaN.
        outside = _mm_or_pd(outside, _mm_or_pd(small, _mm_cmpnlt_pd(a, largePair)));
        gaps = _mm_or_pd(gaps, gap);
    }
    bad = bad || _mm_movemask_pd(outside) != 0;
    missing = missing || _mm_movemask_pd(gaps) != 0;
#endif
    for (; j < span; ++j) {
        const double v = p[j];
        const double a = std::fabs(v);
        const bool gap = IsMissing(v);
        missing = missing || gap;
        bad = bad || (a < smallestAllowed && a != 0.0 && !gap) || !(a < largestAllowed);
    }
    if (bad)
        return false;
    ToWholeMultiples(p, span, up, missing, w);
    anyMissing = missing;
    return true;
}

// The same with low taken from the smallest value: slower, for values of different sizes.
bool WholeMultiplesOfSmallest(const double* __restrict p, int span, int n, std::int64_t* __restrict w, int& low,
                              bool& anyMissing)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    double smallest = kInfinity;
    double largest = 0.0;
    bool missing = false;
    for (int j = 0; j < span; ++j) {
        const double v = p[j];
        const double a = std::fabs(v);
        if (IsMissing(v)) {
            missing = true;
            continue;
        }
        if (a == 0.0)
            continue;
        if (!(a <= std::numeric_limits<double>::max()) || a < std::numeric_limits<double>::min())
            return false; // NaN, infinite or subnormal
        smallest = std::min(smallest, a);
        largest = std::max(largest, a);
    }
    low = kPositionBias; // no value but zeros: any scale will do
    if (smallest <= largest) {
        low = PositionOf(smallest);
        const int high = PositionOf(largest);
        if (low < kLowestWholePosition || high > kHighestWholePosition ||
            high - low + kMantissaWidth + 1 > WholeBitsFor(n))
            return false;
    }
    ToWholeMultiples(p, span, PowerOfTwo(kPositionBias - low), missing, w);
    anyMissing = missing;
    return true;
}

// The n-value sums (n > 0) of in1's column over the block, as SumN gives them bar by bar: a
// short window or one without a sliding window is scanned from the newest value, a longer one is
// the exact sum rounded once. The exact sums are kept here as whole multiples of a bit weight no
// value of the block's windows goes below, in 64-bit integers: running totals whose differences
// are the windows' sums (or, with missing values about, one sum that slides by adding the newest
// value and taking out the oldest). An integer converts to the nearest double, which is what
// ExactSum gives for the same exact number. False when the values do not fit that (non-finite,
// subnormal, or spread over more bits than the integer holds).
bool SumOverBlock(CFunctionStep& s, int bars, int n, double* __restrict out)
{
    const int lead = s.GetLead();
    const engine::ValueRing* ring = s.Buffer();
    const int column = s.InputColumn(1);
    if (!ring || !ring->HasColumn(column) || n > ring->Rows() - lead) {
        // The window reaches past the oldest row: the scan meets its end.
        std::fill_n(out, bars, kMissing);
        return true;
    }
    // Bar i's window is p[i] (oldest) to p[i + n - 1] (newest).
    const double* __restrict p = ring->Run(column, lead + n - 1);
    if (n <= kLongestScannedSum || !s.Window()) {
        for (int i = 0; i < bars; ++i) {
            double sum = 0.0;
            for (int j = n - 1; j >= 0; --j) {
                const double v = p[i + j];
                if (IsMissing(v)) {
                    sum = kMissing;
                    break;
                }
                sum += v;
            }
            out[i] = sum;
        }
        return true;
    }

    const int span = bars + n - 1;
    std::vector<std::int64_t>& whole = s.BlockScratch();
    if (static_cast<int>(whole.size()) < span)
        whole.resize(static_cast<std::size_t>(span));
    std::int64_t* __restrict w = whole.data();
    bool anyMissing = false;
    int low = 0;
    if (!WholeMultiples(p, span, n, w, low, anyMissing) && !WholeMultiplesOfSmallest(p, span, n, w, low, anyMissing))
        return false;
    const double down = PowerOfTwo(low - kPositionBias);

    if (!anyMissing) {
        // Bar i's sum is the total up to its newest value less the total before its oldest.
        out[0] = static_cast<double>(w[n - 1]) * down;
#if defined(ORVANTA_WIDE_SUMS)
        if (WideSums()) {
            WideWindowSums(w, n, bars, down, out);
            return true;
        }
        if (NarrowWideSums()) {
            NarrowWindowSums(w, n, bars, down, out);
            return true;
        }
#endif
        for (int i = 1; i < bars; ++i)
            out[i] = static_cast<double>(static_cast<std::int64_t>(static_cast<std::uint64_t>(w[i + n - 1]) -
                                                                   static_cast<std::uint64_t>(w[i - 1]))) *
                     down;
        return true;
    }
    std::int64_t sum = 0;
    int missing = 0;
    const auto add = [&](std::int64_t v, int sign) {
        const bool gap = v == kGap;
        missing += gap ? sign : 0;
        sum += gap ? 0 : sign * v;
    };
    for (int k = 0; k < n - 1; ++k)
        add(w[k], 1);
    for (int i = 0; i < bars; ++i) {
        add(w[i + n - 1], 1);
        out[i] = missing ? kMissing : static_cast<double>(sum) * down;
        add(w[i], -1);
    }
    return true;
}

bool SumBlock(CFunctionStep& s, int bars)
{
    double in2 = kMissing;
    if (const double* cells = s.BlockInput(2, s.GetLead(), in2); cells && !SameThroughout(cells, bars, in2))
        return false;
    double* out = s.BlockOutput();
    if (IsMissing(in2)) {
        std::fill_n(out, bars, kMissing);
        return true;
    }
    const int n = ToCount(in2);
    if (n <= 0) {
        std::fill_n(out, bars, 0.0);
        return true;
    }
    if (s.IsConstantInput(1)) {
        std::fill_n(out, bars, SumN(s, n));
        return true;
    }
    return SumOverBlock(s, bars, n, out);
}

bool SumVariableBlock(CFunctionStep& s, int bars)
{
    double in2 = kMissing;
    double in3 = kMissing;
    if (const double* cells = s.BlockInput(2, s.GetLead(), in2); cells && !SameThroughout(cells, bars, in2))
        return false;
    if (const double* cells = s.BlockInput(3, s.GetLead(), in3); cells && !SameThroughout(cells, bars, in3))
        return false;
    if (IsMissing(in2) || IsMissing(in3) || !(in2 > 0.0 && in2 <= in3)) {
        std::fill_n(s.BlockOutput(), bars, kMissing);
        return true;
    }
    return SumBlock(s, bars);
}

} // namespace

const PrimitiveFunction PrimitiveFunctionTable[kPrimitiveFunctionCount] = {
    MissingValue,                                 // 0 Missing
    Unary<Abs>,                                   // 1 AbsoluteValue
    Binary<AddOf>,                                // 2 Add
    LogicalAnd,                                   // 3
    Unary<Acos>,                                  // 4 ArcCosine
    Unary<Asin>,                                  // 5 ArcSine
    Unary<Atan>,                                  // 6 ArcTangent
    Binary<Atan2>,                                // 7 ArcTangent2
    MissingValue,                                 // 8 BarsBackCounter: written by the step walk
    MissingValue,                                 // 9 BufferPositionCounter: written by the step walk
    BarsSinceTrue,                                // 10
    Unary<Ceil>,                                  // 11 Ceiling
    Unary<Cos>,                                   // 12 Cosine
    BarPart<DayOf>,                               // 13 BarDayOfMonth
    BarPart<WeekdayOf>,                           // 14 BarDayOfWeek
    BarPart<YearDayOf>,                           // 15 BarDayOfYear
    Binary<DivideOf>,                             // 16 Divide
    Binary<XorOf>,                                // 17 LogicalXor
    Unary<Exp>,                                   // 18 Exponential
    Unary<FactorialOf>,                           // 19 Factorial
    Unary<FloorOf>,                               // 20 Floor
    Unary<Frac>,                                  // 21 FractionalPart
    Highest,                                      // 22
    BarsSinceHighest,                             // 23
    Unary<Cosh>,                                  // 24 HyperbolicCosine
    Unary<Sinh>,                                  // 25 HyperbolicSine
    Unary<Tanh>,                                  // 26 HyperbolicTangent
    Binary<HypotOf>,                              // 27 Hypotenuse
    Unary<Same>,                                  // 28 Identity
    IfThenElse,                                   // 29
    Unary<Trunc>,                                 // 30 IntegerPart
    Binary<Eq>,                                   // 31 IsEqual
    Binary<Gt>,                                   // 32 IsGreater
    Binary<Ge>,                                   // 33 IsGreaterOrEqual
    Binary<Lt>,                                   // 34 IsLess
    Binary<Le>,                                   // 35 IsLessOrEqual
    Binary<Ne>,                                   // 36 IsNotEqual
    IsPresent,                                    // 37
    IsMissingValue,                               // 38 IsMissing
    ValueBarsAgo,                                 // 39
    Unary<Log10>,                                 // 40 LogBase10
    Unary<Ln>,                                    // 41 NaturalLog
    Lowest,                                       // 42
    BarsSinceLowest,                              // 43
    Binary<MaxOf>,                                // 44 Maximum
    Median,                                       // 45
    Binary<MinOf>,                                // 46 Minimum
    Binary<ModOf>,                                // 47 Modulo
    BarPart<MonthOf>,                             // 48 BarMonth
    Binary<Mul>,                                  // 49 Multiply
    Unary<Neg>,                                   // 50 Negate
    Unary<Not>,                                   // 51 LogicalNot
    LogicalOr,                                    // 52
    PiConstant,                                   // 53
    Binary<Pow>,                                  // 54 Power
    PreviousRuleOutput,                           // 55
    RandomUnit,                                   // 56
    Unary<Round>,                                 // 57 RoundHalfAway
    Unary<SignOf>,                                // 58 Sign
    Unary<Sin>,                                   // 59 Sine
    Unary<Sqrt>,                                  // 60 SquareRoot
    Binary<Sub>,                                  // 61 Subtract
    Sum,                                          // 62
    Unary<Tan>,                                   // 63 Tangent
    AnyTrue,                                      // 64
    BarPart<YearOf>,                              // 65 BarYear
    ValueBarsAhead,                               // 66
    BarPart<HourOf>,                              // 67 BarHour
    BarPart<MinuteOf>,                            // 68 BarMinute
    BarPart<SecondOf>,                            // 69 BarSecond
    BarDateOnly,                                  // 70
    DateFromParts,                                // 71
    VariableWindow<BarsSinceTrue>,                // 72 BarsSinceTrueVariable
    VariableWindow<Highest>,                      // 73 HighestVariable
    VariableWindow<BarsSinceHighest>,             // 74 BarsSinceHighestVariable
    VariableWindow<ValueBarsAgo, true>,           // 75 ValueBarsAgoVariable
    ValueBarsAheadVariable,                       // 76
    VariableWindow<Lowest>,                       // 77 LowestVariable
    VariableWindow<BarsSinceLowest>,              // 78 BarsSinceLowestVariable
    VariableWindow<Median>,                       // 79 MedianVariable
    PreviousOutputVariable<PreviousRuleOutput>,   // 80 PreviousRuleOutputVariable
    VariableWindow<Sum>,                          // 81 SumVariable
    VariableWindow<AnyTrue>,                      // 82 AnyTrueVariable
    MissingValue,                                 // 83 Missing
    Constant<1>,                                  // 84 ConstantOne
    Constant<-1>,                                 // 85 ConstantMinusOne
    Constant<-3, 10>,                             // 86 ConstantMinusPoint3
    Constant<3, 10>,                              // 87 ConstantPoint3
    Constant<0>,                                  // 88 ConstantZero
    Constant<1, 2>,                               // 89 ConstantPoint5
    Constant<-1, 2>,                              // 90 ConstantMinusPoint5
    Constant<-2, 10>,                             // 91 ConstantMinusPoint2
    Constant<2, 10>,                              // 92 ConstantPoint2
    Unary<DayOf>,                                 // 93 DayOfMonth
    Unary<WeekdayOf>,                             // 94 DayOfWeek
    Unary<YearDayOf>,                             // 95 DayOfYear
    Unary<MonthOf>,                               // 96 Month
    Unary<YearOf>,                                // 97 Year
    PreviousSystemOutput,                         // 98
    PreviousOutputVariable<PreviousSystemOutput>, // 99 PreviousSystemOutputVariable
    BarDate,                                      // 100
    BarTimeUtc,                                   // 101
};

namespace engine {

void EnableWideBlockSums(bool enabled)
{
    wideSumsEnabled.store(enabled, std::memory_order_relaxed);
}

PrimitiveBlockFunction GetPrimitiveBlockFunction(int id)
{
    switch (static_cast<Primitive>(id)) {
    case Primitive::AbsoluteValue: return UnaryBlock<Abs>;
    case Primitive::Add: return BinaryBlock<AddOf, AddPair>;
    case Primitive::ArcCosine: return UnaryBlock<Acos>;
    case Primitive::ArcSine: return UnaryBlock<Asin>;
    case Primitive::ArcTangent: return UnaryBlock<Atan>;
    case Primitive::ArcTangent2: return BinaryBlock<Atan2>;
    case Primitive::Ceiling: return UnaryBlock<Ceil>;
    case Primitive::Cosine: return UnaryBlock<Cos>;
    case Primitive::Divide: return BinaryBlock<DivideOf, DividePair>;
    case Primitive::LogicalXor: return BinaryBlock<XorOf>;
    case Primitive::Exponential: return UnaryBlock<Exp>;
    case Primitive::Factorial: return UnaryBlock<FactorialOf>;
    case Primitive::Floor: return UnaryBlock<FloorOf>;
    case Primitive::FractionalPart: return UnaryBlock<Frac>;
    case Primitive::HyperbolicCosine: return UnaryBlock<Cosh>;
    case Primitive::HyperbolicSine: return UnaryBlock<Sinh>;
    case Primitive::HyperbolicTangent: return UnaryBlock<Tanh>;
    case Primitive::Hypotenuse: return BinaryBlock<HypotOf>;
    case Primitive::Identity: return UnaryBlock<Same>;
    case Primitive::IntegerPart: return UnaryBlock<Trunc>;
    case Primitive::IsEqual: return BinaryBlock<Eq>;
    case Primitive::IsGreater: return BinaryBlock<Gt>;
    case Primitive::IsGreaterOrEqual: return BinaryBlock<Ge>;
    case Primitive::IsLess: return BinaryBlock<Lt>;
    case Primitive::IsLessOrEqual: return BinaryBlock<Le>;
    case Primitive::IsNotEqual: return BinaryBlock<Ne>;
    case Primitive::LogBase10: return UnaryBlock<Log10>;
    case Primitive::NaturalLog: return UnaryBlock<Ln>;
    case Primitive::Maximum: return BinaryBlock<MaxOf>;
    case Primitive::Minimum: return BinaryBlock<MinOf>;
    case Primitive::Modulo: return BinaryBlock<ModOf>;
    case Primitive::Multiply: return BinaryBlock<Mul, MultiplyPair>;
    case Primitive::Negate: return UnaryBlock<Neg>;
    case Primitive::LogicalNot: return UnaryBlock<Not>;
    case Primitive::Power: return BinaryBlock<Pow>;
    case Primitive::RoundHalfAway: return UnaryBlock<Round>;
    case Primitive::Sign: return UnaryBlock<SignOf>;
    case Primitive::Sine: return UnaryBlock<Sin>;
    case Primitive::SquareRoot: return UnaryBlock<Sqrt>;
    case Primitive::Subtract: return BinaryBlock<Sub, SubtractPair>;
    case Primitive::Sum: return SumBlock;
    case Primitive::Tangent: return UnaryBlock<Tan>;
    case Primitive::SumVariable: return SumVariableBlock;
    case Primitive::DayOfMonth: return UnaryBlock<DayOf>;
    case Primitive::DayOfWeek: return UnaryBlock<WeekdayOf>;
    case Primitive::DayOfYear: return UnaryBlock<YearDayOf>;
    case Primitive::Month: return UnaryBlock<MonthOf>;
    case Primitive::Year: return UnaryBlock<YearOf>;
    default: return nullptr;
    }
}

const char* PrimitiveName(int id)
{
    static const char* const kNames[kPrimitiveFunctionCount] = {
        "Missing",
        "AbsoluteValue",
        "Add",
        "LogicalAnd",
        "ArcCosine",
        "ArcSine",
        "ArcTangent",
        "ArcTangent2",
        "BarsBackCounter",
        "BufferPositionCounter",
        "BarsSinceTrue",
        "Ceiling",
        "Cosine",
        "BarDayOfMonth",
        "BarDayOfWeek",
        "BarDayOfYear",
        "Divide",
        "LogicalXor",
        "Exponential",
        "Factorial",
        "Floor",
        "FractionalPart",
        "Highest",
        "BarsSinceHighest",
        "HyperbolicCosine",
        "HyperbolicSine",
        "HyperbolicTangent",
        "Hypotenuse",
        "Identity",
        "IfThenElse",
        "IntegerPart",
        "IsEqual",
        "IsGreater",
        "IsGreaterOrEqual",
        "IsLess",
        "IsLessOrEqual",
        "IsNotEqual",
        "IsPresent",
        "IsMissing",
        "ValueBarsAgo",
        "LogBase10",
        "NaturalLog",
        "Lowest",
        "BarsSinceLowest",
        "Maximum",
        "Median",
        "Minimum",
        "Modulo",
        "BarMonth",
        "Multiply",
        "Negate",
        "LogicalNot",
        "LogicalOr",
        "PiConstant",
        "Power",
        "PreviousRuleOutput",
        "RandomUnit",
        "RoundHalfAway",
        "Sign",
        "Sine",
        "SquareRoot",
        "Subtract",
        "Sum",
        "Tangent",
        "AnyTrue",
        "BarYear",
        "ValueBarsAhead",
        "BarHour",
        "BarMinute",
        "BarSecond",
        "BarDateOnly",
        "DateFromParts",
        "BarsSinceTrueVariable",
        "HighestVariable",
        "BarsSinceHighestVariable",
        "ValueBarsAgoVariable",
        "ValueBarsAheadVariable",
        "LowestVariable",
        "BarsSinceLowestVariable",
        "MedianVariable",
        "PreviousRuleOutputVariable",
        "SumVariable",
        "AnyTrueVariable",
        "Missing",
        "ConstantOne",
        "ConstantMinusOne",
        "ConstantMinusPoint3",
        "ConstantPoint3",
        "ConstantZero",
        "ConstantPoint5",
        "ConstantMinusPoint5",
        "ConstantMinusPoint2",
        "ConstantPoint2",
        "DayOfMonth",
        "DayOfWeek",
        "DayOfYear",
        "Month",
        "Year",
        "PreviousSystemOutput",
        "PreviousSystemOutputVariable",
        "BarDate",
        "BarTimeUtc",
    };
    return id >= 0 && id < kPrimitiveFunctionCount ? kNames[id] : "";
}

PrimitiveExtentRule GetPrimitiveExtentRule(int id)
{
    using R = PrimitiveExtentRule;
    switch (id) {
    case 10:
    case 22:
    case 23:
    case 42:
    case 43:
    case 64:
        return {2, R::kLag, false, 1};
    case 39: // 0 bars ago is the current bar
        return {2, R::kLag, false, 0};
    case 45:
    case 62:
        return {2, R::kLagLessOne, false, 1};
    case 55:
    case 98:
        return {1, R::kLag, true, 1};
    // The variable forms' parameter is the largest window, which must hold the window of 1 bar.
    case 72:
    case 73:
    case 74:
    case 77:
    case 78:
    case 82:
        return {3, R::kLag, false, 1};
    case 75:
        return {3, R::kLag, false, 0};
    case 79:
    case 81:
        return {3, R::kLagLessOne, false, 1};
    case 80:
    case 99:
        return {2, R::kLag, true, 1};
    case 66:
        return {2, R::kLead, false, 0};
    case 76:
        return {3, R::kLead, false, 0};
    default:
        return {};
    }
}

} // namespace engine
