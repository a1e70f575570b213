#pragma once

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
    void CopyGenes(const CGenome& other, int first, int last);
    bool Equals(const CGenome& other) const;
};
