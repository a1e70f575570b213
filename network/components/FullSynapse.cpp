#include "network/components/FullSynapse.h"

#include "network/components/DataAccess.h"

#include <algorithm>

void FullSynapse::ResizeWeights()
{
    SetWeightCount(m_inputCount * m_outputCount, false);
}

void FullSynapse::Propagate()
{
    float* r = ReceiverFrame();
    if (!r || !m_current)
        return;
    const int inputs = ReceiverLimit();
    const int outputs = std::min(m_outputCount, m_frameSize);
    if (GetWeightCount() < m_inputCount * m_outputCount)
        return;
    const float* w = m_weights.data();
    for (int j = 0; j < inputs; ++j) {
        const float* row = w + static_cast<std::size_t>(j) * m_outputCount;
        for (int i = 0; i < outputs; ++i)
            r[j] += row[i] * m_current[i];
    }
}

void FullSynapse::NotifyWeightProbes()
{
    if (m_weightProbe)
        m_weightProbe->Configure(m_weights.data(), m_inputCount, m_outputCount);
}
