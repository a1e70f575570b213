/*
 * Runs the backward step of a full weight matrix, folding the weight update into the same pass
 * when a search allows it. SetStepSearch checks the shape once for a whole pass, and Propagate
 * tries the prepared step, then the checked step, then the plain products.
 */
#include "network/components/synapses/BackFullSynapse.h"

#include "network/components/ElementLoops.h"
#include "network/components/SizeProduct.h"
#include "network/components/searches/Momentum.h"

#include <algorithm>

void BackFullSynapse::ResizeWeights()
{
    SetWeightCount(network::SizeProduct(m_inputCount, m_outputCount), false);
    BackSynapse::ResizeWeights();
}

bool BackFullSynapse::StepShape(int& rows, int& columns) const
{
    if (!m_twin)
        return false;
    // The frame may cut the rows, but the arrays must hold the full matrix: 4 outputs, 5 inputs
    // and a frame of 3 give 3 rows and need 20 weights.
    rows = std::min(m_outputCount, m_frameSize);
    columns = m_inputCount;
    const std::size_t count = static_cast<std::size_t>(m_outputCount) * static_cast<std::size_t>(columns);
    return static_cast<std::size_t>(m_twin->GetWeightCount()) >= count && m_weights.size() >= count &&
           ReceiverLimit() >= columns && m_twin->GetFrameSize() >= columns;
}

void BackFullSynapse::SetStepSearch(Momentum* search)
{
    m_stepSearch = search;
    int rows = 0;
    int columns = 0;
    m_stepPrepared = search && StepShape(rows, columns) && search->PrepareDualSteps(m_twin, rows, columns);
}

void BackFullSynapse::Propagate()
{
    float* r = ReceiverFrame();
    if (!r || !m_current || !m_twin || !m_twin->ActivityAt(0))
        return;
    const float* y = m_twin->ActivityAt(0);
    const float* x = m_current;
    // A training pass checked the shape as it started.
    if (m_stepPrepared && m_stepSearch->StepPrepared(r, x, y))
        return;
    int nR = 0;
    int nS = 0;
    if (!StepShape(nR, nS))
        return;
    // A refusal leaves r and the gradients untouched, so the plain products below count nothing
    // twice.
    if (m_stepSearch && m_stepSearch->StepWithBackward(m_twin, r, x, y, nR, nS))
        return;
    const float* w = m_twin->WeightAt(0);
    float* g = m_weights.data();
    network::AddBackwardProducts(r, g, w, x, y, nR, nS);
}
