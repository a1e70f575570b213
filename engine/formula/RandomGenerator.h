#pragma once

#include <cstdint>

namespace engine {

// The pseudo-random generator behind the formula primitive that draws a random number: the
// classic linear congruential generator with a 15-bit result (0 to 32767), so that formulas keep
// the range their thresholds were written for. Its state belongs to one evaluation, never to the
// process, so that fields computed on different threads do not disturb each other.
class RandomGenerator {
public:
    static constexpr int kMaxValue = 32767;

    void Seed(std::uint32_t seed) { m_next = seed; }
    // Seeds with the current time in whole seconds and then discards as many numbers as the
    // current millisecond (0 to 999), so that two runs do not repeat the same sequence.
    void Reseed();

    int Next()
    {
        m_next = m_next * 1103515245u + 12345u;
        return static_cast<int>((m_next / 65536u) % 32768u);
    }

    std::uint32_t State() const { return m_next; }

private:
    std::uint32_t m_next = 1;
};

} // namespace engine
