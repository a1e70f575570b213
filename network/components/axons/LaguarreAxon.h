#pragma once

#include "network/components/axons/GammaAxon.h"

// A memory axon whose taps form a Laguerre filter cascade with one parameter mu per input channel:
// y_0(t) = sqrt(1 - mu^2) x(t) + mu y_0(t-1) and
// y_k(t) = mu y_k(t-1) + y_(k-1)(t-1) - mu y_(k-1)(t). With mu = 0 it is a plain delay line,
// which is where it starts; mu stays within -0.99 to 0.99.
class LaguarreAxon : public GammaAxon {
public:
    explicit LaguarreAxon(network::NetContext& context) : GammaAxon(context) {}

    void Activate() override;
    void ClearInvalidWeights() override;
    const char* GetTypeName() const override { return "LaguarreAxon"; }

protected:
    float StartValue() const override { return 0.0f; }
};
