/*
 * Adds half the squared difference per channel to the exemplar cost; ComputeError then overwrites
 * m_current with the error, so the cost comes first.
 */
#include "network/components/criteria/L2Criterion.h"

void L2Criterion::ComputeCost()
{
    const float* d = m_desired.data();
    for (int i = 0; i < m_outputCount; ++i) {
        const float diff = d[i] - m_current[i];
        m_exemplarCost += 0.5f * diff * diff;
    }
    Criterion::ComputeCost();
}

void L2Criterion::ComputeError()
{
    const float* d = m_desired.data();
    for (int i = 0; i < m_outputCount; ++i)
        m_current[i] = d[i] - m_current[i];
}
