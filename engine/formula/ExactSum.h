#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <cstdint>

namespace engine {

// A sum of doubles held without rounding: every finite value is added into 32-bit chunks of a
// fixed-point number that spans the whole double range, kept in 64-bit cells so that carries can
// wait. Subtracting a value that was added takes it out exactly, so a window can slide by adding
// the newest value and taking out the oldest without any rounding error building up, and Value()
// is the exact sum rounded once to the nearest double. The answer therefore depends only on the
// values in the sum, never on the order or the history of the additions: a window rebuilt from
// saved values gives the same bits as one that slid there.
//
// Most windows hold values of like size (prices, volumes): their bits then fit one 128-bit
// integer counted from a base position fixed by the first value, which costs a shift and an add
// per value. A value outside that span moves the sum to the chunks for good (until Clear). Both
// forms round the same exact number the same way, so the form never shows in the result.
class ExactSum {
public:
    void Clear();
    void Add(double value)
    {
        if (!addToInteger(value, false))
            accumulate(value, false);
    }
    void Subtract(double value)
    {
        if (!addToInteger(value, true))
            accumulate(value, true);
    }
    // The exact sum rounded to nearest (NaN when a NaN or both infinities are in the sum).
    double Value()
    {
        double result;
        return integerValue(result) ? result : value();
    }

private:
    static constexpr int kChunkBits = 32;
    static constexpr int kMantissaBits = 52;
    static constexpr int kExponentMask = 0x7FF;
    static constexpr std::uint64_t kMantissaMask = (std::uint64_t{1} << kMantissaBits) - 1;
    static constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << kMantissaBits;
    // Chunk 0's lowest bit weighs the smallest subnormal, 2^-1074.
    static constexpr int kLowestExponent = -1074;
    static constexpr int kMinNormalExponent = -1022;
    static constexpr int kMaxExponent = 1023;
    static constexpr int kExponentBias = 1023;
    // 2098 bit positions of finite doubles, the carries of up to 2^31 additions, and room for an
    // integer spilled from the top of the range.
    static constexpr int kChunks = 70;
    // Additions a cell can take before its carries must move on.
    static constexpr int kMaxPending = 1 << 30;

    // The common case, kept inline: a finite, normal value that fits the integer.
    [[gnu::always_inline]] bool addToInteger(double value, bool subtract)
    {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        const int position = static_cast<int>(bits >> kMantissaBits & kExponentMask) - 1;
        if (!m_fast || !m_based || position < m_base || position + kMantissaBits + 1 > m_base + kFastTop ||
            position == kExponentMask - 1)
            return false; // also zeros, subnormals, infinities and NaN
        const __int128 shifted = static_cast<__int128>((bits & kMantissaMask) | kHiddenBit) << (position - m_base);
        m_integer += ((bits >> 63) != 0) != subtract ? -shifted : shifted;
        return true;
    }
    [[gnu::always_inline]] bool integerValue(double& result) const
    {
        if (!m_fast || m_nan + m_positiveInfinity + m_negativeInfinity != 0)
            return false;
        // Correctly rounded by the conversion; scaling is exact while the result stays normal.
        const auto narrow = static_cast<std::int64_t>(m_integer);
        int exponent = m_base + kLowestExponent;
        double rounded;
        if (m_integer == narrow) {
            rounded = static_cast<double>(narrow);
            if (rounded == 0.0) {
                result = 0.0;
                return true;
            }
        } else {
            rounded = wideToDouble(m_integer, exponent);
        }
        if (exponent < kMinNormalExponent || exponent > kMaxExponent)
            return false;
        result = rounded * std::bit_cast<double>(static_cast<std::uint64_t>(exponent + kExponentBias) << kMantissaBits);
        return std::fabs(result) >= std::numeric_limits<double>::min() && std::fabs(result) <= std::numeric_limits<double>::max();
    }
    // The integer rounded to 64 significant bits with a sticky bit, which the conversion then
    // rounds correctly to 53; exponent grows by the bits shifted out.
    static double wideToDouble(__int128 integer, int& exponent)
    {
        const bool negative = integer < 0;
        const auto magnitude = static_cast<unsigned __int128>(negative ? -integer : integer);
        const auto high = static_cast<std::uint64_t>(magnitude >> 64);
        const int shift = high ? 64 - __builtin_clzll(high) : 0;
        const auto kept = static_cast<std::uint64_t>(magnitude >> shift);
        const bool sticky = (magnitude & ((static_cast<unsigned __int128>(1) << shift) - 1)) != 0;
        exponent += shift;
        const double rounded = static_cast<double>(kept | (sticky ? 1u : 0u));
        return negative ? -rounded : rounded;
    }
    double value();
    void accumulate(double value, bool subtract);
    void spill();
    void normalise();
    double chunkValue();

    // Values whose lowest bit lies that far below the first value's still fit the integer, and
    // values whose top bit lies up to kFastTop above the base: 2^15 such values cannot overflow it.
    static constexpr int kFastBelow = 24;
    static constexpr int kFastTop = 110;

    bool m_fast = true;
    bool m_based = false;
    int m_base = 0; // bit position of the integer's lowest bit
    __int128 m_integer = 0;

    std::array<std::int64_t, kChunks> m_chunks{};
    int m_low = kChunks; // the chunks that may be non-zero: m_low to m_high
    int m_high = -1;
    int m_pending = 0;
    int m_nan = 0;
    int m_positiveInfinity = 0;
    int m_negativeInfinity = 0;
};

} // namespace engine
