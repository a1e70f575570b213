/*
 * Turns a single system clock reading into both the seed and the discard count.
 */
#include "engine/formula/RandomGenerator.h"

#include <chrono>

namespace engine {

void RandomGenerator::Reseed()
{
    using namespace std::chrono;
    const auto now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // A reading of 5250 ms seeds 5, then discards 250 numbers.
    Seed(static_cast<std::uint32_t>(now / 1000));
    for (long long i = 0, n = now % 1000; i < n; ++i)
        Next();
}

} // namespace engine
