#pragma once

#include "network/components/axons/Axon.h"

// Multiplies the two halves of its input element by element: y_i = x_i x_(i+n), n being the
// output count (half the input count).
class MultiplyAxon : public Axon {
public:
    explicit MultiplyAxon(network::NetContext& context);

    void Activate() override;
    void SetInputCount(int n) override;
    const char* GetTypeName() const override { return "MultiplyAxon"; }
};
