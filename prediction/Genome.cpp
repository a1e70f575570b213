#include "prediction/Genome.h"

#include <algorithm>

void CGenome::Allocate(int count)
{
    m_genes.assign(static_cast<std::size_t>(std::max(count, 0)), 0.0f);
}

void CGenome::CopyFrom(const CGenome& other)
{
    if (this == &other)
        return;
    m_genes = other.m_genes; // reuses the storage when the counts agree
    m_fitness = other.m_fitness;
    m_evaluated = other.m_evaluated;
}

void CGenome::Grow(int count)
{
    if (count > GeneCount())
        m_genes.resize(static_cast<std::size_t>(count), 0.0f);
}

void CGenome::RemoveGene(int index)
{
    if (index >= 0 && index < GeneCount())
        m_genes.erase(m_genes.begin() + index);
}

void CGenome::CopyGenes(const CGenome& other, int first, int last)
{
    // Never past either genome's end: a short partner copies what it has.
    first = std::max(first, 0);
    last = std::min({last, GeneCount() - 1, other.GeneCount() - 1});
    if (first <= last)
        std::copy(other.m_genes.begin() + first, other.m_genes.begin() + last + 1, m_genes.begin() + first);
}

bool CGenome::Equals(const CGenome& other) const
{
    return m_genes == other.m_genes;
}
