#pragma once

#include "network/components/axons/LinearAxon.h"

#include <memory>

// A context layer that feeds back its own previous activity through one gain per element:
// y = beta (x + w m), m being this axon's activity one step earlier. Its memory component views
// the axon's own ring lagged by one step; the gains stay within 0.01 to 0.99.
class ContextAxon : public LinearAxon {
public:
    static constexpr int kDelay = 1;

    explicit ContextAxon(network::NetContext& context);
    ~ContextAxon() override;

    void Activate() override;
    void AddExternalParameters(network::ComponentCall& call) const override
    {
        LinearAxon::AddExternalParameters(call);
        call.memory = m_memory->ActivityAt(0);
    }
    // Sizes the gains, allocates the ring, clips the gains and re-attaches the memory.
    void ReallocateActivity() override;
    const char* GetPerformName() const override { return "performContextAxon"; }
    const char* GetTypeName() const override { return "ContextAxon"; }
    void ClearInvalidWeights() override;
    void ResetMemory() override;
    bool HasPlainPosition() const override { return false; }
    void SaveActivityPosition() override;
    void RestoreActivityPosition() override;
    void StepActivityBack() override;
    void StepActivityForward() override;
    // The memory state: "%d " output count and the memory frame, read back from version 124 on.
    void ReadParameters(network::Stream& file, std::uint16_t version) override;
    void WriteParameters(network::Stream& file) override;

    NetComponent& Memory() const { return *m_memory; }

protected:
    std::unique_ptr<NetComponent> m_memory;
};
