#pragma once

#include "network/components/axons/BackAxon.h"

// Dual of TDNNAxon: the error of tap j at time t receives that of tap j + 1 at time t + 1 (read
// from the memory component), and the error of tap 0 is passed on.
class BackTDNNAxon : public BackAxon {
public:
    explicit BackTDNNAxon(network::NetContext& context);

    // The taps follow the twin's; the counts themselves come from the twin.
    void SetTaps(int n);
    int GetTaps() const { return m_taps; }
    void AddExternalParameters(network::ComponentCall& call) const override
    {
        BackAxon::AddExternalParameters(call);
        call.taps = m_taps;
    }

    void Activate() override;
    const char* GetPerformName() const override { return "performBackTDNNAxon"; }
    const char* GetTypeName() const override { return "BackTDNNAxon"; }

protected:
    // The number of tap elements that may be read: n x taps, within the received error.
    int TapLimit() const;

    int m_taps = 1;
};
