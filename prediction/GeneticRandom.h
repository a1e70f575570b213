#pragma once

#include <cstdint>

// The genetic algorithm's random source: L'Ecuyer's combined multiplicative congruential generator
// with a 32-entry Bays-Durham shuffle. Each algorithm owns one, so runs with the same seed repeat
// exactly whatever else the process draws.
class CGeneticRandom {
public:
    CGeneticRandom();

    void Seed(std::int32_t seed);
    double Uniform();

    int Coin() { return Uniform() > 0.5 ? 1 : 0; }
    bool Chance(double p) { return Uniform() <= p; }
    double UniformReal(double a, double b) { return a + Uniform() * (b - a); }
    double UniformRounded(double a, double b);
    int UniformIndex(int a, int b);
    double Gaussian();
    double GaussianAround(double mean, double sigma) { return mean + Gaussian() * sigma; }

private:
    static constexpr int TableSize = 32;
    std::int32_t m_state1 = 0;
    std::int32_t m_state2 = 123456789;
    std::int32_t m_output = 0;
    std::int32_t m_table[TableSize] = {};
    bool m_haveSpare = false;
    double m_spare = 0.0;
};
