#pragma once

#include "network/components/axons/BiasAxon.h"

// An axon with a gain and a bias: y = beta x + b.
class LinearAxon : public BiasAxon {
public:
    explicit LinearAxon(network::NetContext& context) : BiasAxon(context) {}

    virtual void SetBeta(float beta) { m_beta = beta; }
    float GetBeta() const { return m_beta; }

    void Activate() override;
    void AddExternalParameters(network::ComponentCall& call) const override { call.beta = m_beta; }
    const char* GetPerformName() const override { return "performLinearAxon"; }
    const char* GetTypeName() const override { return "LinearAxon"; }

protected:
    float m_beta = 1.0f;
};
