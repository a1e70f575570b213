#pragma once

#include "network/components/Axon.h"

// An axon that adds one bias weight per element: y = x + b. The output axon of every network.
class BiasAxon : public Axon {
public:
    explicit BiasAxon(network::NetContext& context) : Axon(context) {}

    void Activate() override;
    // Sizes the biases to the input count before the ring.
    void ReallocateActivity() override;
    const char* GetPerformName() const override { return "performBiasAxon"; }
    const char* GetTypeName() const override { return "BiasAxon"; }
};
