#pragma once

#include "network/components/axons/BackContextAxon.h"

// Dual of IntegratorAxon: delta := beta ((1 - w) delta + w m). The gain gradient is the true
// derivative of y = beta ((1 - w) x + w y(t-1)), summed in the time-shifted form the other
// memory duals use: y (m - delta / beta) / (1 - w)^2 per step, which needs neither the twin's
// overwritten input nor its previous frame.
class BackIntegratorAxon : public BackContextAxon {
public:
    explicit BackIntegratorAxon(network::NetContext& context) : BackContextAxon(context) {}

    void Activate() override;
    const char* GetTypeName() const override { return "BackIntegratorAxon"; }
};
