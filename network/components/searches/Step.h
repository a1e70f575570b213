#pragma once

#include "network/components/searches/GradientSearch.h"

#include <vector>

class DataAccess;

// Plain gradient steps: w_j += eta_j g_j (minus lambda w_j with weight decay). The step size is
// one for all weights or, with individual step sizes, one per weight.
class Step : public GradientSearch {
public:
    explicit Step(network::NetContext& context);

    virtual void SetIndividualStepSizes(bool on);

    void SetWeightCount(int n) override;
    const char* GetPerformName() const override { return "performStep"; }
    const char* GetTypeName() const override { return "Step"; }
    void Update(NetComponent* forward) override;
    void Reset() override;
    // Tells the dual's weight total and whether step sizes are individual.
    void FetchExternalData() override;
    void UpdateExternal(NetComponent* forward) override;

    void SetStepSize(float value);
    float GetStepSize() const { return m_baseStepSize; }
    void AddToStepSizes(float x);
    void ScaleStepSizes(float x);
    bool GetIndividualStepSizes() const { return m_individualStepSizes; }
    const std::vector<float>& StepSizes() const { return m_stepSizes; }
    // The probe views the step sizes, count x 1.
    void SetStepSizeProbe(DataAccess* probe);
    void SetWeightDecay(bool on) { m_weightDecay = on; }
    void SetDecayRate(float rate) { m_decayRate = rate; }
    bool GetWeightDecay() const { return m_weightDecay; }
    float GetDecayRate() const { return m_decayRate; }

protected:
    float StepSizeAt(int j) const { return m_stepSizes[m_individualStepSizes ? static_cast<std::size_t>(j) : 0]; }
    // w + change, less the decay when it is on.
    float Decayed(float w, float change) const { return m_weightDecay ? w + change - m_decayRate * w : w + change; }
    void AllocateStepSizes();
    // The call with the arrays of a step rule over forward's weights.
    network::SearchCall StepCall(NetComponent* forward, network::SearchCall::Kind kind);
    void DeliverStepSizes() const;

    float m_baseStepSize = 0.1f;
    std::vector<float> m_stepSizes;
    DataAccess* m_stepSizeProbe = nullptr;
    bool m_individualStepSizes = false;
    bool m_weightDecay = false;
    float m_decayRate = 0.01f;
};
