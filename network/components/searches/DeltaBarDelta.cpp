/*
 * Adapts the step size of each weight from the sign of its gradient against a smoothed history,
 * then leaves the weight change and the emptying of the gradients to MomentumUpdate. With an
 * external record, the record's compute function gets the same arrays in place of the loop.
 */
#include "network/components/searches/DeltaBarDelta.h"

#include "network/components/NetComponent.h"

#include <algorithm>

DeltaBarDelta::DeltaBarDelta(network::NetContext& context) : Quickprop(context)
{
    m_individualStepSizes = true;
    m_individualMomentums = false;
    SetWeightCount(m_weightCount);
}

void DeltaBarDelta::Update(NetComponent* forward)
{
    const float* g = Gradients();
    const int m = UpdateCount(forward);
    for (int j = 0; j < m; ++j) {
        float& bar = m_previousGradients[static_cast<std::size_t>(j)];
        float& eta = m_stepSizes[static_cast<std::size_t>(j)];
        const float product = bar * g[j];
        // With the default rates a step size of 0.5 becomes 0.51 on agreement and 0.45 on a turn.
        // A product of 0 leaves it alone.
        if (product > 0.0f)
            eta = eta + m_increment;
        else if (product < 0.0f)
            eta = eta - m_decrement * eta;
        // The history takes in the new gradient only after the comparison, so the sign test is
        // against earlier gradients.
        bar = (1.0f - m_smoothing) * g[j] + m_smoothing * bar;
    }
    DeliverPreviousGradients();
    DeliverStepSizes();
    DeliverMomentums();
    MomentumUpdate(forward);
}

void DeltaBarDelta::UpdateExternal(NetComponent* forward)
{
    network::SearchCall call;
    call.kind = network::SearchCall::Kind::DeltaBarDelta;
    call.stepSizes = m_stepSizes.data();
    call.individualStepSizes = m_individualStepSizes;
    call.weightTotal = UpdateCount(forward);
    call.momentum = m_momentums[0];
    call.previousUpdates = m_previousUpdates.data();
    call.gradients = Gradients();
    call.previousGradients = m_previousGradients.data();
    call.decrement = m_decrement;
    call.increment = m_increment;
    call.smoothing = m_smoothing;
    ComputeThroughRecord(call);
    DeliverPreviousGradients();
    DeliverStepSizes();
    DeliverMomentums();
    MomentumUpdate(forward);
}

void DeltaBarDelta::Reset()
{
    std::fill(m_stepSizes.begin(), m_stepSizes.end(), m_baseStepSize);
    Quickprop::Reset();
}
