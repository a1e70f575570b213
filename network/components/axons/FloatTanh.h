#pragma once

#include "network/components/ElementLoops.h"

#include <bit>
#include <cstdint>
#include <cstring>

// tanh in single precision for the hidden layers, four values at a time.
//
// A layer's tanh lies on the path from one layer to the next, so what counts is the latency of
// one evaluation: tanh(x) = x P(x^2) / Q(x^2) with P of degree 5 and Q of degree 4, a rational
// fit of relative error below 1.5e-9 on [0, 9.1] (beyond 9.01 tanh rounds to 1), evaluated in
// Estrin's scheme so that the chain of dependent operations is short. Results lie within a few
// units of the last place of the correctly rounded tanh, are odd, never exceed 1 in magnitude and
// are the same bits on every build: plain IEEE operations, no library call (the components are
// compiled without multiply-add contraction).
namespace network {

namespace detail {

using Int4 = std::int32_t __attribute__((vector_size(16)));

inline Float4 Tanh4(Float4 z)
{
    constexpr std::int32_t kSign = static_cast<std::int32_t>(0x80000000u);
    const Int4 bits = std::bit_cast<Int4>(z);
    Float4 x = std::bit_cast<Float4>(bits & ~kSign);
    // NaN compares false and becomes 9.1 here; it is put back at the end.
    x = x < 9.1f ? x : Float4{} + 9.1f;
    const Float4 s = x * x;
    const Float4 s2 = s * s;
    const Float4 s4 = s2 * s2;
    const Float4 p = (0.99999999856196311775f + 0.13676145057370502284f * s) +
                     s2 * (0.0038636029785561656405f + 0.000027912112725999740223f * s) +
                     s4 * (3.0355853063727463897e-8f + -1.2033794054563716836e-11f * s);
    const Float4 q = (1.0f + 0.47009476999549989678f * s) +
                     s2 * (0.027228548745209527511f + 0.00039302999831850204f * s) + s4 * 1.2807056835598657201e-6f;
    Float4 t = x * p / q;
    // From 9.02 on tanh rounds to 1 (the fit itself ends just below it).
    t = t < 1.0f && x < 9.02f ? t : Float4{} + 1.0f;
    const Float4 signed_ = std::bit_cast<Float4>(std::bit_cast<Int4>(t) | (bits & kSign));
    return z == z ? signed_ : z;
}

} // namespace detail

inline float FloatTanh(float z)
{
    return detail::Tanh4(Float4{z, z, z, z})[0];
}

// v[i] = FloatTanh(beta v[i] + b[i]) for i < n: the bias and gain of a tanh layer joined with its
// tanh, four values at a time (the remainder through a padded register, so that every value gets
// the same operations wherever it lies).
inline void BiasedTanhInPlace(float* v, const float* b, float beta, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        Store4(v + i, detail::Tanh4(beta * Load4(v + i) + Load4(b + i)));
    }
    if (i < n) {
        const int rest = n - i;
        Float4 x{};
        Float4 bias{};
        for (int k = 0; k < rest; ++k) {
            x[k] = v[i + k];
            bias[k] = b[i + k];
        }
        x = detail::Tanh4(beta * x + bias);
        for (int k = 0; k < rest; ++k)
            v[i + k] = x[k];
    }
}

} // namespace network
