/*
 * Whole-genome operations; those that change genes leave m_evaluated alone, except CopyFrom, which
 * takes the other's flag and fitness.
 */
#include "prediction/Genome.h"

#include <algorithm>

void CGenome::Allocate(int count)
{
    // Existing genes are zeroed too, unlike in Grow.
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

bool CGenome::Equals(const CGenome& other) const
{
    // Compares values, ignoring fitness: 0 equals -0, and NaN equals nothing.
    return m_genes == other.m_genes;
}
