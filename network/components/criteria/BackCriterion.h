#pragma once

#include "network/components/axons/BackAxon.h"

// The head of the backpropagation plane: its twin is the criterion, whose activity holds the
// error vector after it fired; the dual copies that error and hands it to the output axon's dual.
class BackCriterion : public BackAxon {
public:
    explicit BackCriterion(network::NetContext& context) : BackAxon(context) {}

    void Activate() override;
    const char* GetPerformName() const override { return nullptr; }
    const char* GetTypeName() const override { return "BackCriterion"; }
};
