#pragma once

#include "network/components/data/DataAccess.h"
#include "network/components/ExternalAccess.h"

#include <cstdint>
#include <span>
#include <vector>

namespace network {
struct NetContext;
class Stream;
class FiringPlan;
} // namespace network

// The common base of every neural component: a ring of activity frames and a weight array, and
// the virtual operations through which a network dimensions, connects, fires, randomises, saves
// and restores its components without knowing their classes.
//
// The ring is frame count + 1 frames laid end to end; the current frame is where the component
// reads and writes its activity this step. A component may view another's ring instead of owning
// one (synapses, memory components); it must be re-attached whenever the owner reallocates.
// All numbers are single precision; components use their network's random generator and quiet
// flag, so the context they are made with must outlive them.
class NetComponent {
public:
    explicit NetComponent(network::NetContext& context);
    virtual ~NetComponent();
    NetComponent(const NetComponent&) = delete;
    NetComponent& operator=(const NetComponent&) = delete;

    // How Fire proceeds, so that a firing plan can replay it in its elementary steps. A class
    // whose Fire does anything but the steps of its protocol answers Custom.
    enum class FireProtocol {
        Custom,
        Axon,    // waits for every input connection, then activates, feeds and fires each receiver
                 // (the last connected first) and steps its frame forward
        Synapse, // propagates into the receiver, steps its frame forward and fires the receiver
    };
    virtual FireProtocol GetFireProtocol() const { return FireProtocol::Custom; }

    // Called by the training loop at the end of every epoch.
    virtual void EndEpoch() {}
    // The component's weight-file data: the weight count and the weights, then the parameters.
    // Readers throw network::DataError on malformed or out-of-range data.
    virtual void ReadWeights(network::Stream& file, std::uint16_t version);
    virtual void ReadParameters(network::Stream& file, std::uint16_t version);
    virtual void WriteWeights(network::Stream& file);
    virtual void WriteParameters(network::Stream& file);
    virtual const char* GetPerformName() const { return nullptr; }

    // External access (see ExternalAccess.h). Describes the component to the record (the base
    // tells no shape) and keeps the state it returns.
    virtual void FetchExternalData();
    // Hands a state that is no longer used to the record's deliver function.
    virtual void DeliverExternalData(network::ExternalState* previous);
    // Describes the component again; the weights are reallocated when the state asks for another
    // extra count than they hold, and a replaced state is delivered.
    virtual void UpdateExternalAccess();
    // The caller's record (it must outlive the component or be replaced first), or null to
    // drop it, which reallocates the weights without extra ones.
    virtual void SetExternalAccess(network::ComponentAccess* record);
    // A record of the component's own from these parts, with the user value.
    virtual void AttachExternalAccess(network::ComponentAccess::ComputeFunction compute,
                                      network::ComponentAccess::DescribeFunction describe,
                                      network::ComponentAccess::DeliverFunction deliver, network::ExternalState* state,
                                      void* user);
    bool HasExternalAccess() const { return m_external.IsSet(); }
    network::ComponentAccess* GetExternalAccess() const { return m_external.Get(); }
    network::ExternalState* GetExternalState() const { return m_external.State(); }
    void* GetUserValue() const { return m_external.User(); }

    // The class name under which weight files name the component.
    virtual const char* GetTypeName() const { return "NetComponent"; }
    // Non-finite weights become 0; subclasses first clip their parameters to their limits.
    virtual void ClearInvalidWeights();
    // The next ClearInvalidWeights may skip its scan: a search has just written every weight and
    // seen them all finite.
    void NoteWeightsFinite() { m_weightsKnownFinite = true; }
    virtual void ResetMemory() {}
    // Zeroes the whole ring (with the quiet flag set) and lets the activity probe deliver.
    virtual void ClearActivity();
    virtual bool IsAxonKind() const { return false; }
    virtual bool IsSynapseKind() const { return false; }
    // A class that overrides SaveActivityPosition, RestoreActivityPosition or StepActivityBack
    // answers false from HasPlainPosition; for the others the duals move the frame themselves
    // (SaveFrame, RestoreFrame, StepFrameBack) rather than through a call per move.
    virtual bool HasPlainPosition() const { return true; }
    virtual void SaveActivityPosition();
    virtual void RestoreActivityPosition();
    // Sizes the weights: count own ones and the extra ones that the record's state asks for,
    // reallocated and randomised unless the count is unchanged and force is not set. Throws std::length_error when
    // the total would not fit an int.
    virtual void SetWeightCount(int count, bool force);
    virtual void StepActivityBack();
    virtual void Fire();
    virtual void FireWithoutData();
    virtual void StepActivityForward() { StepFrameForward(); }
    virtual void JitterWeights();
    virtual void RandomizeWeights();
    virtual void NotifyActivityProbe();
    virtual void NotifyWeightProbes();
    virtual void SetInputCount(int n) { m_inputCount = n; }
    virtual void RemoveInputConnection(NetComponent*) {}
    virtual void RemoveReceiver(NetComponent*) {}
    virtual void AddInputConnection(NetComponent*) {}
    virtual void AddReceiver(NetComponent*) {}
    virtual void SetOutputCount(int n) { m_outputCount = n; }
    virtual void SetFrameCount(int n) { m_frameCount = n; }

