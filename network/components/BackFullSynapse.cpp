/*
 * Carries the error back through the forward twin's matrix and, in the same pass, accumulates the
 * gradients held in this synapse's own weights.
 */
#include "network/components/BackFullSynapse.h"

#include "network/components/ElementLoops.h"
#include "network/components/Momentum.h"

#include <algorithm>

void BackFullSynapse::ResizeWeights()
{
    SetWeightCount(m_inputCount * m_outputCount, false);
}

void BackFullSynapse::Propagate()
{
    float* r = ReceiverFrame();
    if (!r || !m_current || !m_twin || !m_twin->ActivityAt(0))
        return;
    const int nR = std::min(m_outputCount, m_frameSize);
    const int nS = m_inputCount;
    const std::size_t count = static_cast<std::size_t>(m_outputCount) * static_cast<std::size_t>(nS);
    // The full matrix must fit in both arrays, even when the frame limits how many rows are used.
    if (static_cast<std::size_t>(m_twin->GetWeightCount()) < count || m_weights.size() < count ||
        ReceiverLimit() < nS || m_twin->GetFrameSize() < nS)
        return;
    const float* y = m_twin->ActivityAt(0);
    const float* x = m_current;
    // A true result ends the step here, so the products below are not added as well.
    if (m_stepSearch && m_stepSearch->StepWithBackward(m_twin, r, x, y, nR, nS))
        return;
    const float* w = m_twin->WeightAt(0);
    float* g = m_weights.data();
    // Rows follow the error, columns the twin's activity: with 2 columns, row 2, column 1 is
    // weight 5.
    network::AddBackwardProducts(r, g, w, x, y, nR, nS);
}
