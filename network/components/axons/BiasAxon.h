#pragma once

#include "network/components/axons/Axon.h"

// An axon that adds one bias weight per element: y = x + b. The output axon of every network.
class BiasAxon : public Axon {
public:
    explicit BiasAxon(network::NetContext& context) : Axon(context) {}

    // Defined here so that the firing plan's step for this class can inline it.
    void Activate() override
    {
        const float* b = m_weights.data();
        for (int i = 0; i < m_outputCount; ++i)
            m_current[i] = m_current[i] + b[i];
    }
    // Sizes the biases to the input count before the ring.
    void ReallocateActivity() override;
    const char* GetPerformName() const override { return "performBiasAxon"; }
    const char* GetTypeName() const override { return "BiasAxon"; }
};
