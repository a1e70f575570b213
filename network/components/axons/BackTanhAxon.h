#pragma once

#include "network/components/axons/BackLinearAxon.h"

// Dual of TanhAxon: c = beta (1 - y^2 + d) delta with y the twin's output and d the derivative
// offset (which keeps saturated units learning); c is passed on and summed into the bias
// gradients.
class BackTanhAxon : public BackLinearAxon {
public:
    explicit BackTanhAxon(network::NetContext& context) : BackLinearAxon(context) {}

    void Activate() override;
    const char* GetTypeName() const override { return "BackTanhAxon"; }
};
