// The hidden layers' tanh must give exactly the bits of the double-precision library tanh
// rounded to float, or trained weights would depend on the build.

#include "network/components/FloatTanh.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

std::uint32_t Bits(float x)
{
    return std::bit_cast<std::uint32_t>(x);
}

float Reference(float z)
{
    return static_cast<float>(std::tanh(static_cast<double>(z)));
}

} // namespace

TEST(FloatTanh, MatchesTheRoundedDoubleTanhBitForBit)
{
    // A spread of every binade up to past the point where tanh rounds to 1, both signs.
    const std::uint32_t top = Bits(24.0f);
    int mismatches = 0;
    for (std::uint32_t u = 1; u <= top; u += 997) {
        const float z = std::bit_cast<float>(u);
        for (float s : {z, -z})
            if (Bits(network::FloatTanh(s)) != Bits(Reference(s)) && ++mismatches < 5)
                ADD_FAILURE() << std::hexfloat << s;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(FloatTanh, SpecialValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (float z : {0.0f, -0.0f, inf, -inf, 1e-45f, -1e-45f, 0x1p-100f, 9.0f, 19.99f, 20.0f, -20.0f, 3e38f}) {
        SCOPED_TRACE(z);
        EXPECT_EQ(Bits(network::FloatTanh(z)), Bits(Reference(z)));
    }
    EXPECT_TRUE(std::isnan(network::FloatTanh(std::numeric_limits<float>::quiet_NaN())));
}

TEST(FloatTanh, InPlaceTwoAtATimeMatchesBitForBit)
{
    // The sweep in pairs (each value beside its negation and beside its neighbour in the sweep),
    // special values in either lane, and an odd count for the remainder.
    std::vector<float> values;
    for (std::uint32_t u = 1; u <= Bits(24.0f); u += 1009) {
        const float z = std::bit_cast<float>(u);
        values.push_back(z);
        values.push_back(-z);
    }
    const float inf = std::numeric_limits<float>::infinity();
    for (float z : {0.0f, -0.0f, inf, -inf, 1e-45f, 0x1p-100f, 20.0f, -19.99f, 3e38f, 0.5f, 1e-30f})
        values.insert(values.end(), {z, 0.25f, -0.75f, z});
    values.push_back(0.3f);
    std::vector<float> result = values;
    network::FloatTanhInPlace(result.data(), static_cast<int>(result.size()));
    int mismatches = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (Bits(result[i]) != Bits(Reference(values[i])) && ++mismatches < 5)
            ADD_FAILURE() << std::hexfloat << values[i];
    EXPECT_EQ(mismatches, 0);
    float nan[2] = {std::numeric_limits<float>::quiet_NaN(), 0.5f};
    network::FloatTanhInPlace(nan, 2);
    EXPECT_TRUE(std::isnan(nan[0]));
    EXPECT_EQ(Bits(nan[1]), Bits(Reference(0.5f)));
}
