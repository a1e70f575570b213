#include "prediction/Genome.h"

#include <algorithm>

void CGenome::Allocate(int count)
{
    Genes.assign(static_cast<std::size_t>(std::max(count, 0)), 0.0f);
}

void CGenome::CopyFrom(const CGenome& other)
{
    if (this == &other)
        return;
    Genes = other.Genes; // reuses the storage when the counts agree
    Fitness = other.Fitness;
    Evaluated = other.Evaluated;
}

void CGenome::Grow(int count)
{
    if (count > GeneCount())
        Genes.resize(static_cast<std::size_t>(count), 0.0f);
}

void CGenome::RemoveGene(int index)
{
    if (index >= 0 && index < GeneCount())
        Genes.erase(Genes.begin() + index);
}

void CGenome::CopyGenes(const CGenome& other, int first, int last)
{
    // Never past either genome's end: a short partner copies what it has.
    first = std::max(first, 0);
    last = std::min({last, GeneCount() - 1, other.GeneCount() - 1});
    for (int i = first; i <= last; ++i)
        Genes[static_cast<std::size_t>(i)] = other.Genes[static_cast<std::size_t>(i)];
}

bool CGenome::Equals(const CGenome& other) const
{
    return Genes == other.Genes;
}
