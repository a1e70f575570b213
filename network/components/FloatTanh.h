#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

// tanh of a single-precision value, rounded to single precision: exactly
// static_cast<float>(std::tanh(static_cast<double>(z))), at a fraction of its cost.
//
// A short double-precision evaluation (relative error below 1e-14) decides the result whenever
// it lies clearly away from a point halfway between two floats; then the true tanh and the
// library's (within a few units of the last double place) round to the same float. Only when it
// falls that close to a halfway point, a few times in a million, does the library decide.
namespace network {

namespace detail {

// e^x - 1 for x in [-40, 0], relative error below 1e-15: x = k ln 2 + r with |r| <= ln 2 / 2,
// e^r - 1 = r + r^2 q(r) by its Taylor series to r^13 (q evaluated in Estrin's scheme, for a short
// chain of dependent operations), then e^x - 1 = 2^k (e^r - 1) + (2^k - 1).
inline double ExpM1NonPositive(double x)
{
    constexpr double kInvLn2 = 1.44269504088896338700e+00;
    constexpr double kLn2Hi = 6.93147180369123816490e-01; // trailing zeros: k kLn2Hi is exact
    constexpr double kLn2Lo = 1.90821492927058770002e-10;
    const int k = static_cast<int>(x * kInvLn2 - 0.5);
    const double kd = static_cast<double>(k);
    const double r = (x - kd * kLn2Hi) - kd * kLn2Lo;
    const double r2 = r * r;
    const double r4 = r2 * r2;
    // q(r) = sum of r^i / (i + 2)! for i = 0 .. 11.
    const double q01 = 1.0 / 2.0 + r * (1.0 / 6.0);
    const double q23 = 1.0 / 24.0 + r * (1.0 / 120.0);
    const double q45 = 1.0 / 720.0 + r * (1.0 / 5040.0);
    const double q67 = 1.0 / 40320.0 + r * (1.0 / 362880.0);
    const double q89 = 1.0 / 3628800.0 + r * (1.0 / 39916800.0);
    const double q1011 = 1.0 / 479001600.0 + r * (1.0 / 6227020800.0);
    const double q03 = q01 + r2 * q23;
    const double q47 = q45 + r2 * q67;
    const double q811 = q89 + r2 * q1011;
    const double p = r + r2 * (q03 + r4 * (q47 + r4 * q811));
    if (k == 0)
        return p;
    const double scale = std::bit_cast<double>(static_cast<std::uint64_t>(1023 + k) << 52);
    return scale * p + (scale - 1.0);
}

// The float result from t, tanh(|z|) evaluated in double as above, or the library's where t lies
// too close to a point halfway between two floats.
inline float RoundTanh(float z, double t)
{
    // Rounding to float drops the low 29 of the 52 fraction bits; it rounds the same way for
    // every value within the error bounds (2^-41 relative, far above the 1e-14 of t and the few
    // double units of the library) unless those bits lie that close to the halfway point.
    constexpr std::uint64_t kDropped = (std::uint64_t{1} << 29) - 1;
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 28;
    constexpr std::uint64_t kMargin = 2048;
    const std::uint64_t low = std::bit_cast<std::uint64_t>(t) & kDropped;
    if (low - (kHalf - kMargin) < 2 * kMargin)
        return static_cast<float>(std::tanh(static_cast<double>(z)));
    const float f = static_cast<float>(t);
    return z < 0.0f ? -f : f;
}

// Whether |z| lies where the short evaluation applies.
inline bool TanhEvaluable(float a)
{
    return a > 0x1p-100f && a < 20.0f;
}

// Two doubles in one register; arithmetic on them is lane by lane, in double precision.
using Double2 = double __attribute__((vector_size(16)));
using Bits2 = std::int64_t __attribute__((vector_size(16)));

// tanh(a) for two magnitudes at once, each lane computed with the operations of the scalar
// evaluation (only the choice of k differs: rounded to nearest here, which bounds r the same).
// Lanes outside (2^-100, 20) hold meaningless values.
inline Double2 TanhOfMagnitudes(Double2 a)
{
    constexpr double kInvLn2 = 1.44269504088896338700e+00;
    constexpr double kLn2Hi = 6.93147180369123816490e-01;
    constexpr double kLn2Lo = 1.90821492927058770002e-10;
    // Adding 1.5 x 2^52 rounds to an integer and leaves it in the low bits of the sum.
    constexpr double kShift = 0x1.8p52;
    const Double2 x = a * -2.0;
    const Double2 shifted = x * kInvLn2 + kShift;
    const Double2 kd = shifted - kShift;
    const Double2 r = (x - kd * kLn2Hi) - kd * kLn2Lo;
    const Double2 r2 = r * r;
    const Double2 r4 = r2 * r2;
    const Double2 q01 = 1.0 / 2.0 + r * (1.0 / 6.0);
    const Double2 q23 = 1.0 / 24.0 + r * (1.0 / 120.0);
    const Double2 q45 = 1.0 / 720.0 + r * (1.0 / 5040.0);
    const Double2 q67 = 1.0 / 40320.0 + r * (1.0 / 362880.0);
    const Double2 q89 = 1.0 / 3628800.0 + r * (1.0 / 39916800.0);
    const Double2 q1011 = 1.0 / 479001600.0 + r * (1.0 / 6227020800.0);
    const Double2 q03 = q01 + r2 * q23;
    const Double2 q47 = q45 + r2 * q67;
    const Double2 q811 = q89 + r2 * q1011;
    const Double2 p = r + r2 * (q03 + r4 * (q47 + r4 * q811));
    // 2^k from k's bits; with k = 0 the scale is 1 and e is p exactly, as in the scalar form.
    const Bits2 k = std::bit_cast<Bits2>(shifted) - std::bit_cast<std::int64_t>(kShift);
    const Double2 scale = std::bit_cast<Double2>((k + 1023) << 52);
    const Double2 e = scale * p + (scale - 1.0);
    return -e / (2.0 + e);
}

} // namespace detail

inline float FloatTanh(float z)
{
    const float a = std::fabs(z);
    if (!detail::TanhEvaluable(a)) {
        // 0 keeps its sign; beyond 20 the double tanh is already +-1; tiny values (whose tanh
        // is not a normal float) and NaN go to the library.
        if (a == 0.0f)
            return z;
        if (a >= 20.0f)
            return std::copysign(1.0f, z);
        return static_cast<float>(std::tanh(static_cast<double>(z)));
    }
    const double e = detail::ExpM1NonPositive(-2.0 * static_cast<double>(a));
    return detail::RoundTanh(z, -e / (2.0 + e));
}

// v[i] = FloatTanh(v[i]) for i < n, two at a time: a layer's values are independent, and one
// evaluation in both halves of a register takes the time of one.
inline void FloatTanhInPlace(float* v, int n)
{
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const float z0 = v[i];
        const float z1 = v[i + 1];
        const float a0 = std::fabs(z0);
        const float a1 = std::fabs(z1);
        const detail::Double2 t = detail::TanhOfMagnitudes(detail::Double2{a0, a1});
        v[i] = detail::TanhEvaluable(a0) ? detail::RoundTanh(z0, t[0]) : FloatTanh(z0);
        v[i + 1] = detail::TanhEvaluable(a1) ? detail::RoundTanh(z1, t[1]) : FloatTanh(z1);
    }
    for (; i < n; ++i)
        v[i] = FloatTanh(v[i]);
}

} // namespace network
