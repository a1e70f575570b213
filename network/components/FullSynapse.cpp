/*
 * Sizes a synapse's full weight matrix as inputs times outputs and adds its product with the
 * current frame to the receiver's frame.
 */
#include "network/components/FullSynapse.h"

#include "network/components/DataAccess.h"
#include "network/components/ElementLoops.h"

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
    // Rows lie m_outputCount weights apart even when a smaller frame cuts outputs short.
    network::AddMatrixProduct(r, m_weights.data(), m_current, inputs, outputs, m_outputCount);
}

void FullSynapse::NotifyWeightProbes()
{
    if (m_weightProbe)
        m_weightProbe->Configure(m_weights.data(), m_inputCount, m_outputCount);
}
