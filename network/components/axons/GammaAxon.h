#pragma once

#include "network/components/axons/TDNNAxon.h"

// A memory axon whose taps are a cascade of leaky integrators with one parameter mu per input
// channel: y_k(t) = mu y_(k-1)(t-1) + (1 - mu) y_k(t-1). With mu = 1 it is a plain delay line,
// which is where it starts; mu stays within 0.1 to 1.9.
class GammaAxon : public TDNNAxon {
public:
    explicit GammaAxon(network::NetContext& context) : TDNNAxon(context) {}

    void Activate() override;
    void ReallocateActivity() override;
    void RandomizeWeights() override;
    void ClearInvalidWeights() override;
    const char* GetPerformName() const override { return "performGammaAxon"; }
    const char* GetTypeName() const override { return "GammaAxon"; }

protected:
    // The value every mu starts from.
    virtual float StartValue() const { return 1.0f; }
};
