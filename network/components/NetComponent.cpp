#include "network/components/NetComponent.h"

#include "network/components/data/DataAccess.h"
#include "network/components/ElementLoops.h"
#include "network/components/NetContext.h"
#include "network/components/data/Stream.h"

#include <algorithm>
#include <cmath>

NetComponent::NetComponent(network::NetContext& context) : m_context(context)
{
    WiringChanged();
}

NetComponent::~NetComponent()
{
    WiringChanged();
    // Probes are not owned and may already be gone: they are not touched here.
    DetachRing();
}

void NetComponent::WiringChanged()
{
    ++m_context.wiring;
}

void NetComponent::SetNextComponent(NetComponent* next)
{
    m_next = next;
    WiringChanged();
}

int NetComponent::GetRingFrames() const
{
    return m_frameSize > 0 ? static_cast<int>((m_ringEnd - m_ringStart) / m_frameSize) : 0;
}

void NetComponent::ReadValues(network::Stream& file, float* dest, int limit)
{
    const int n = file.ReadInt();
    if (!dest)
        limit = 0;
    for (int i = 0; i < n; ++i) {
        const float value = file.ReadFloat();
        if (i < limit)
            dest[i] = value;
    }
}

void NetComponent::WriteValues(network::Stream& file, const float* values, int count)
{
    file.WriteInt(count, " ");
    for (int i = 0; i < count; ++i)
        file.WriteReal(values[i], " ");
    file.Write("\n");
}

void NetComponent::ReadWeights(network::Stream& file, std::uint16_t version)
{
    ReadValues(file, m_weights.data(), GetWeightTotal());
    ReadParameters(file, version);
    DeliverWeightProbes();
}

void NetComponent::ReadParameters(network::Stream&, std::uint16_t) {}

void NetComponent::WriteWeights(network::Stream& file)
{
    WriteValues(file, m_weights.data(), GetWeightTotal());
    WriteParameters(file);
    file.Write("\n");
}

void NetComponent::WriteParameters(network::Stream&) {}

void NetComponent::ClearInvalidWeights()
{
    // Runs after every update: the scan is the common case, the clearing the rare one. A search
    // that wrote every weight has already looked at them.
    const bool knownFinite = m_weightsKnownFinite;
    m_weightsKnownFinite = false;
    if (!knownFinite && network::AnyNonFinite(m_weights.data(), GetWeightCount()))
        for (float& w : m_weights)
            if (!std::isfinite(w))
                w = 0.0f;
    DeliverWeightProbes();
}

void NetComponent::ClearActivity()
{
    network::QuietScope quiet(m_context);
    if (m_ringStart)
        std::fill(m_ringStart, m_ringEnd, 0.0f);
    if (m_activityProbe)
        m_activityProbe->Deliver();
}

void NetComponent::SaveActivityPosition()
{
    SaveFrame();
}

void NetComponent::RestoreActivityPosition()
{
    RestoreFrame();
}

void NetComponent::SetWeightCount(int count, bool force)
{
    if (!force && count == GetWeightCount())
        return;
    m_weights.assign(static_cast<std::size_t>(std::max(count, 0)), 0.0f);
    RandomizeWeights();
    NotifyWeightProbes();
}

void NetComponent::StepActivityBack()
{
    StepFrameBack();
}

void NetComponent::Fire()
{
    StepActivityForward();
    if (m_next)
        m_next->Fire();
}

void NetComponent::FireWithoutData()
{
    if (m_next)
        m_next->FireWithoutData();
}

void NetComponent::JitterWeights()
{
    const float r = m_randomRange;
    const float factor = 2.0f * r / 32767.0f;
    for (float& w : m_weights)
        w += static_cast<float>(m_context.random.Next()) * factor - r;
    DeliverWeightProbes();
}

void NetComponent::RandomizeWeights()
{
    if (!m_weightsLocked && !m_weights.empty()) {
        const float r = m_randomRange;
        const float c = m_randomOffset;
        const float factor = 2.0f * r / 32767.0f;
        for (float& w : m_weights)
            w = static_cast<float>(m_context.random.Next()) * factor - r + c;
    }
    DeliverWeightProbes();
}

void NetComponent::NotifyActivityProbe()
{
    if (m_activityProbe)
        m_activityProbe->Configure(m_current, m_outputCount, 1);
}

void NetComponent::NotifyWeightProbes()
{
    if (m_weightProbe)
        m_weightProbe->Configure(m_weights.data(), GetWeightCount(), 1);
}

void NetComponent::ShareActivityBuffer(NetComponent* other, int lag)
{
    if (!other) {
        DetachRing();
        return;
    }
    if (other->m_frameCount < lag + 1)
        other->SetFrameCount(lag + 1);
    if (m_activityOwned) {
        m_ring.clear();
        m_ring.shrink_to_fit();
    }
    m_outputCount = other->m_outputCount;
    m_frameSize = other->m_frameSize;
    m_ringStart = other->m_ringStart;
    m_current = other->m_current;
    m_ringEnd = other->m_ringEnd;
    m_savedFrame = nullptr;
    m_activityOwned = false;
    for (int i = 0; i < lag && m_frameSize > 0; ++i)
        StepFrameBack();
    NotifyActivityProbe();
}

void NetComponent::SetRandomRange(float range)
{
    m_randomRange = range;
    RandomizeWeights();
}

void NetComponent::SetRandomOffset(float offset)
{
    m_randomOffset = offset;
    RandomizeWeights();
}

void NetComponent::SetActivityProbe(DataAccess* probe)
{
    m_activityProbe = probe;
    WiringChanged();
    NotifyActivityProbe();
}

void NetComponent::SetWeightProbe(DataAccess* probe)
{
    m_weightProbe = probe;
    WiringChanged();
    NotifyWeightProbes();
}

void NetComponent::AllocateRing(int frames, int frameSize)
{
    std::vector<float> ring(static_cast<std::size_t>(std::max(frames, 0)) * std::max(frameSize, 0), 0.0f);
    if (m_activityOwned && m_ringStart && frameSize == m_frameSize && frameSize > 0 && !ring.empty())
        std::copy(m_ringEnd - m_frameSize, m_ringEnd, ring.end() - frameSize);
    m_ring = std::move(ring);
    m_frameSize = frameSize;
    m_ringStart = m_ring.empty() ? nullptr : m_ring.data();
    m_current = m_ringStart;
    m_ringEnd = m_ringStart ? m_ringStart + m_ring.size() : nullptr;
    m_savedFrame = nullptr;
    m_activityOwned = true;
}

void NetComponent::DetachRing()
{
    if (m_activityOwned) {
        m_ring.clear();
        m_ring.shrink_to_fit();
    }
    m_frameSize = 0;
    m_ringStart = m_current = m_ringEnd = m_savedFrame = nullptr;
}
