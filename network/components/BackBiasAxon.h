#pragma once

#include "network/components/BackAxon.h"

// Dual of BiasAxon: the error passes unchanged and is summed into one gradient per bias.
class BackBiasAxon : public BackAxon {
public:
    explicit BackBiasAxon(network::NetContext& context) : BackAxon(context) {}

    void Activate() override;
    void ReallocateActivity() override;
    const char* GetPerformName() const override { return "performBackBiasAxon"; }
    const char* GetTypeName() const override { return "BackBiasAxon"; }
};
