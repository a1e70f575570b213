/*
 * Scales each element by beta in place, then adds its bias unscaled.
 */
#include "network/components/axons/LinearAxon.h"

void LinearAxon::Activate()
{
    const float* b = m_weights.data();
    for (int i = 0; i < m_outputCount; ++i)
        m_current[i] = m_beta * m_current[i] + b[i];
}
