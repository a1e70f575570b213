#pragma once

#include "network/components/axons/BackLinearAxon.h"

// Dual of ContextAxon: delta := beta (w m + delta), m being the error this dual computed for the
// following time step; the gain gradients sum beta m y with y the twin's output.
class BackContextAxon : public BackLinearAxon {
public:
    explicit BackContextAxon(network::NetContext& context);

    void Activate() override;
    // One gradient per gain (the twin's input count), then the ring and the memory.
    void ReallocateActivity() override;
    const char* GetPerformName() const override { return "performBackContextAxon"; }
    const char* GetTypeName() const override { return "BackContextAxon"; }
};
