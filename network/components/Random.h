#pragma once

#include <cstdint>

namespace network {

// The C library's classic linear congruential generator with its 15-bit range (0 to 32767), with
// its state held by one network, so that networks on different threads never share it and a
// seeded run repeats exactly.
class Random {
public:
    static constexpr int kMax = 32767;

    explicit Random(std::uint32_t seed = 1) : m_state(seed) {}

    void Seed(std::uint32_t seed) { m_state = seed; }

    // The next value in 0 .. kMax.
    int Next()
    {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7fffu);
    }

private:
    std::uint32_t m_state;
};

} // namespace network
