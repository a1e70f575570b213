#pragma once

#include "network/components/ElementLoops.h"
#include "network/components/NetComponent.h"

#include <vector>

// A layer of processing elements. Each step it waits until every input connection has added its
// contribution into the current frame, applies its activation to that frame in place, hands the
// result to its receivers (the last connected first) and steps to a fresh, zeroed frame. The
// result of a step therefore lies one frame back once the axon has fired.
class Axon : public NetComponent {
public:
    static constexpr int kMaxReceivers = 128;

    explicit Axon(network::NetContext& context);

    // next component's current frame[i] += own current frame[i] for i < output count.
    virtual void AddActivityToNext();
    // The activation, in place on the current frame (identity here).
    virtual void Activate() {}
    // (Re)allocates the ring of frame count + 1 frames of max(input, output) floats, then
    // updates the external record.
    virtual void ReallocateActivity();
    // In place of Activate while an external record is attached: the record's compute function
    // with the current frame, rows and columns and the class's parameters.
    virtual void ComputeExternally();
    // The class's parameters for the record's compute function (beta, memory frame and taps);
    // the base fills what every component passes.
    virtual void AddExternalParameters(network::ComponentCall& call) const;
    // Tells the record the rows and columns.
    void FetchExternalData() override;

    // Reads rows and columns (each 1 to 1000000) and applies them, then the weights.
    void ReadWeights(network::Stream& file, std::uint16_t version) override;
    void WriteWeights(network::Stream& file) override;
    const char* GetPerformName() const override { return "performAxon"; }
    const char* GetTypeName() const override { return "Axon"; }
    bool IsAxonKind() const override { return true; }
    FireProtocol GetFireProtocol() const override { return FireProtocol::Axon; }
    // A subclass that overrides Fire answers Custom from GetFireProtocol unless its Fire only adds
    // the delivery of the weight probes after it.
    void Fire() override;
    void FireWithoutData() override;
    // Inline, so that the duals' frame steps, which end with it, make no further call.
    void StepActivityForward() override
    {
        StepFrameForward();
        if (m_current)
            network::ClearFrame(m_current, m_frameSize);
    }
    void NotifyActivityProbe() override;
    void SetInputCount(int n) override;
    void SetOutputCount(int) override {}
    void SetFrameCount(int n) override;
    void AddInputConnection(NetComponent* component) override;
    void RemoveInputConnection(NetComponent* component) override;
    // A lagged synapse is refused: its owner fires it. More than kMaxReceivers throws
    // std::length_error.
    void AddReceiver(NetComponent* component) override;
    void RemoveReceiver(NetComponent* component) override;

    int GetRows() const { return m_rows; }
    int GetColumns() const { return m_columns; }
    void SetRows(int n);
    void SetColumns(int n);
    int GetInputConnectionCount() const { return m_inputConnections; }
    int GetReceiverCount() const { return static_cast<int>(m_receivers.size()); }
    NetComponent* GetReceiver(int i) const { return m_receivers[static_cast<std::size_t>(i)]; }

protected:
    friend class network::FiringPlan;

    // Steps 2 to 6 of the firing protocol: activate, probe, receivers, step forward.
    void FireNow();
    struct Shape {
        int rows;
        int columns;
    };
    // Reads "%d" rows and "%d" columns and checks them: each 1 to 1000000, rows x columns x taps
    // an int and no more elements than the file has bytes (a section cannot size a component
    // beyond what its file could describe); network::DataError otherwise.
    static Shape ReadShape(network::Stream& file, int taps);
    // Sets rows and columns together (checked by ReadShape and CheckShape), so no mixed size is
    // ever made.
    void ApplyShape(const Shape& shape);
    // Refuses (network::DataError) a shape read from a file that this component cannot hold.
    virtual void CheckShape(const Shape&) const {}
    // Reads rows and columns with ReadShape and applies them.
    void ReadDimensions(network::Stream& file);
    // Reads "%d" taps and checks their range (memory axons).
    static int ReadTaps(network::Stream& file);

    int m_rows = 0;
    int m_columns = 1;
    int m_emptyArrivals = 0;
    int m_arrivals = 0;
    int m_inputConnections = 0;
    std::vector<NetComponent*> m_receivers;
    // Per receiver: whether it is an axon (then this axon's output is added into it first).
    std::vector<char> m_receiverIsAxon;
};
