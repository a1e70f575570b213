#pragma once

#include "network/components/LinearAxon.h"

// The hidden layer of every network: y = tanh(beta x + b).
class TanhAxon : public LinearAxon {
public:
    explicit TanhAxon(network::NetContext& context) : LinearAxon(context) {}

    void Activate() override;
    const char* GetTypeName() const override { return "TanhAxon"; }
};
