/*
 * Holds a component's activity in a ring of frames reached through raw pointers, and its weights
 * in one array with the own weights first and the extra ones behind them. SetWeightCount resizes
 * that array, shows the new addresses to the external state and the probes, and only then draws
 * values. UpdateExternalAccess has it resize when the record's state asks for another extra count.
 * A ring is either allocated here or viewed from another component; m_activityOwned tells which,
 * so that detaching frees owned storage only.
 */
#include "network/components/NetComponent.h"

#include "network/components/ElementLoops.h"
#include "network/components/NetContext.h"
#include "network/components/data/DataAccess.h"
#include "network/components/data/Stream.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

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
    // All n values are read even when few or none are kept, so the stream stands at the field that
    // follows. With n = 5 and a limit of 3 the last two are dropped; with n = 2 the third element
    // keeps its old value.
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
    // The array is not resized from the file: it must already have its size, and extra weights are
    // read in one run with the own ones.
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
    if (!knownFinite && network::AnyNonFinite(m_weights.data(), GetWeightTotal()))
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
    // This returns before the extra count is looked at, so a caller that wants a new extra count
    // for the same own count must pass force.
    if (!force && count == m_weightCount)
        return;
    const network::ExternalState* state = m_external.State();
    const int own = std::max(count, 0);
    const int extra = state ? std::max(state->extraCount, 0) : 0;
    // The total must stay an int, as every count of the library is.
    if (extra > std::numeric_limits<int>::max() - own)
        throw std::length_error("Too many extra weights asked for by an external record.");
    m_weightCount = own;
    m_extraWeightCount = extra;
    m_weights.assign(static_cast<std::size_t>(m_weightCount) + static_cast<std::size_t>(m_extraWeightCount), 0.0f);
    ShowExtraWeights();
    // The probes view the new array before the drawing delivers to them: the one they viewed may
    // be freed by the assignment.
    NotifyWeightProbes();
    // Locked weights are not drawn and keep the zeros assigned above.
    RandomizeWeights();
}

void NetComponent::FreeWeights()
{
    m_weights.clear();
    m_weightCount = 0;
    m_extraWeightCount = 0;
    ShowExtraWeights();
    NotifyWeightProbes();
}

void NetComponent::ShowExtraWeights()
{
    // Null while there are none, so that the external side never holds a freed array.
    network::ExternalState* state = m_external.State();
    if (state)
        state->extraWeights = m_extraWeightCount > 0 ? m_weights.data() + m_weightCount : nullptr;
}

void NetComponent::FetchExternalData()
{
    m_external.Describe(network::ExternalShape{});
}

void NetComponent::DeliverExternalData(network::ExternalState* previous)
{
    m_external.Deliver(previous);
}

void NetComponent::UpdateExternalAccess()
{
    if (!m_external.IsSet())
        return;
    // Kept before the describing, which may put another state in its place.
    network::ExternalState* previous = m_external.State();
    FetchExternalData();
    const network::ExternalState* current = m_external.State();
    // Against the extra count the weights hold, not the one the previous state announced: a
    // record whose first state already asks for extra weights gets them too.
    const int wanted = current ? std::max(current->extraCount, 0) : 0;
    // The resize replaces the own weights along with the extra ones. It comes before the delivery
    // below, so the new state has its weights by the time the old one is handed back.
    if (wanted != m_extraWeightCount)
        SetWeightCount(m_weightCount, true);
    else
        ShowExtraWeights();
    if (current != previous)
        DeliverExternalData(previous);
}

void NetComponent::SetExternalAccess(network::ComponentAccess* record)
{
    m_external.Set(record);
    WiringChanged();
    UpdateExternalAccess();
    // With no record the update above returns at once, so the extra weights are dropped here;
    // force is needed because the own count is unchanged.
    if (!record)
        SetWeightCount(m_weightCount, true);
}

void NetComponent::AttachExternalAccess(network::ComponentAccess::ComputeFunction compute,
                                        network::ComponentAccess::DescribeFunction describe,
                                        network::ComponentAccess::DeliverFunction deliver,
                                        network::ExternalState* state, void* user)
{
    m_external.Attach(network::ComponentAccess{compute, describe, deliver, state}, user);
    WiringChanged();
    UpdateExternalAccess();
}

network::ComponentCall NetComponent::ExternalCall(network::ComponentCall::Kind kind)
{
    network::ComponentCall call;
    call.kind = kind;
    call.component = this;
    call.weights = m_weights.empty() ? nullptr : m_weights.data();
    call.weightCount = m_weightCount;
    return call;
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
    // Draws run from 0 to 32767, so each own weight moves by -r to r: with r = 0.5, a draw of 0
    // subtracts 0.5 and 32767 adds 0.5. Extra weights stay as they are.
    for (int i = 0; i < m_weightCount; ++i)
        m_weights[static_cast<std::size_t>(i)] += static_cast<float>(m_context.random.Next()) * factor - r;
    DeliverWeightProbes();
}

void NetComponent::RandomizeWeights()
{
    if (!m_weightsLocked && !m_weights.empty()) {
        const float r = m_randomRange;
        const float c = m_randomOffset;
        const float factor = 2.0f * r / 32767.0f;
        // Own and extra weights take one draw each, in array order, and land in c - r to c + r: r
        // = 0.5 and c = 0.25 give -0.25 to 0.75.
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
    NotifyExtraWeightProbe();
}

void NetComponent::NotifyExtraWeightProbe()
{
    if (m_extraWeightProbe)
        m_extraWeightProbe->Configure(m_weights.data() + m_weightCount, m_extraWeightCount, 1);
}

void NetComponent::ShareActivityBuffer(NetComponent* other, int lag)
{
    if (!other) {
        DetachRing();
        return;
    }
    // Raised before the pointers below are copied, because the owner may reallocate its ring on a
    // new frame count. A lag of 2 asks for a count of 3.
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
    // In a ring of 4 frames with the owner at frame 1, a lag of 2 steps to frame 0 and then wraps
    // to frame 3. The lag holds only while both components step forward equally often.
    for (int i = 0; i < lag && m_frameSize > 0; ++i)
        StepFrameBack();
    NotifyActivityProbe();
}

void NetComponent::SetRandomRange(float range)
{
    // The new range shows at once: the weights are redrawn unless locked, so learned values are
    // lost.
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

void NetComponent::SetExtraWeightProbe(DataAccess* probe)
{
    m_extraWeightProbe = probe;
    WiringChanged();
    NotifyExtraWeightProbe();
}

void NetComponent::AllocateRing(int frames, int frameSize)
{
    std::vector<float> ring(static_cast<std::size_t>(std::max(frames, 0)) * std::max(frameSize, 0), 0.0f);
    // The old frame that lies last in memory goes to the end of the new ring. The current frame
    // restarts at the first, so one step back wraps round to the kept one. The copy must precede
    // the move, which frees the old array.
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
    // Size 0 makes GetRingFrames answer 0, and a component that views this one copies it and skips
    // the lag steps, which would otherwise move null pointers.
    m_frameSize = 0;
    m_ringStart = m_current = m_ringEnd = m_savedFrame = nullptr;
}
