#pragma once

#include "network/components/synapses/BackSynapse.h"

class Momentum;

// Dual of FullSynapse: passes W^T x to the dual of the twin's sender and sums the outer product
// x y^T (x the error at the twin's receiver, y the twin's sender output) into gradients laid out
// as the twin's weights.
class BackFullSynapse : public BackSynapse {
public:
    explicit BackFullSynapse(network::NetContext& context) : BackSynapse(context) {}

    void ResizeWeights() override;
    void Propagate() override;
    const char* GetPerformName() const override { return "performBackFullSynapse"; }
    const char* GetTypeName() const override { return "BackFullSynapse"; }
    // The search that steps the twin's weights in this dual's backward pass while it is set to
    // (on-line training); null for the plain backward step.
    // The steps of a training pass are prepared here, with the shape this dual passes.
    void SetStepSearch(Momentum* search);

private:
    // The shape of the backward step (rows x columns of the twin's weights) when all of its
    // arrays are in place, else false.
    bool StepShape(int& rows, int& columns) const;

    Momentum* m_stepSearch = nullptr;
    bool m_stepPrepared = false;
};
