/*
 * Adds each arriving error frame onto the gradient sums, leaving the frame itself unchanged.
 */
#include "network/components/BackBiasAxon.h"

void BackBiasAxon::Activate()
{
    float* g = m_weights.data();
    for (int i = 0; i < m_inputCount; ++i)
        g[i] += m_current[i];
}

void BackBiasAxon::ReallocateActivity()
{
    SetWeightCount(m_inputCount, false);
    BackAxon::ReallocateActivity();
}
