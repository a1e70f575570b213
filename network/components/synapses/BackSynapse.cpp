/*
 * Ties a dual synapse to its forward twin, whose activity moves backward as the dual's moves
 * forward.
 */
#include "network/components/synapses/BackSynapse.h"

#include <algorithm>

void BackSynapse::SetForwardTwin(Synapse* twin)
{
    m_twin = twin;
    m_twinPlain = twin && twin->HasPlainPosition();
    if (twin)
        SetFrameCount(twin->GetFrameCount());
}

void BackSynapse::MoveLaggedTwin()
{
    // A frame count of 3 gives -2, two steps forward; 1 gives none; 0 gives one step back.
    const int back = 1 - m_twin->GetFrameCount();
    m_twin->SaveActivityPosition();
    for (int i = 0; i < back; ++i)
        m_twin->StepActivityBack();
    for (int i = 0; i > back; --i)
        m_twin->StepActivityForward();
}

void BackSynapse::Fire()
{
    Synapse::Fire();
    DeliverWeightProbes();
}

void BackSynapse::StepActivityForward()
{
    // True only for a non-null twin, so no null test is needed here.
    if (m_twinPlain)
        m_twin->StepFrameBack();
    else if (m_twin)
        m_twin->StepActivityBack();
    Synapse::StepActivityForward();
}

void BackSynapse::RandomizeWeights()
{
    Synapse::RandomizeWeights();
    std::fill(m_weights.begin(), m_weights.end(), 0.0f);
    DeliverWeightProbes();
}
