#pragma once

#include "network/components/searches/Quickprop.h"

// Delta-bar-delta: each weight has its own step size, which grows by kappa while the gradient
// keeps the sign of its smoothed history (delta bar) and shrinks by the fraction phi when it
// turns; the momentum step then follows with the new step sizes.
class DeltaBarDelta : public Quickprop {
public:
    explicit DeltaBarDelta(network::NetContext& context);

    // Step sizes are always individual.
    void SetIndividualStepSizes(bool) override {}
    // The momentum behaviour (not the growth factor of Quickprop).
    void SetMomentum(float value) override { Momentum::SetMomentum(value); }
    const char* GetPerformName() const override { return "performDeltaBarDelta"; }
    const char* GetTypeName() const override { return "DeltaBarDelta"; }
    void Update(NetComponent* forward) override;
    void Reset() override;
    // The record adapts the step sizes only; the momentum step follows as always.
    void UpdateExternal(NetComponent* forward) override;

    void SetIncrement(float kappa) { m_increment = kappa; }
    void SetDecrement(float phi) { m_decrement = phi; }
    void SetSmoothing(float theta) { m_smoothing = theta; }
    float GetIncrement() const { return m_increment; }
    float GetDecrement() const { return m_decrement; }
    float GetSmoothing() const { return m_smoothing; }

private:
    float m_increment = 0.01f;
    float m_decrement = 0.1f;
    float m_smoothing = 0.5f;
};
