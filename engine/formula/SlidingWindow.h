#pragma once

#include "engine/formula/ExactSum.h"
#include "engine/formula/ValueRing.h"
#include "foundation/numeric/MissingValue.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace engine {

// What a window step keeps of the last n values of its input column so that each bar costs
// O(1) (amortised for the extremes) instead of a scan of n values: its own copy of the values,
// the count of missing values and, by kind, the exact sum, a monotonic queue of the extreme
// candidates or the newest true and missing values. Update slides the window by the one value
// that arrived when the ring advanced by exactly one bar since the last call, and otherwise
// rebuilds it from the ring (after a clear, a restore, a changed window length). The results are
// those of a newest-to-oldest scan of the same values: extremes and bar counts exactly, the sum
// as the exact sum rounded once (see ExactSum), so nothing depends on how the window got there.
class SlidingWindow {
public:
    enum Kind { kSum, kHighest, kLowest, kTruth };

    explicit SlidingWindow(Kind kind) : m_kind(kind) {}

    // Room for windows of up to capacity values, so that evaluation does not allocate.
    void Reserve(int capacity);
    // Brings the window to the n values of column from firstLag back; false when the window does
    // not fit in the ring (the caller scans instead).
    bool Update(const ValueRing& ring, int column, int firstLag, int n)
    {
        if (m_valid && m_epoch == ring.Epoch() && m_column == column && m_firstLag == firstLag && m_length == n) {
            if (m_pushes + 1 == ring.Pushes()) {
                slide(ring.At(column, firstLag));
                ++m_pushes;
                return true;
            }
            if (m_pushes == ring.Pushes())
                return true;
        }
        return rebuild(ring, column, firstLag, n);
    }

    int Length() const { return m_length; }
    // The window length last worked out from the step's length input: the input is mostly the
    // same every bar, and comparing it costs less than rounding it again.
    bool KnownCount(double input, int& count) const
    {
        if (input != m_countInput)
            return false;
        count = m_count;
        return true;
    }
    void RememberCount(double input, int count)
    {
        m_countInput = input;
        m_count = count;
    }
    bool HasMissing() const { return m_missing > 0; }
    // A NaN in the window: comparisons with it depend on where it lies, so the extremes scan.
    bool HasNaN() const { return m_nan > 0; }
    double Sum() { return m_sum.Value(); }
    // The extreme value and its offset from the newest (ties go to the newest); the window must
    // be non-empty and free of missing values and NaN.
    double Extreme() const { return m_queue[m_queueHead].value; }
    int ExtremeOffset() const { return static_cast<int>(m_newest - m_queue[m_queueHead].sequence); }
    // Offsets of the newest true (non-zero, present) and missing values; -1 when there is none.
    int NewestTrueOffset() const { return offsetOf(m_newestTrue); }
    int NewestMissingOffset() const { return offsetOf(m_newestMissing); }

private:
    struct Candidate {
        std::int64_t sequence;
        double value;
    };
    static constexpr std::int64_t kNone = -1;

    bool rebuild(const ValueRing& ring, int column, int firstLag, int n);
    // One bar on: the oldest value leaves, the newest arrives.
    void slide(double arriving)
    {
        const double leaving = m_values[m_oldest];
        m_values[m_oldest] = arriving;
        if (++m_oldest == m_length)
            m_oldest = 0;
        if (m_kind == kSum && !foundation::IsMissing(leaving) && !foundation::IsMissing(arriving)) {
            m_sum.Subtract(leaving);
            m_sum.Add(arriving);
            ++m_newest;
            return;
        }
        remove(leaving);
        add(arriving);
    }
    void clear();
    void add(double value);
    void remove(double value);
    int offsetOf(std::int64_t sequence) const
    {
        return sequence != kNone && sequence > m_newest - m_length ? static_cast<int>(m_newest - sequence) : -1;
    }

    Kind m_kind;
    double m_countInput = std::numeric_limits<double>::quiet_NaN(); // equal to no input
    int m_count = 0;
    // Where the window stood at the last update: the ring's clear count and push count.
    std::uint64_t m_epoch = 0;
    std::uint64_t m_pushes = 0;
    int m_column = -1;
    int m_firstLag = -1;
    int m_length = 0;
    bool m_valid = false;

    std::vector<double> m_values; // the window, oldest at m_oldest
    int m_oldest = 0;
    std::int64_t m_newest = -1; // sequence number of the newest value
    int m_missing = 0;
    int m_nan = 0;
    ExactSum m_sum;
    std::vector<Candidate> m_queue; // ring of extreme candidates, best at m_queueHead
    int m_queueHead = 0;
    int m_queueSize = 0;
    std::int64_t m_newestTrue = kNone;
    std::int64_t m_newestMissing = kNone;
};

} // namespace engine
