#include "network/components/synapses/Unsupervised.h"

#include "network/components/data/DataAccess.h"

#include <algorithm>
#include <cmath>

void Unsupervised::Learn()
{
    NormalizeRows();
}

void Unsupervised::NormalizeRows()
{
    if (!m_normalizeRows || !WeightsCoverCounts())
        return;
    for (int i = 0; i < m_inputCount; ++i) {
        float* row = Row(i);
        float sum = 0.0f;
        for (int k = 0; k < m_outputCount; ++k)
            sum += row[k] * row[k];
        const float length = static_cast<float>(std::sqrt(static_cast<double>(sum)));
        for (int k = 0; k < m_outputCount; ++k)
            row[k] = row[k] / length;
    }
}

void Unsupervised::SetLearningRate(float rate)
{
    m_rate = m_initialRate = rate;
    if (m_rateProbe)
        m_rateProbe->Deliver();
}

void Unsupervised::SetLearningRateProbe(DataAccess* probe)
{
    m_rateProbe = probe;
    if (probe)
        probe->Configure(&m_rate, 1, 1);
}

void Unsupervised::SetTargetAccess(DataAccess* access)
{
    m_targetAccess = access;
    if (access)
        access->Configure(m_ownTarget.data(), m_inputCount, 1);
}

void Unsupervised::SetUseTarget(bool on)
{
    m_useOwnTarget = m_targetAccess ? on : false;
    SetUpTarget();
}

void Unsupervised::SetUpTarget()
{
    m_ownTarget.clear();
    if (m_useOwnTarget) {
        m_ownTarget.assign(static_cast<std::size_t>(std::max(m_inputCount, 0)), 0.0f);
        if (m_targetAccess)
            m_targetAccess->Configure(m_ownTarget.data(), m_inputCount, 1);
    }
}

float* Unsupervised::Target() const
{
    if (m_useOwnTarget)
        return const_cast<float*>(m_ownTarget.data());
    return ReceiverFrame();
}

void Unsupervised::ResizeWeights()
{
    FullSynapse::ResizeWeights();
    SetUpTarget();
}

void Unsupervised::Propagate()
{
    FullSynapse::Propagate();
    if (m_learning)
        Learn();
    DeliverWeightProbes();
}

void Unsupervised::LearnExternal()
{
    network::ComponentCall call = SynapseCall(network::ComponentCall::Kind::Learn);
    call.rate = m_rate;
    ComputeThroughRecord(call);
}

void Unsupervised::ComputeExternally()
{
    FullSynapse::Propagate();
    if (m_learning)
        LearnExternal();
    DeliverWeightProbes();
}

void Unsupervised::Fire()
{
    if (m_useOwnTarget) {
        std::fill(m_ownTarget.begin(), m_ownTarget.end(), 0.0f);
        if (m_targetAccess)
            m_targetAccess->Deliver();
    }
    FullSynapse::Fire();
}

void Unsupervised::ClearActivity()
{
    m_learning = m_defaultLearning;
    m_rate = m_initialRate;
    if (m_rateProbe)
        m_rateProbe->Deliver();
    FullSynapse::ClearActivity();
}
