/*
 * Multiplies the error by the tanh slope, computed from the twin's output, before summing
 * gradients: y = 0.5, beta 1 and offset 0 give 0.75.
 */
#include "network/components/BackTanhAxon.h"

void BackTanhAxon::Activate()
{
    if (!m_twin)
        return;
    const float beta = TwinBeta();
    const float* y = m_twin->ActivityAt(0);
    for (int i = 0; i < m_inputCount; ++i)
        m_current[i] = beta * (1.0f - y[i] * y[i] + m_derivativeOffset) * m_current[i];
    AddGradients(m_current);
}
