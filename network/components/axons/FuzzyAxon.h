#pragma once

#include "network/components/axons/Axon.h"

#include <vector>

// Fuzzy units: output i is the smallest, over the inputs j, of a membership function of x_j with
// its own block of parameters (parametersPerFunction weights per pair of output and input, pair
// (i, j) at block i + j x outputs). The membership function is left to subclasses; the winner
// table records which input gave each output its value.
class FuzzyAxon : public Axon {
public:
    explicit FuzzyAxon(network::NetContext& context, int parametersPerFunction = 2);

    void Activate() override;
    void ReallocateActivity() override;
    const char* GetPerformName() const override { return "performFuzzyAxon"; }
    const char* GetTypeName() const override { return "FuzzyAxon"; }

    int GetParametersPerFunction() const { return m_parametersPerFunction; }
    int GetWinner(int output) const { return m_winners[static_cast<std::size_t>(output)]; }

protected:
    virtual float Membership(float x, const float* parameters) const = 0;

private:
    int m_parametersPerFunction;
    std::vector<int> m_winners;
    std::vector<float> m_inputs;
};
