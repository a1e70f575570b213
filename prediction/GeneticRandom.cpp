#include "prediction/GeneticRandom.h"

#include <cmath>
#include <ctime>

namespace {
constexpr std::int32_t M1 = 2147483563, A1 = 40014, Q1 = 53668, R1 = 12211;
constexpr std::int32_t M2 = 2147483399, A2 = 40692, Q2 = 52774, R2 = 3791;
constexpr std::int32_t Divisor = 67108862; // 1 + (M1 - 1) / 32
constexpr double Scale = 4.656613057391769e-10;
constexpr double Largest = 0.99999988;

// Schrage's method keeps a * s mod m inside 32 bits.
inline std::int32_t Step(std::int32_t s, std::int32_t a, std::int32_t q, std::int32_t r, std::int32_t m)
{
    const std::int32_t k = s / q;
    s = a * (s - k * q) - k * r;
    return s < 0 ? s + m : s;
}
} // namespace

CGeneticRandom::CGeneticRandom()
{
    Seed(static_cast<std::int32_t>(std::time(nullptr)));
}

void CGeneticRandom::Seed(std::int32_t seed)
{
    if (seed <= 0)
        seed = 1;
    m_state1 = m_state2 = seed;
    for (int j = TableSize + 7; j >= 0; --j) {
        m_state1 = Step(m_state1, A1, Q1, R1, M1);
        if (j < TableSize)
            m_table[j] = m_state1;
    }
    m_output = m_table[0];
    m_haveSpare = false;
}

double CGeneticRandom::Uniform()
{
    m_state1 = Step(m_state1, A1, Q1, R1, M1);
    m_state2 = Step(m_state2, A2, Q2, R2, M2);
    const int j = m_output / Divisor;
    m_output = m_table[j] - m_state2;
    m_table[j] = m_state1;
    if (m_output < 1)
        m_output += M1 - 1;
    const double u = m_output * Scale;
    return u > Largest ? Largest : u;
}

double CGeneticRandom::UniformRounded(double a, double b)
{
    return std::round(UniformReal(a, b));
}

int CGeneticRandom::UniformIndex(int a, int b)
{
    return static_cast<int>(std::round(Uniform() * (b - a) + a));
}

double CGeneticRandom::Gaussian()
{
    if (m_haveSpare) {
        m_haveSpare = false;
        return m_spare;
    }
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
