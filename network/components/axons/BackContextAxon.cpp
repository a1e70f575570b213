#include "network/components/axons/BackContextAxon.h"

BackContextAxon::BackContextAxon(network::NetContext& context) : BackLinearAxon(context)
{
    CreateMemory();
}

void BackContextAxon::Activate()
{
    if (!m_twin)
        return;
    const float beta = TwinBeta();
    const float* w = m_twin->WeightAt(0);
    const float* y = m_twin->ActivityAt(0);
    const float* m = m_memory->ActivityAt(0);
    float* g = m_weights.data();
    for (int i = 0; i < m_outputCount; ++i) {
        m_current[i] = beta * (w[i] * m[i] + m_current[i]);
        g[i] += beta * m[i] * y[i];
    }
}

void BackContextAxon::ReallocateActivity()
{
    SetWeightCount(m_outputCount, false);
    BackAxon::ReallocateActivity();
}
