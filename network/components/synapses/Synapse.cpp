#include "network/components/synapses/Synapse.h"

#include "network/components/data/DataAccess.h"
#include "network/components/data/Stream.h"

#include <algorithm>

Synapse::Synapse(network::NetContext& context) : NetComponent(context)
{
    m_frameCount = 0;
}

Synapse::~Synapse()
{
    m_sender = nullptr;
    m_receiver = nullptr;
    DetachRing();
}

void Synapse::Propagate()
{
    float* r = ReceiverFrame();
    if (!r || !m_current)
        return;
    const int n = std::min(m_outputCount, ReceiverLimit());
    for (int i = 0; i < n; ++i)
        r[i] += m_current[i];
}

void Synapse::ReadParameters(network::Stream& file, std::uint16_t version)
{
    if (version > 123 && m_frameCount != 0)
        ReadValues(file, m_current, m_outputCount);
}

void Synapse::WriteParameters(network::Stream& file)
{
    if (m_frameCount != 0)
        WriteValues(file, m_current, m_current ? m_outputCount : 0);
}

void Synapse::ResetMemory()
{
    if (m_frameCount != 0)
        ClearActivity();
}

void Synapse::Fire()
{
    if (m_activityProbe)
        m_activityProbe->SetDataAndDeliver(m_current);
    Propagate();
    NetComponent::Fire();
}

void Synapse::AddInputConnection(NetComponent* sender)
{
    WiringChanged();
    m_sender = sender;
    ShareActivityBuffer(sender, m_frameCount);
    if (m_frameCount != 0 && sender)
        sender->RemoveReceiver(this);
    if (m_sender && m_receiver)
        ResizeWeights();
}

void Synapse::AddReceiver(NetComponent* receiver)
{
    m_next = m_receiver = receiver;
    WiringChanged();
    m_inputCount = receiver ? receiver->GetInputCount() : 0;
    if (m_sender && m_receiver)
        ResizeWeights();
}

void Synapse::RemoveInputConnection(NetComponent*)
{
    WiringChanged();
    m_sender = nullptr;
    DetachRing();
    m_outputCount = 0;
    NotifyActivityProbe();
    m_weights.clear();
    NotifyWeightProbes();
}

void Synapse::RemoveReceiver(NetComponent*)
{
    m_next = m_receiver = nullptr;
    WiringChanged();
    m_inputCount = 0;
    m_weights.clear();
    NotifyWeightProbes();
}

void Synapse::SetFrameCount(int n)
{
    m_frameCount = n;
    WiringChanged();
    if (m_sender)
        AddInputConnection(m_sender);
}

void Synapse::UpdateDimensions()
{
    WiringChanged();
    m_inputCount = m_receiver ? m_receiver->GetInputCount() : 0;
    ShareActivityBuffer(m_sender, m_frameCount);
    if (m_frameCount != 0 && m_sender)
        m_sender->RemoveReceiver(this);
    if (m_sender && m_receiver)
        ResizeWeights();
}
