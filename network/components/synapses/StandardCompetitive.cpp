#include "network/components/synapses/StandardCompetitive.h"

void StandardCompetitive::MoveWinner()
{
    if (!m_current || m_winner >= m_inputCount)
        return;
    float* w = Row(m_winner);
    const bool towards = !m_useOwnTarget || m_ownTarget[static_cast<std::size_t>(m_winner)] >= 0.5f;
    for (int k = 0; k < m_outputCount; ++k) {
        const float step = (m_current[k] - w[k]) * m_rate;
        w[k] = towards ? w[k] + step : w[k] - step;
    }
}
