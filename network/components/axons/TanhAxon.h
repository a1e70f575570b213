#pragma once

#include "network/components/axons/FloatTanh.h"
#include "network/components/axons/LinearAxon.h"

// The hidden layer of every network: y = tanh(beta x + b).
class TanhAxon : public LinearAxon {
public:
    explicit TanhAxon(network::NetContext& context) : LinearAxon(context) {}

    // Defined here so that the firing plan's step for this class can inline it.
    void Activate() override { network::BiasedTanhInPlace(m_current, m_weights.data(), m_beta, m_outputCount); }
    const char* GetTypeName() const override { return "TanhAxon"; }
};
