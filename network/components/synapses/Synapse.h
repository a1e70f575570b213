#pragma once

#include "network/components/NetComponent.h"

#include <algorithm>

// A connection from one sender axon to one receiver axon. It does not copy the sender's output:
// it views the sender's ring, lagged by its frame count, and when it fires it adds its
// contribution into the receiver's current frame and fires the receiver. Synapse itself connects
// element to element; its output count is the sender's output count and its input count the
// receiver's input count. A lagged synapse (frame count > 0) is fired by its owner, not by its
// sender.
class Synapse : public NetComponent {
public:
    explicit Synapse(network::NetContext& context);
    ~Synapse() override;

    // Sizes the weights from the two axons (none in Synapse), then updates the external record.
    virtual void ResizeWeights() { UpdateExternalAccess(); }
    // In place of Propagate while an external record is attached: the record's compute function
    // with the sender's output and shape and the receiver's frame and shape.
    virtual void ComputeExternally();
    // Adds the contribution into the receiver's current frame.
    virtual void Propagate();
    // Tells the record the sender's and the receiver's rows and columns, once both are known.
    void FetchExternalData() override;

    // The memory state of a lagged synapse, read back from version 124 on.
    void ReadParameters(network::Stream& file, std::uint16_t version) override;
    void WriteParameters(network::Stream& file) override;
    const char* GetPerformName() const override { return "performSynapse"; }
    const char* GetTypeName() const override { return "Synapse"; }
    void ResetMemory() override;
    bool IsSynapseKind() const override { return true; }
    FireProtocol GetFireProtocol() const override { return FireProtocol::Synapse; }
    // A subclass that overrides Fire answers Custom from GetFireProtocol unless its Fire only adds
    // the delivery of the weight probes after it.
    void Fire() override;
    void SetInputCount(int) override {}
    void SetOutputCount(int) override {}
    void AddInputConnection(NetComponent* sender) override;
    void AddReceiver(NetComponent* receiver) override;
    void RemoveInputConnection(NetComponent* sender) override;
    void RemoveReceiver(NetComponent* receiver) override;
    void SetFrameCount(int n) override;

    // Takes the counts and the view again after an axon was resized.
    void UpdateDimensions();
    NetComponent* GetSender() const { return m_sender; }
    NetComponent* GetReceiver() const { return m_receiver; }

protected:
    // The rows and columns of a connected component (an axon's own, else its outputs x 1).
    static void ShapeOf(const NetComponent* component, int& rows, int& columns);
    // The call of the synapse kinds: the sender's output and shape, the receiver's frame and shape.
    network::ComponentCall SynapseCall(network::ComponentCall::Kind kind);
    // The receiver's current frame and the number of elements that may be written there.
    float* ReceiverFrame() const { return m_receiver ? m_receiver->ActivityAt(0) : nullptr; }
    int ReceiverLimit() const
    {
        return m_receiver && m_receiver->ActivityAt(0) ? std::min(m_inputCount, m_receiver->GetFrameSize()) : 0;
    }

    NetComponent* m_sender = nullptr;
    NetComponent* m_receiver = nullptr;
};
