#pragma once

#include "network/components/axons/BackBiasAxon.h"

class LinearAxon;

// Dual of LinearAxon: the error is scaled by the twin's beta, passed on and summed into the bias
// gradients. The derivative offset is added to the slope by the tanh dual.
class BackLinearAxon : public BackBiasAxon {
public:
    explicit BackLinearAxon(network::NetContext& context) : BackBiasAxon(context) {}

    void SetForwardTwin(Axon* twin) override;
    void Activate() override;
    const char* GetPerformName() const override { return "performBackLinearAxon"; }
    const char* GetTypeName() const override { return "BackLinearAxon"; }

    void SetDerivativeOffset(float offset) { m_derivativeOffset = offset; }
    float GetDerivativeOffset() const { return m_derivativeOffset; }

protected:
    float TwinBeta() const;

    LinearAxon* m_linearTwin = nullptr;
    float m_derivativeOffset = 0.0f;
};
