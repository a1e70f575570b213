#pragma once

#include "network/components/synapses/Unsupervised.h"

// Hebbian learning: W_ik += eta t_i x_k, t being the target vector (the receiver's output, or
// the own target).
class HebbianUnsupervised : public Unsupervised {
public:
    explicit HebbianUnsupervised(network::NetContext& context) : Unsupervised(context) {}

    void Learn() override;
    // As the base, with the target vector in place of the receiver's frame.
    void LearnExternal() override;
    const char* GetTypeName() const override { return "HebbianUnsupervised"; }
};
