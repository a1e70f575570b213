#pragma once

#include "network/components/axons/LinearAxon.h"

// Normalised exponentials: y_i = exp(beta x_i) / sum exp(beta x_j), beta x clipped to -88 .. 88
// so that no term overflows. It keeps biases but does not add them (they start at 0).
class SoftMaxAxon : public LinearAxon {
public:
    explicit SoftMaxAxon(network::NetContext& context);

    void Activate() override;
    const char* GetTypeName() const override { return "SoftMaxAxon"; }
};
