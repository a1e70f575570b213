#pragma once

#include "network/components/criteria/Criterion.h"

// The p-norm criterion: cost (1 / p) sum |d - y|^p, error (d - y) |d - y|^(p - 2); p is at
// least 2 (5 by default).
class LpCriterion : public Criterion {
public:
    explicit LpCriterion(network::NetContext& context) : Criterion(context) {}

    void ComputeCost() override;
    void ComputeError() override;
    const char* GetTypeName() const override { return "LpCriterion"; }

    void SetExponent(int p) { m_exponent = p < 2 ? 2 : p; }
    int GetExponent() const { return m_exponent; }

private:
    int m_exponent = 5;
};
