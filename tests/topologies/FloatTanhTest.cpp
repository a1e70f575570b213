// The hidden layers' tanh: close to the true tanh everywhere, odd, bounded by 1, and the same
// value for a number wherever it lies in a layer.

#include "network/components/axons/FloatTanh.h"
#include "StepSearchSetup.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

using steptest::Bits;

float Reference(float z)
{
    return static_cast<float>(std::tanh(static_cast<double>(z)));
}

// Distance in units of the last place between two floats of the same sign.
std::int64_t Ulps(float a, float b)
{
    return std::llabs(static_cast<std::int64_t>(std::bit_cast<std::int32_t>(a)) - std::bit_cast<std::int32_t>(b));
}

} // namespace

TEST(FloatTanh, StaysWithinAFewUnitsOfTheTrueTanhAndIsOdd)
{
    // A spread of every binade up to past the point where tanh rounds to 1.
    const std::uint32_t top = Bits(24.0f);
    std::int64_t worst = 0;
    float worstAt = 0.0f;
    for (std::uint32_t u = 1; u <= top; u += 97) {
        const float z = std::bit_cast<float>(u);
        const float t = network::FloatTanh(z);
        ASSERT_EQ(Bits(network::FloatTanh(-z)), Bits(-t)) << std::hexfloat << z;
        ASSERT_LE(t, 1.0f) << std::hexfloat << z;
        const std::int64_t d = Ulps(t, Reference(z));
        if (d > worst) {
            worst = d;
            worstAt = z;
        }
    }
    EXPECT_LE(worst, 8) << std::hexfloat << worstAt;
}

TEST(FloatTanh, SpecialValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float z;
        float expected;
    };
    const Case cases[] = {
        {0.0f, 0.0f},   {-0.0f, -0.0f},   {inf, 1.0f},        {-inf, -1.0f},          {3e38f, 1.0f},
        {-9.2f, -1.0f}, {1e-45f, 1e-45f}, {-1e-45f, -1e-45f}, {0x1p-100f, 0x1p-100f}, {0x1p-13f, 0x1p-13f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        EXPECT_EQ(Bits(network::FloatTanh(c.z)), Bits(c.expected));
    }
    EXPECT_TRUE(std::isnan(network::FloatTanh(std::numeric_limits<float>::quiet_NaN())));
}

TEST(FloatTanh, LayerOfAnySizeGetsEachValuesOwnTanh)
{
    // Counts that fill whole registers, leave a remainder or are nothing but one; a NaN beside
    // finite values stays a NaN alone; nothing past the layer's end is touched.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {0.3f, -2.5f, nan, 1e-20f, 7.0f, -0.01f, 40.0f, 0.75f, -1.25f, 3.0f};
    const float biases[] = {0.1f, 0.2f, -0.3f, 0.0f, -7.5f, 0.02f, 0.0f, -0.5f, 2.0f, -1.0f};
    const float beta = 0.8f;
    for (int n = 0; n <= 9; ++n) {
        SCOPED_TRACE(n);
        std::vector<float> layer(std::begin(values), std::end(values));
        network::BiasedTanhInPlace(layer.data(), biases, beta, n);
        for (int i = 0; i < 10; ++i) {
            const float expected = i < n ? network::FloatTanh(beta * values[i] + biases[i]) : values[i];
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(layer[static_cast<std::size_t>(i)])) << i;
            else
                EXPECT_EQ(Bits(layer[static_cast<std::size_t>(i)]), Bits(expected)) << i;
        }
    }
}
