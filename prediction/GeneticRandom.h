#pragma once

#include <cstdint>

// The genetic algorithm's random source: L'Ecuyer's combined multiplicative congruential generator
// with a 32-entry Bays-Durham shuffle. Each algorithm owns one, so runs with the same seed repeat
// exactly whatever else the process draws.
class CGeneticRandom {
public:
    CGeneticRandom();

    void Seed(std::int32_t seed);
    // Inline: every step of the algorithm draws several times.
    double Uniform() { return Scaled(UniformInteger()); }
    // The same draw as the generator's integer output, 1 .. LargestInteger; Uniform is its Scaled
    // value, which never falls as the integer grows, so a test u <= p can be made once on p.
    // Outputs are made two draws ahead of their use: the sequence depends on the seed alone, and a
    // caller's branch on one draw (often a coin toss, so often mispredicted) then no longer throws
    // away the work on the next ones, nor waits for the generator's chain after a misprediction.
    std::int32_t UniformInteger()
    {
        const std::int32_t drawn = m_ahead;
        m_ahead = m_output;
        advance();
        return drawn;
    }
    // output / 67108862 for every output the generator makes (0 .. LargestInteger) without a
    // division, which would lengthen the chain from one draw to the next: the divisor is 2^26 - 2,
    // so the quotient is the top bits, or one more just below each multiple of 2^26.
    static int TableSlot(std::int32_t output)
    {
        const auto bits = static_cast<std::uint32_t>(output);
        return static_cast<int>((bits + 2 * (bits >> DivisorBits) + 2) >> DivisorBits);
    }
    static double Scaled(std::int32_t output)
    {
        const double u = output * Scale;
        return u > Largest ? Largest : u;
    }
    // The largest integer output whose Scaled value is at most p, 0 when there is none.
    static std::int32_t LargestIntegerAtMost(double p);
    static constexpr std::int32_t LargestInteger = 2147483562; // M1 - 1

    int Coin() { return Uniform() > 0.5 ? 1 : 0; }
    bool Chance(double p) { return Uniform() <= p; }
    double UniformReal(double a, double b) { return a + Uniform() * (b - a); }
    double UniformRounded(double a, double b);
    // std::round of the scaled draw, inline: without a rounding instruction in the base instruction
    // set std::round is a library call. The whole part and the rest x - whole are both exact, so
    // halves go away from zero exactly as std::round takes them.
    int UniformIndex(int a, int b)
    {
        const double x = Uniform() * (b - a) + a;
        const auto whole = static_cast<std::int64_t>(x);
        const double rest = x - static_cast<double>(whole);
        return static_cast<int>(whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0));
    }
    // Polar pairs: every other call returns the value kept from the last pair.
    double Gaussian()
    {
        if (m_haveSpare) {
            m_haveSpare = false;
            return m_spare;
        }
        return gaussianPair();
    }
    double GaussianAround(double mean, double sigma) { return mean + Gaussian() * sigma; }

private:
    static constexpr int TableSize = 32;
    static constexpr std::int32_t M1 = 2147483563, A1 = 40014;
    static constexpr std::int32_t M2 = 2147483399, A2 = 40692;
    static constexpr std::int32_t Divisor = 67108862; // 1 + (M1 - 1) / 32
    static constexpr int DivisorBits = 26;
    static_assert(Divisor == (1 << DivisorBits) - 2);
    static constexpr double Scale = 4.656613057391769e-10;
    static constexpr double Largest = 0.99999988;
    static_assert(LargestInteger == M1 - 1);

    // a * s mod m, exact in 64 bits; the remainder by a constant costs multiplications only.
    static constexpr std::int32_t step(std::int32_t s, std::int32_t a, std::int32_t m)
    {
        return static_cast<std::int32_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint32_t>(s) %
                                         static_cast<std::uint32_t>(m));
    }
    // Each generator's state is kept for the next StateLanes draws, each stepped two places at once
    // (multiplier a^2 mod m): a draw's modular product then has two draws' time to finish instead of
    // lying on the chain from one draw to the next.
    static constexpr int StateLanes = 2;
    static constexpr std::int32_t LaneA1 = 1601120196; // 40014^2 mod M1
    static constexpr std::int32_t LaneA2 = 1655838864; // 40692^2 mod M2

    double gaussianPair();
    // Makes the output after m_output, which becomes the new m_output.
    void advance()
    {
        const std::int32_t state1 = m_state1[0], state2 = m_state2[0];
        m_state1[0] = m_state1[1];
        m_state2[0] = m_state2[1];
        m_state1[1] = step(state1, LaneA1, M1);
        m_state2[1] = step(state2, LaneA2, M2);
        const int j = TableSlot(m_output);
        const std::int32_t entry = m_table[j];
        m_table[j] = state1;
        // Folded by choosing between two differences made side by side, without a branch (the
        // sign is a coin toss) and without a correction after the difference.
        const std::int32_t difference = entry - state2;
        const std::int32_t folded = entry - (state2 - (M1 - 1));
        m_output = difference < 1 ? folded : difference;
    }

    // The two generators' states for the next two outputs to be made.
    std::int32_t m_state1[StateLanes] = {};
    std::int32_t m_state2[StateLanes] = {};
    // The newest output made (it picks the table slot of the next) and the one before it; the next
    // draw answers m_ahead.
    std::int32_t m_output = 0;
    std::int32_t m_ahead = 0;
    std::int32_t m_table[TableSize] = {};
    bool m_haveSpare = false;
    double m_spare = 0.0;
};
