#pragma once

#include <array>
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
    void Add(double value) { accumulate(value, false); }
    void Subtract(double value) { accumulate(value, true); }
    // The exact sum rounded to nearest (NaN when a NaN or both infinities are in the sum).
    double Value();

private:
    static constexpr int kChunkBits = 32;
    // 2098 bit positions of finite doubles, the carries of up to 2^31 additions, and room for an
    // integer spilled from the top of the range.
    static constexpr int kChunks = 70;
    // Additions a cell can take before its carries must move on.
    static constexpr int kMaxPending = 1 << 30;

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
