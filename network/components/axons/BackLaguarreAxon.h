#pragma once

#include "network/components/axons/BackGammaAxon.h"

// Dual of LaguarreAxon: runs the filter cascade backwards, from the last tap down to tap 0, whose
// error is scaled by a = sqrt(1 - mu^2) and passed on. The mu gradient includes the derivative of
// a itself, -(mu / a) x A_0, in the same time-shifted form as the rest of the sum.
class BackLaguarreAxon : public BackGammaAxon {
public:
    explicit BackLaguarreAxon(network::NetContext& context) : BackGammaAxon(context) {}

    void Activate() override;
    const char* GetTypeName() const override { return "BackLaguarreAxon"; }
};
