#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// One candidate of the genetic algorithm: its genes and its last fitness.
class CGenome {
public:
    std::vector<float> m_genes;
    float m_fitness = 0.0f;
    std::uint8_t m_evaluated = 0;

    int GeneCount() const { return static_cast<int>(m_genes.size()); }

    void Allocate(int count);
    void CopyFrom(const CGenome& other);
    void Grow(int count);
    void RemoveGene(int index);
    // Inline: a crossover copies a few short runs per child.
    void CopyGenes(const CGenome& other, int first, int last)
    {
        // Never past either genome's end: a short partner copies what it has.
        first = std::max(first, 0);
        last = std::min({last, GeneCount() - 1, other.GeneCount() - 1});
        const float* from = other.m_genes.data();
        float* to = m_genes.data();
        for (int g = first; g <= last; ++g)
            to[g] = from[g];
    }
    bool Equals(const CGenome& other) const;
};
