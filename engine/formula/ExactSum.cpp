/*
 * Keeps the exact sum in one of two forms: a 128-bit integer while values stay near the first
 * one's size, or an array of base-2^32 chunks afterwards. The header's inline paths handle the
 * usual values, and accumulate takes those they decline: the first value, zeros, subnormals,
 * infinities, NaN and values outside the integer's span. The change from integer to chunks is
 * one-way until Clear, and spill carries the integer over first. Reading the chunks normalises
 * them, takes the sign from the top chunk and rounds the magnitude once.
 */
#include "engine/formula/ExactSum.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace engine {

namespace {

constexpr int kMantissaBits = 52;
constexpr int kLowestExponent = -1074;
constexpr int kMinNormalExponent = -1022;
constexpr int kMaxExponent = 1023;
constexpr int kExponentBias = 1023;
constexpr std::int64_t kChunkBase = std::int64_t{1} << 32;
constexpr std::int64_t kDigitMask = kChunkBase - 1;

// value * 2^exponent; exact for the normal range, where a power of two is built directly.
double Scale(double value, int exponent)
{
    if (exponent >= kMinNormalExponent && exponent <= kMaxExponent)
        return value * std::bit_cast<double>(static_cast<std::uint64_t>(exponent + kExponentBias) << kMantissaBits);
    // A subnormal result is a whole multiple of 2^-1074 with at most 52 bits, so ldexp does not
    // round it a second time; a result too large becomes infinity.
    return std::ldexp(value, exponent);
}

int BitLength(unsigned __int128 v)
{
    const auto high = static_cast<std::uint64_t>(v >> 64);
    // The count of leading zeros is undefined for 0, so both halves are tested first. With high =
    // 1 the length is 128 - 63 = 65.
    if (high)
        return 128 - __builtin_clzll(high);
    const auto low = static_cast<std::uint64_t>(v);
    return low ? 64 - __builtin_clzll(low) : 0;
}

// Moves the carries of digits[low..high-1] up so that each of them lies in [0, 2^32); the top
// digit keeps the sign.
void Propagate(std::int64_t* digits, int low, int high)
{
    // A digit of -1 gives carry -1 and becomes 2^32 - 1, and the digit above loses 1: the total
    // stays the same.
    for (int i = low; i < high; ++i) {
        const std::int64_t carry = digits[i] >> 32; // arithmetic: rounds towards minus infinity
        digits[i] &= kDigitMask;
        digits[i + 1] += carry;
    }
}

// The non-negative number digits[low..top] (each below 2^32 but the top) rounded to nearest.
double Round(const std::int64_t* digits, int low, int top)
{
    while (top > low && digits[top] == 0)
        --top;
    if (digits[top] == 0)
        return 0.0;
    // The top three digits go to bits 64, 32 and 0. As the top one is not zero, at least 65 bits
    // are in use, more than the 53 a double keeps plus the rounding bit.
    unsigned __int128 leading = static_cast<unsigned __int128>(static_cast<std::uint64_t>(digits[top])) << 64;
    if (top - 1 >= low)
        leading |= static_cast<unsigned __int128>(static_cast<std::uint64_t>(digits[top - 1])) << 32;
    if (top - 2 >= low)
        leading |= static_cast<std::uint64_t>(digits[top - 2]);
    bool sticky = false;
    for (int i = low; i <= top - 3 && !sticky; ++i)
        sticky = digits[i] != 0;
    // The weight of leading's bit 0, which is where digit top - 2 starts; with top = 2 that is
    // 2^-1074.
    int exponent = 32 * (top - 2) + kLowestExponent;
    const int bits = BitLength(leading);
    if (bits > 64) {
        const int shift = bits - 64;
        sticky = sticky || (leading & ((static_cast<unsigned __int128>(1) << shift) - 1)) != 0;
        leading >>= shift;
        exponent += shift;
    }
    // The sticky bit sits far below the rounding position, so the conversion rounds correctly.
    const std::uint64_t significand = static_cast<std::uint64_t>(leading) | (sticky ? 1u : 0u);
    return Scale(static_cast<double>(significand), exponent);
}

} // namespace

void ExactSum::Clear()
{
    m_fast = true;
    m_based = false;
    m_integer = 0;
    // Cells outside m_low to m_high are zero already, so this must run before the range is reset
    // below.
    if (m_high >= 0)
        std::fill(m_chunks.begin() + m_low, m_chunks.begin() + m_high + 1, 0);
    m_low = kChunks;
    m_high = -1;
    m_pending = 0;
    m_nan = m_positiveInfinity = m_negativeInfinity = 0;
}

