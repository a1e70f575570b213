#pragma once

#include "network/components/axons/Axon.h"

#include <memory>

// A memory axon: a tapped delay line. Its output holds taps copies of the input, tap k being the
// input k steps back, read through a memory component that views the axon's own ring lagged by
// one step (no copying of history). Output count = input count x taps.
class TDNNAxon : public Axon {
public:
    static constexpr int kDelay = 1;

    explicit TDNNAxon(network::NetContext& context);
    ~TDNNAxon() override;

    void SetTaps(int n);
    int GetTaps() const { return m_taps; }

    void Activate() override;
    void AddExternalParameters(network::ComponentCall& call) const override
    {
        call.memory = m_memory->ActivityAt(0);
        call.taps = m_taps;
    }
    void ReallocateActivity() override;
    // Reads the taps (1 to 1000000) first, then as every axon.
    void ReadWeights(network::Stream& file, std::uint16_t version) override;
    void WriteWeights(network::Stream& file) override;
    void ReadParameters(network::Stream& file, std::uint16_t version) override;
    void WriteParameters(network::Stream& file) override;
    const char* GetPerformName() const override { return "performTDNNAxon"; }
    const char* GetTypeName() const override { return "TDNNAxon"; }
    void NotifyActivityProbe() override;
    void SetInputCount(int n) override;
    void SetFrameCount(int n) override;
    void ResetMemory() override;
    bool HasPlainPosition() const override { return false; }
    void SaveActivityPosition() override;
    void RestoreActivityPosition() override;
    void StepActivityBack() override;
    void StepActivityForward() override;

    NetComponent& Memory() const { return *m_memory; }

protected:
    std::unique_ptr<NetComponent> m_memory;
    int m_taps = 1;
};
