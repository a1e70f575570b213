#include "network/components/TanhAxon.h"

#include "network/components/FloatTanh.h"

void TanhAxon::Activate()
{
    const float* b = m_weights.data();
    for (int i = 0; i < m_outputCount; ++i)
        m_current[i] = m_beta * m_current[i] + b[i];
    network::FloatTanhInPlace(m_current, m_outputCount);
}
