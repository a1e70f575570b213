#include "network/components/BackTanhAxon.h"

void BackTanhAxon::Activate()
{
    if (!m_twin)
        return;
    const float beta = TwinBeta();
    const float* y = m_twin->ActivityAt(0);
    float* g = m_weights.data();
    for (int i = 0; i < m_inputCount; ++i) {
        const float c = beta * (1.0f - y[i] * y[i] + m_derivativeOffset) * m_current[i];
        m_current[i] = c;
        g[i] += c;
    }
}
