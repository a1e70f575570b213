/*
 * Mixes the input with the memory frame that ContextAxon maintains: w 0.25, x 4, m 8 and beta 1
 * give 3 + 2 = 5.
 */
#include "network/components/axons/IntegratorAxon.h"

void IntegratorAxon::Activate()
{
    const float* w = m_weights.data();
    const float* m = m_memory->ActivityAt(0);
    for (int i = 0; i < m_outputCount; ++i)
        m_current[i] = m_beta * ((1.0f - w[i]) * m_current[i] + w[i] * m[i]);
}
