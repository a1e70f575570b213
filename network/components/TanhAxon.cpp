#include "network/components/TanhAxon.h"

#include "network/components/FloatTanh.h"

void TanhAxon::Activate()
{
    network::BiasedTanhInPlace(m_current, m_weights.data(), m_beta, m_outputCount);
}
