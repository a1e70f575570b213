#pragma once

#include "network/components/axons/BackAxon.h"

class Momentum;

// Dual of BiasAxon: the error passes unchanged and is summed into one gradient per bias.
class BackBiasAxon : public BackAxon {
public:
    explicit BackBiasAxon(network::NetContext& context) : BackAxon(context) {}

    void Activate() override;
    void ReallocateActivity() override;
    const char* GetPerformName() const override { return "performBackBiasAxon"; }
    const char* GetTypeName() const override { return "BackBiasAxon"; }
    // The search that steps the twin's biases as this dual sums their gradients while it is set to
    // (on-line training); null for the plain sum. Only for duals whose twin's biases nothing reads
    // in the backward pass.
    // The steps of a training pass are prepared here.
    void SetStepSearch(Momentum* search);

protected:
    // g += c over the input count, or the step search's fused step of it.
    void AddGradients(const float* c);

private:
    Momentum* m_stepSearch = nullptr;
    bool m_stepPrepared = false;
};
