#include "network/components/synapses/ModulatedFullSynapse.h"

#include <algorithm>

void ModulatedFullSynapse::ResizeWeights()
{
    FullSynapse::ResizeWeights();
    const std::size_t count = static_cast<std::size_t>(m_inputCount) * static_cast<std::size_t>(m_outputCount);
    if (m_modulation.size() != count)
        m_modulation.assign(count, 0.0f);
    if (m_terms.size() != static_cast<std::size_t>(m_inputCount))
        m_terms.assign(static_cast<std::size_t>(m_inputCount), 0.1f);
}

void ModulatedFullSynapse::Propagate()
{
    float* r = ReceiverFrame();
    if (!r || !m_current)
        return;
    const int inputs = ReceiverLimit();
    if (m_suppress) {
        std::fill(r, r + inputs, 0.0f);
        return;
    }
    if (m_modulation.empty() || GetWeightCount() < m_inputCount * m_outputCount)
        return;
    const int outputs = std::min(m_outputCount, m_frameSize);
    for (int j = 0; j < inputs; ++j) {
        const std::size_t row = static_cast<std::size_t>(j) * m_outputCount;
        for (int i = 0; i < outputs; ++i)
            r[j] += m_weights[row + i] * m_modulation[row + i] * m_current[i];
        r[j] += m_terms[static_cast<std::size_t>(j)];
    }
}

void ModulatedFullSynapse::ClearActivity()
{
    FullSynapse::ClearActivity();
    std::fill(m_terms.begin(), m_terms.end(), 0.1f);
    m_suppress = true;
}
