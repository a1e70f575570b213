#pragma once

#include "network/components/Synapse.h"

// The synapse of every network: a full weight matrix, row-major by receiver element (weight
// j x outputs + i connects sender element i to receiver element j).
class FullSynapse : public Synapse {
public:
    explicit FullSynapse(network::NetContext& context) : Synapse(context) {}

    void ResizeWeights() override;
    void Propagate() override;
    void NotifyWeightProbes() override;
    const char* GetPerformName() const override { return "performFullSynapse"; }
    const char* GetTypeName() const override { return "FullSynapse"; }
};