void ExactSum::accumulate(double value, bool subtract)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    int exponent = static_cast<int>(bits >> kMantissaBits) & kExponentMask;
    std::uint64_t mantissa = bits & kMantissaMask;
    const bool negative = (bits >> 63) != 0;
    const int count = subtract ? -1 : 1;
    if (exponent == kExponentMask) {
        if (mantissa)
            m_nan += count;
        else if (negative)
            m_negativeInfinity += count;
        else
            m_positiveInfinity += count;
        // Infinities and NaN are only counted and leave the finite sum untouched, so once they are
        // subtracted again the exact sum of the other values is back.
        return;
    }
    if (exponent == 0) {
        if (!mantissa)
            return; // a zero
        // Subnormals have the same lowest bit weight as exponent 1 but no hidden bit, so both land
        // at position 0.
        exponent = 1;
    } else {
        mantissa |= kHiddenBit;
    }
    // The mantissa's lowest bit is bit exponent - 1 of the fixed-point number.
    const int position = exponent - 1;
    if (m_fast) {
        if (!m_based) {
            m_based = true;
            // The first value 1.0 has position 1022 and sets the base to 998. The integer then
            // takes magnitudes from 2^-24 to just below 2^34.
            m_base = std::max(0, position - kFastBelow);
        }
        if (position >= m_base && position + kMantissaBits + 1 <= m_base + kFastTop) {
            const __int128 shifted = static_cast<__int128>(mantissa) << (position - m_base);
            // Subtracting a negative value adds its magnitude, hence the comparison of the two
            // flags.
            m_integer += negative != subtract ? -shifted : shifted;
            return;
        }
        spill();
    }
    const int chunk = position / kChunkBits;
    // 53 bits shifted by up to 31 take at most 84, so they reach three chunks. For 1.0 the
    // position 1022 gives chunk 31 and shift 30, and its single bit lands in chunk 33 as 2^18.
    const unsigned __int128 shifted = static_cast<unsigned __int128>(mantissa) << (position % kChunkBits);
    const auto d0 = static_cast<std::int64_t>(static_cast<std::uint32_t>(shifted));
    const auto d1 = static_cast<std::int64_t>(static_cast<std::uint32_t>(shifted >> 32));
    const auto d2 = static_cast<std::int64_t>(static_cast<std::uint64_t>(shifted >> 64));
    if (negative != subtract) {
        m_chunks[chunk] -= d0;
        m_chunks[chunk + 1] -= d1;
        m_chunks[chunk + 2] -= d2;
    } else {
        m_chunks[chunk] += d0;
        m_chunks[chunk + 1] += d1;
        m_chunks[chunk + 2] += d2;
    }
    m_low = std::min(m_low, chunk);
    m_high = std::max(m_high, chunk + 2);
    // Each addition changes a cell by less than 2^32, so 2^30 of them stay below 2^62 and a 64-bit
    // cell cannot overflow before the carries move.
    if (++m_pending >= kMaxPending)
        normalise();
}

// Moves the integer into the chunks.
void ExactSum::spill()
{
    m_fast = false;
    const bool negative = m_integer < 0;
    auto magnitude = static_cast<unsigned __int128>(negative ? -m_integer : m_integer);
    // Added 32 bits at a time at the integer's base position, the way accumulate adds a mantissa.
    for (int offset = 0; magnitude != 0; offset += kChunkBits, magnitude >>= kChunkBits) {
        const auto digit = static_cast<std::int64_t>(static_cast<std::uint32_t>(magnitude));
        if (digit == 0)
            continue;
        const int position = m_base + offset;
        const int chunk = position / kChunkBits;
        // A 32-bit digit shifted by at most 31 needs 63 bits, so two chunks are enough here.
        const std::uint64_t shifted = static_cast<std::uint64_t>(digit) << (position % kChunkBits);
        const auto d0 = static_cast<std::int64_t>(static_cast<std::uint32_t>(shifted));
        const auto d1 = static_cast<std::int64_t>(shifted >> 32);
        m_chunks[chunk] += negative ? -d0 : d0;
        m_chunks[chunk + 1] += negative ? -d1 : d1;
        m_low = std::min(m_low, chunk);
        m_high = std::max(m_high, chunk + 1);
    }
    m_integer = 0;
    normalise();
}

void ExactSum::normalise()
{
    m_pending = 0;
    if (m_high < 0)
        return;
    Propagate(m_chunks.data(), m_low, m_high);
    // The top chunk collects the carries from below and may outgrow one digit itself; it passes
    // them up while there is a chunk above.
    while (m_high + 1 < kChunks && (m_chunks[m_high] >= kChunkBase || m_chunks[m_high] < -kChunkBase)) {
        Propagate(m_chunks.data(), m_high, m_high + 1);
        ++m_high;
    }
    while (m_high > m_low && m_chunks[m_high] == 0)
        --m_high;
    while (m_low < m_high && m_chunks[m_low] == 0)
        ++m_low;
    // A sum that cancelled to zero goes back to the empty range, which chunkValue reads as 0.
    if (m_low == m_high && m_chunks[m_low] == 0) {
        m_low = kChunks;
        m_high = -1;
    }
}

double ExactSum::value()
{
    if (m_nan > 0 || (m_positiveInfinity > 0 && m_negativeInfinity > 0))
        return std::numeric_limits<double>::quiet_NaN();
    if (m_positiveInfinity > 0)
        return std::numeric_limits<double>::infinity();
    if (m_negativeInfinity > 0)
        return -std::numeric_limits<double>::infinity();
    // The integer's result would be rounded once more near the ends of the range: the chunks
    // round the exact number their way.
    if (m_fast)
        spill();
    return chunkValue();
}

double ExactSum::chunkValue()
{
    normalise();
    if (m_high < 0)
        return 0.0;
    // After normalise the lower digits lie in [0, 2^32) and together weigh less than one unit of
    // the top chunk, so the top chunk alone gives the sign.
    if (m_chunks[m_high] >= 0)
        return Round(m_chunks.data(), m_low, m_high);
    // Negative: round the magnitude, made canonical the same way.
    std::array<std::int64_t, kChunks + 1> magnitude{};
    for (int i = m_low; i <= m_high; ++i)
        magnitude[i] = -m_chunks[i];
    // Chunks {5, -1} stand for 5 - 2^32. Negated they are {-5, 1}, and the carry turns them into
    // {2^32 - 5, 0}. The work is done on a copy, so the stored sum stays as it is.
    Propagate(magnitude.data(), m_low, m_high);
    return -Round(magnitude.data(), m_low, m_high);
}

} // namespace engine
