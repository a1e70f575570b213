#include "network/components/axons/Axon.h"

#include "network/components/ElementLoops.h"
#include "network/components/NetworkError.h"
#include "network/components/SizeProduct.h"
#include "network/components/data/DataAccess.h"
#include "network/components/data/Stream.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

constexpr int kMaxDimension = 1000000;

} // namespace

Axon::Axon(network::NetContext& context) : NetComponent(context) {}

void Axon::AddActivityToNext()
{
    if (!m_next || !m_current)
        return;
    float* target = m_next->ActivityAt(0);
    if (!target)
        return;
    const int n = std::min(m_outputCount, m_next->GetFrameSize());
    for (int i = 0; i < n; ++i)
        target[i] += m_current[i];
}

void Axon::ReallocateActivity()
{
    AllocateRing(m_frameCount + 1, std::max(m_outputCount, m_inputCount));
    NotifyActivityProbe();
    UpdateExternalAccess();
}

void Axon::FetchExternalData()
{
    network::ExternalShape shape;
    shape.rows = m_rows;
    shape.columns = m_columns;
    m_external.Describe(shape);
}

void Axon::AddExternalParameters(network::ComponentCall&) const {}

void Axon::ComputeExternally()
{
    network::ComponentCall call = ExternalCall(network::ComponentCall::Kind::Axon);
    call.frame = m_current;
    call.rows = m_rows;
    call.columns = m_columns;
    AddExternalParameters(call);
    ComputeThroughRecord(call);
}

Axon::Shape Axon::ReadShape(network::Stream& file, int taps)
{
    const int rows = file.ReadInt();
    const int columns = file.ReadInt();
    if (rows < 1 || rows > kMaxDimension)
        throw network::DataError("Number of rows in axon out of range. Read " + std::to_string(rows) +
                                 ", valid range is 1-1000000.");
    if (columns < 1 || columns > kMaxDimension)
        throw network::DataError("Number of columns in axon out of range. Read " + std::to_string(columns) +
                                 ", valid range is 1-1000000.");
    int elements = 0;
    if (!network::CheckedProduct(rows, columns, elements) || !network::CheckedProduct(elements, taps, elements))
        throw network::DataError("Size of axon out of range: " + std::to_string(rows) + " rows, " +
                                 std::to_string(columns) + " columns, " + std::to_string(taps) + " taps.");
    // Every element of a real network takes at least a byte of the file (its weights or those of
    // the synapses around it), so a larger section asks for memory the file cannot justify.
    if (const long size = file.Size(); size >= 0 && elements > size)
        throw network::DataError("Size of axon larger than its file: " + std::to_string(rows) + " rows, " +
                                 std::to_string(columns) + " columns, " + std::to_string(taps) + " taps in " +
                                 std::to_string(size) + " bytes.");
    return {rows, columns};
}

void Axon::ApplyShape(const Shape& shape)
{
    if (shape.rows == m_rows && shape.columns == m_columns)
        return;
    CheckShape(shape);
    m_rows = shape.rows;
    m_columns = shape.columns;
    SetInputCount(shape.rows * shape.columns);
}

void Axon::ReadDimensions(network::Stream& file)
{
    ApplyShape(ReadShape(file, 1));
}

int Axon::ReadTaps(network::Stream& file)
{
    const int taps = file.ReadInt();
    if (taps < 1 || taps > kMaxDimension)
        throw network::DataError("Number of taps in TDNNAxon out of range. Read " + std::to_string(taps) +
                                 ", valid range is 1-1000000.");
    return taps;
}

void Axon::ReadWeights(network::Stream& file, std::uint16_t version)
{
    ReadDimensions(file);
    NetComponent::ReadWeights(file, version);
}

void Axon::WriteWeights(network::Stream& file)
{
    file.WriteInt(m_rows, " ");
    file.WriteInt(m_columns, "\n");
    NetComponent::WriteWeights(file);
}

void Axon::FireNow()
{
    m_arrivals = 0;
    m_emptyArrivals = 0;
    if (m_external.IsSet())
        ComputeExternally();
    else
        Activate();
    if (m_activityProbe)
        m_activityProbe->SetDataAndDeliver(m_current);
    for (std::size_t i = m_receivers.size(); i-- > 0;) {
        NetComponent* receiver = m_receivers[i];
        m_next = receiver;
        if (m_receiverIsAxon[i])
            AddActivityToNext();
        receiver->Fire();
    }
    StepActivityForward();
}

void Axon::Fire()
{
    if (++m_arrivals < m_inputConnections)
        return;
    FireNow();
}

void Axon::FireWithoutData()
{
    ++m_arrivals;
    const bool dataArrived = m_arrivals - 1 > m_emptyArrivals;
    if (m_arrivals >= m_inputConnections && dataArrived) {
        FireNow();
        return;
    }
    if (++m_emptyArrivals >= m_inputConnections) {
        m_arrivals = 0;
        m_emptyArrivals = 0;
        for (std::size_t i = m_receivers.size(); i-- > 0;)
            m_receivers[i]->FireWithoutData();
    }
}

void Axon::NotifyActivityProbe()
{
    if (m_activityProbe)
        m_activityProbe->Configure(m_current, m_rows, m_columns);
}

void Axon::SetInputCount(int n)
{
    if (n == 0)
        return;
    m_inputCount = n;
    m_outputCount = n;
    ReallocateActivity();
}

void Axon::SetFrameCount(int n)
{
    if (n == m_frameCount)
        return;
    m_frameCount = n;
    ReallocateActivity();
}

void Axon::AddInputConnection(NetComponent*)
{
    ++m_inputConnections;
    WiringChanged();
}

void Axon::RemoveInputConnection(NetComponent*)
{
    --m_inputConnections;
    WiringChanged();
}

void Axon::AddReceiver(NetComponent* component)
{
    if (!component || (component->IsSynapseKind() && component->GetFrameCount() != 0))
        return;
    if (static_cast<int>(m_receivers.size()) >= kMaxReceivers)
        throw std::length_error("An axon holds at most 128 receivers.");
    m_receivers.push_back(component);
    m_receiverIsAxon.push_back(component->IsAxonKind() ? 1 : 0);
    WiringChanged();
}

void Axon::RemoveReceiver(NetComponent* component)
{
    auto it = std::find(m_receivers.begin(), m_receivers.end(), component);
    if (it != m_receivers.end()) {
        m_receiverIsAxon.erase(m_receiverIsAxon.begin() + (it - m_receivers.begin()));
        m_receivers.erase(it);
        WiringChanged();
    }
}

void Axon::SetRows(int n)
{
    if (n == m_rows)
        return;
    const int count = network::SizeProduct(std::max(n, 1), m_columns);
    m_rows = std::max(n, 1);
    SetInputCount(count);
}

void Axon::SetColumns(int n)
{
    if (n == m_columns)
        return;
    const int count = network::SizeProduct(m_rows, std::max(n, 1));
    m_columns = std::max(n, 1);
    SetInputCount(count);
}
