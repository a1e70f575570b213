#include "network/components/BiasAxon.h"

void BiasAxon::Activate()
{
    const float* b = m_weights.data();
    for (int i = 0; i < m_outputCount; ++i)
        m_current[i] = m_current[i] + b[i];
}

void BiasAxon::ReallocateActivity()
{
    SetWeightCount(m_inputCount, false);
    Axon::ReallocateActivity();
}
