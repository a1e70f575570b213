#include "network/components/synapses/Synapse.h"

#include "network/components/data/DataAccess.h"
#include "network/components/data/Stream.h"
#include "network/components/axons/Axon.h"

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

void Synapse::ShapeOf(const NetComponent* component, int& rows, int& columns)
{
    rows = columns = 0;
    if (const auto* axon = dynamic_cast<const Axon*>(component)) {
        rows = axon->GetRows();
        columns = axon->GetColumns();
    } else if (component) {
        rows = component->GetOutputCount();
        columns = 1;
    }
}

void Synapse::FetchExternalData()
{
    network::ExternalShape shape;
    ShapeOf(m_sender, shape.rows, shape.columns);
    ShapeOf(m_receiver, shape.receiverRows, shape.receiverColumns);
    if (shape.rows && shape.columns && shape.receiverRows && shape.receiverColumns)
        m_external.Describe(shape);
}

network::ComponentCall Synapse::SynapseCall(network::ComponentCall::Kind kind)
{
    network::ComponentCall call = ExternalCall(kind);
    call.frame = m_current;
    ShapeOf(m_sender, call.rows, call.columns);
    call.other = ReceiverFrame();
    ShapeOf(m_receiver, call.otherRows, call.otherColumns);
    return call;
}

void Synapse::ComputeExternally()
{
    network::ComponentCall call = SynapseCall(network::ComponentCall::Kind::Synapse);
    ComputeThroughRecord(call);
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
    if (m_external.IsSet())
        ComputeExternally();
    else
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
    FreeWeights();
}

void Synapse::RemoveReceiver(NetComponent*)
{
    m_next = m_receiver = nullptr;
    WiringChanged();
    m_inputCount = 0;
    FreeWeights();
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
