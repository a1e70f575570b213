#pragma once

#include "network/components/criteria/Criterion.h"

// The squared-error criterion: cost 0.5 sum (d - y)^2, error d - y.
class L2Criterion : public Criterion {
public:
    explicit L2Criterion(network::NetContext& context) : Criterion(context) {}

    void ComputeCost() override;
    void ComputeError() override;
    const char* GetTypeName() const override { return "L2Criterion"; }
};
