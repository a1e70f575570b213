#pragma once

#include "network/components/axons/ContextAxon.h"

// A leaky integrator: y = beta ((1 - w) x + w m), m being this axon's previous activity.
class IntegratorAxon : public ContextAxon {
public:
    explicit IntegratorAxon(network::NetContext& context) : ContextAxon(context) {}

    void Activate() override;
    const char* GetTypeName() const override { return "IntegratorAxon"; }
};