    int GetInputCount() const { return m_inputCount; }
    int GetOutputCount() const { return m_outputCount; }
    // The own weights; the extra weights that an external record asks for follow them.
    int GetWeightCount() const { return m_weightCount; }
    int GetExtraWeightCount() const { return m_extraWeightCount; }
    int GetWeightTotal() const { return m_weightCount + m_extraWeightCount; }
    int GetFrameCount() const { return m_frameCount; }
    int GetFrameSize() const { return m_frameSize; }
    // Number of frames in the ring (0 when there is none).
    int GetRingFrames() const;
    float* ActivityAt(int i) const { return m_current + i; }
    float* WeightAt(int i) { return m_weights.data() + i; }
    const float* WeightAt(int i) const { return m_weights.data() + i; }
    void SaveFrame() { m_savedFrame = m_current; }
    void RestoreFrame()
    {
        m_current = m_savedFrame;
        m_savedFrame = nullptr;
    }
    void StepFrameBack()
    {
        m_current -= m_frameSize;
        if (m_current < m_ringStart)
            m_current = m_ringEnd - m_frameSize;
    }
    void StepFrameForward()
    {
        m_current += m_frameSize;
        if (m_current >= m_ringEnd)
            m_current = m_ringStart;
    }
    // Views other's ring lagged by lag steps (raising other's frame count when it keeps too few);
    // null detaches.
    void ShareActivityBuffer(NetComponent* other, int lag);
    void SetRandomRange(float range);
    void SetRandomOffset(float offset);
    float GetRandomRange() const { return m_randomRange; }
    float GetRandomOffset() const { return m_randomOffset; }
    void SetWeightsLocked(bool locked) { m_weightsLocked = locked; }
    bool GetWeightsLocked() const { return m_weightsLocked; }
    void SetActivityProbe(DataAccess* probe);
    void SetWeightProbe(DataAccess* probe);
    // The probe views the extra weights, extra count x 1.
    void SetExtraWeightProbe(DataAccess* probe);
    DataAccess* GetActivityProbe() const { return m_activityProbe; }
    DataAccess* GetWeightProbe() const { return m_weightProbe; }
    DataAccess* GetExtraWeightProbe() const { return m_extraWeightProbe; }
    NetComponent* GetNextComponent() const { return m_next; }
    void SetNextComponent(NetComponent* next);
    bool OwnsActivity() const { return m_activityOwned; }
    network::NetContext& Context() const { return m_context; }

protected:
    friend class network::FiringPlan;

    // The network's wiring changed (see NetContext::wiring).
    void WiringChanged();
    // Lets both weight probes deliver (after the weights changed).
    void DeliverWeightProbes()
    {
        if (m_weightProbe)
            m_weightProbe->Deliver();
        if (m_extraWeightProbe)
            m_extraWeightProbe->Deliver();
    }
    // The own weights, without the extra ones.
    std::span<float> OwnWeights() { return {m_weights.data(), static_cast<std::size_t>(m_weightCount)}; }
    // Frees the weights (own and extra) and lets the probes view the empty array.
    void FreeWeights();
    // Configures the extra-weight probe with the extra weights.
    void NotifyExtraWeightProbe();
    // Points the state's descriptor at the extra weights (null when there are none).
    void ShowExtraWeights();
    // The call with what every component passes: kind, the component and its own weights.
    network::ComponentCall ExternalCall(network::ComponentCall::Kind kind);
    // Calls the record's compute function (0 without one).
    float ComputeThroughRecord(network::ComponentCall& call)
    {
        return m_external.CanCompute() ? m_external.Get()->compute(m_external.State(), call, m_external.User()) : 0.0f;
    }
    // A new owned ring of frames x frameSize zeroed floats; the old ring's last frame is kept when
    // the frame size is unchanged.
    void AllocateRing(int frames, int frameSize);
    // Forgets the ring without freeing a viewed one.
    void DetachRing();
    // Reads "%d" n then n values into dest[0 .. limit), discarding the surplus.
    static void ReadValues(network::Stream& file, float* dest, int limit);
    static void WriteValues(network::Stream& file, const float* values, int count);

    network::NetContext& m_context;
    int m_frameSize = 0;
    float* m_ringStart = nullptr;
    float* m_current = nullptr;
    float* m_ringEnd = nullptr;
    float* m_savedFrame = nullptr;
    std::vector<float> m_ring;
    // Own weights, then extra weights: weight count + extra weight count floats.
    std::vector<float> m_weights;
    int m_weightCount = 0;
    int m_extraWeightCount = 0;
    int m_inputCount = 0;
    int m_outputCount = 0;
    float m_randomRange = 0.5f;
    float m_randomOffset = 0.0f;
    int m_frameCount = 1;
    bool m_weightsLocked = false;
    bool m_activityOwned = true;
    bool m_weightsKnownFinite = false;
    NetComponent* m_next = nullptr;
    DataAccess* m_activityProbe = nullptr;
    DataAccess* m_weightProbe = nullptr;
    DataAccess* m_extraWeightProbe = nullptr;
    network::ExternalLink<network::ComponentAccess> m_external;
};
