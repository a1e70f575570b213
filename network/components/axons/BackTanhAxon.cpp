#include "network/components/axons/BackTanhAxon.h"

void BackTanhAxon::Activate()
{
    if (!m_twin)
        return;
    // Locals and restrict (the twin's ring is not this dual's): no overlap checks in the loop.
    const float beta = TwinBeta();
    const float offset = m_derivativeOffset;
    const float* __restrict y = m_twin->ActivityAt(0);
    float* __restrict c = m_current;
    const int n = m_inputCount;
    for (int i = 0; i < n; ++i)
        c[i] = beta * (1.0f - y[i] * y[i] + offset) * c[i];
    AddGradients(m_current);
}
