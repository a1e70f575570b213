/*
 * Seed rebuilds the whole state from one number, so equal seeds repeat the same draws; the
 * constructor seeds from the clock. The integer search uses Scaled alone and leaves the state
 * untouched. Gaussian pairs consume Uniform draws, two per attempt.
 */
#include "prediction/GeneticRandom.h"

#include <cmath>
#include <ctime>

CGeneticRandom::CGeneticRandom()
{
    Seed(static_cast<std::int32_t>(std::time(nullptr)));
}

void CGeneticRandom::Seed(std::int32_t seed)
{
    // advance and the lane multipliers are written for two lanes.
    static_assert(StateLanes == 2 && step(step(1, A1, M1), A1, M1) == LaneA1 &&
                  step(step(1, A2, M2), A2, M2) == LaneA2);
    // A state of 0 would stay 0 under multiplication.
    if (seed <= 0)
        seed = 1;
    std::int32_t state1 = seed, state2 = seed;
    // 40 steps: the first 8 are discarded, the rest fill slots 31 down to 0.
    for (int j = TableSize + 7; j >= 0; --j) {
        state1 = step(state1, A1, M1);
        if (j < TableSize)
            m_table[j] = state1;
    }
    for (int k = 0; k < StateLanes; ++k) {
        state1 = step(state1, A1, M1);
        state2 = step(state2, A2, M2);
        m_state1[k] = state1;
        m_state2[k] = state2;
    }
    m_output = m_table[0];
    // Two advances fill both m_ahead and m_output, which UniformInteger expects.
    advance();
    m_ahead = m_output;
    advance();
    m_haveSpare = false;
}

std::int32_t CGeneticRandom::LargestIntegerAtMost(double p)
{
    // Negated so that NaN also answers 0.
    if (!(Scaled(1) <= p))
        return 0;
    std::int32_t low = 1, high = LargestInteger; // Scaled(low) <= p holds throughout
    while (low < high) {
        // Rounds up: with low 1 and high 2, middle is 2, so the loop ends.
        const std::int32_t middle = low + (high - low + 1) / 2;
        if (Scaled(middle) <= p)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

double CGeneticRandom::UniformRounded(double a, double b)
{
    return std::round(UniformReal(a, b));
}

double CGeneticRandom::gaussianPair()
{
    double x, y, r;
    do {
        x = 2.0 * Uniform() - 1.0;
        y = 2.0 * Uniform() - 1.0;
        r = x * x + y * y;
    } while (r >= 1.0 || r == 0.0);
    const double factor = std::sqrt(-2.0 * std::log(r) / r);
    m_spare = x * factor;
    m_haveSpare = true;
    return y * factor;
}
