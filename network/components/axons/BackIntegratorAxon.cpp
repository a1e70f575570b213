#include "network/components/axons/BackIntegratorAxon.h"

void BackIntegratorAxon::Activate()
{
    if (!m_twin)
        return;
    const float beta = TwinBeta();
    const float* w = m_twin->WeightAt(0);
    const float* y = m_twin->ActivityAt(0);
    const float* m = m_memory->ActivityAt(0);
    float* g = m_weights.data();
    for (int i = 0; i < m_outputCount; ++i) {
        const float out = beta * ((1.0f - w[i]) * m_current[i] + w[i] * m[i]);
        m_current[i] = out;
        const float keep = 1.0f - w[i];
        g[i] += y[i] * (m[i] - out / beta) / (keep * keep);
    }
}
