#include "network/components/TanhAxon.h"

#include "network/components/FloatTanh.h"

void TanhAxon::Activate()
{
    const float* b = m_weights.data();
    for (int i = 0; i < m_outputCount; ++i) {
        const float z = m_beta * m_current[i] + b[i];
        m_current[i] = network::FloatTanh(z);
    }
}
