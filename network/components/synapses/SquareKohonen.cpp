#include "network/components/synapses/SquareKohonen.h"

#include <algorithm>

namespace network {

void SquareKohonen::UpdateNeighbourhood()
{
    if (!m_current)
        return;
    const int C = std::max(GridColumns(), 1);
    for (int r = m_rowLow; r <= m_rowHigh; ++r)
        for (int c = m_columnLow; c <= m_columnHigh; ++c) {
            const int unit = r * C + c;
            if (unit >= m_inputCount)
                continue;
            float* w = Row(unit);
            for (int k = 0; k < m_outputCount; ++k)
                w[k] = w[k] + (m_current[k] - w[k]) * m_rate;
        }
}

} // namespace network
