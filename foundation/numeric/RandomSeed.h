#pragma once

#include <chrono>
#include <climits>
#include <cstdint>

namespace foundation {

// The seed value that asks for a new random seed on every run.
inline constexpr std::int32_t kRandomSeedEveryRun = INT_MAX;

// A generator of 15-bit draws of its own, so that drawing a fresh seed neither reseeds nor
// disturbs the shared C generator that other threads draw from.
class SeedDrawer {
public:
    explicit SeedDrawer(std::uint64_t entropy) : m_state(static_cast<std::uint32_t>(entropy ^ (entropy >> 32))) {}

    int Draw()
    {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFF);
    }

    // The product of two draws, taken in 64 bits; never the value that means "random every run".
    std::int32_t Seed()
    {
        std::int64_t product = static_cast<std::int64_t>(Draw()) * Draw();
        if (product >= kRandomSeedEveryRun)
            product = Draw();
        return static_cast<std::int32_t>(product);
    }

private:
    std::uint32_t m_state;
};

// A fresh seed from the clock's seconds and milliseconds.
inline std::int32_t FreshRandomSeed()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    SeedDrawer drawer(static_cast<std::uint64_t>(ms / 1000 + ms % 1000) ^ static_cast<std::uint64_t>(ms) << 20);
    return drawer.Seed();
}

} // namespace foundation
