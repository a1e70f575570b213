#include "prediction/GeneticRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// The generator exactly as published (ran2 with a negative seed to initialise), written out
// independently of the engine's class so that a slip in either shows.
class ReferenceRan2 {
public:
    explicit ReferenceRan2(long seed) : m_idum(-seed) {}

    double Next()
    {
        constexpr long IM1 = 2147483563, IM2 = 2147483399, IMM1 = IM1 - 1;
        constexpr long IA1 = 40014, IA2 = 40692, IQ1 = 53668, IQ2 = 52774, IR1 = 12211, IR2 = 3791;
        constexpr int NTAB = 32;
        constexpr long NDIV = 1 + IMM1 / NTAB;
        constexpr double AM = 1.0 / IM1, RNMX = 1.0 - 1.2e-7;
        long k;
        if (m_idum <= 0) {
            m_idum = -m_idum < 1 ? 1 : -m_idum;
            m_idum2 = m_idum;
            for (int j = NTAB + 7; j >= 0; j--) {
                k = m_idum / IQ1;
                m_idum = IA1 * (m_idum - k * IQ1) - k * IR1;
                if (m_idum < 0)
                    m_idum += IM1;
                if (j < NTAB)
                    m_iv[j] = m_idum;
            }
            m_iy = m_iv[0];
        }
        k = m_idum / IQ1;
        m_idum = IA1 * (m_idum - k * IQ1) - k * IR1;
        if (m_idum < 0)
            m_idum += IM1;
        k = m_idum2 / IQ2;
        m_idum2 = IA2 * (m_idum2 - k * IQ2) - k * IR2;
        if (m_idum2 < 0)
            m_idum2 += IM2;
        const int j = static_cast<int>(m_iy / NDIV);
        m_iy = m_iv[j] - m_idum2;
        m_iv[j] = m_idum;
        if (m_iy < 1)
            m_iy += IMM1;
        m_lastInteger = m_iy;
        const double temp = AM * m_iy;
        return temp > RNMX ? RNMX : temp;
    }

    long m_lastInteger = 0;

private:
    long m_idum;
    long m_idum2 = 123456789;
    long m_iy = 0;
    long m_iv[32] = {};
};

TEST(GeneticRandom, MatchesThePublishedGeneratorForFixedSeeds)
{
    for (long seed : {1L, 7L, 12345L, 2147483000L, 2147483600L, 2147483647L}) {
        CGeneticRandom random;
        random.Seed(static_cast<std::int32_t>(seed));
        ReferenceRan2 reference(seed);
        for (int i = 0; i < 2000; ++i) {
            const double expected = reference.Next();
            // The engine scales by the rounded constant; both agree to the last bits.
            ASSERT_NEAR(random.Uniform(), expected, 1e-15) << "seed " << seed << " draw " << i;
            ASSERT_DOUBLE_EQ(std::round(expected * 2147483563.0), static_cast<double>(reference.m_lastInteger));
        }
    }
}

TEST(GeneticRandom, NonPositiveSeedsActAsOne)
{
    CGeneticRandom one, zero, negative;
    one.Seed(1);
    zero.Seed(0);
    negative.Seed(-42);
    for (int i = 0; i < 100; ++i) {
        const double u = one.Uniform();
        ASSERT_EQ(zero.Uniform(), u);
        ASSERT_EQ(negative.Uniform(), u);
    }
}

TEST(GeneticRandom, DrawsStayInTheirRanges)
{
    CGeneticRandom random;
    random.Seed(99);
    double sum = 0.0, squares = 0.0;
    constexpr int n = 20000;
    for (int i = 0; i < n; ++i) {
        const double u = random.Uniform();
        ASSERT_GT(u, 0.0);
        ASSERT_LE(u, 0.99999988);
        const int index = random.UniformIndex(3, 7);
        ASSERT_GE(index, 3);
        ASSERT_LE(index, 7);
        const double rounded = random.UniformRounded(-2.0, 2.0);
        ASSERT_EQ(rounded, std::round(rounded));
        const double g = random.Gaussian();
        sum += g;
        squares += g * g;
    }
    EXPECT_NEAR(sum / n, 0.0, 0.05);
    EXPECT_NEAR(squares / n, 1.0, 0.05);
}

TEST(GeneticRandom, ReseedingRestartsGaussianPairs)
{
    CGeneticRandom a, b;
    a.Seed(5);
    a.Gaussian(); // leaves the pair's second value waiting
    a.Seed(5);
    b.Seed(5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a.Gaussian(), b.Gaussian());
}


// The integer form of a draw decides "u <= p" once on p: the limit is the last integer whose
// scaled value passes, its successor fails, and both forms of a draw advance the generator alike.
TEST(GeneticRandom, IntegerDrawsDecideChancesLikeTheirScaledValues)
{
    for (double p : {0.0, 1e-12, 4.656613057391769e-10, 0.05, 0.358, 0.5, 0.95, 0.99999988, 1.0}) {
        const std::int32_t limit = CGeneticRandom::LargestIntegerAtMost(p);
        if (limit > 0) {
            EXPECT_LE(CGeneticRandom::Scaled(limit), p) << p;
        }
        if (limit < CGeneticRandom::LargestInteger) {
            EXPECT_GT(CGeneticRandom::Scaled(limit + 1), p) << p;
        }
    }
    EXPECT_EQ(CGeneticRandom::LargestIntegerAtMost(0.0), 0);
    EXPECT_EQ(CGeneticRandom::LargestIntegerAtMost(1.0), CGeneticRandom::LargestInteger);
    CGeneticRandom a, b;
    a.Seed(31);
    b.Seed(31);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(CGeneticRandom::Scaled(a.UniformInteger()), b.Uniform()) << i;
}


// Index draws round inline; they must agree with std::round of the same scaled draw, in ranges of
// either sign and either order.
TEST(GeneticRandom, IndexDrawsRoundLikeTheLibrary)
{
    CGeneticRandom a, b;
    a.Seed(43);
    b.Seed(43);
    const int ranges[][2] = {{0, 20}, {0, 1}, {0, 0}, {-7, 3}, {5, -5}, {-3, -1}, {-100000, 100000}};
    for (int i = 0; i < 20000; ++i)
        for (const auto& range : ranges) {
            const double x = b.Uniform() * (static_cast<double>(range[1]) - range[0]) + range[0];
            ASSERT_EQ(a.UniformIndex(range[0], range[1]), static_cast<int>(std::round(x))) << i;
        }
}

TEST(GeneticRandom, TableSlotsDivideEveryOutput)
{
    constexpr std::int32_t divisor = 67108862;
    // Around every multiple of the divisor and of 2^26, where the shortcut changes its answer.
    for (std::int64_t base : {std::int64_t{divisor}, std::int64_t{1} << 26})
        for (std::int64_t k = 0; k <= 32; ++k)
            for (std::int64_t offset = -3; offset <= 3; ++offset) {
                const std::int64_t output = k * base + offset;
                if (output < 0 || output > CGeneticRandom::LargestInteger)
                    continue;
                const auto value = static_cast<std::int32_t>(output);
                ASSERT_EQ(CGeneticRandom::TableSlot(value), value / divisor) << value;
            }
    EXPECT_EQ(CGeneticRandom::TableSlot(CGeneticRandom::LargestInteger), 31);
    CGeneticRandom random;
    random.Seed(77);
    for (int i = 0; i < 100000; ++i) {
        const std::int32_t value = random.UniformInteger();
        ASSERT_EQ(CGeneticRandom::TableSlot(value), value / divisor) << value;
    }
}

} // namespace
