#pragma once

#include "network/components/criteria/Criterion.h"

#include <vector>

// The criterion of every learning network: the squared error weighted per channel and exemplar
// by recency within the pass, by the direction of change (a prediction moving the wrong way can
// count more) and by the magnitude of change (errors on large moves can count differently). The
// same weights scale the error handed to backpropagation. With all three scalings off it is the
// plain squared-error criterion.
//
// Weights: 2n; weight i is channel i's magnitude threshold, weight n + i its reference level (the
// value meaning "no change" in pre-differenced data). The network fills them before training.
class L2TemporalCriterion : public Criterion {
public:
    explicit L2TemporalCriterion(network::NetContext& context) : Criterion(context) {}

    void SetLargeChangeRightDirectionScale(float v) { m_largeRight = v; }
    void SetLargeChangeWrongDirectionScale(float v) { m_largeWrong = v; }
    void SetSmallChangeRightDirectionScale(float v) { m_smallRight = v; }
    void SetSmallChangeWrongDirectionScale(float v) { m_smallWrong = v; }
    void SetRightDirectionScale(float v) { m_right = v; }
    void SetWrongDirectionScale(float v) { m_wrong = v; }
    void SetLargeChangeScale(float v) { m_large = v; }
    void SetSmallChangeScale(float v) { m_small = v; }
    void SetDiscountRate(float v) { m_discountRate = v; }
    void SetSampleCount(int n) { m_sampleCount = n; }
    void SetCrossValidationSampleCount(int n) { m_crossValidationSampleCount = n; }
    void SetExemplarIndex(int k) { m_exemplarIndex = k; }
    void SetUseRecencyOfObservationScaling(bool on);
    void SetUseDirectionOfChangeScaling(bool on);
    void SetUseMagnitudeOfChangeScaling(bool on);
    void SetDataPreDifferenced(bool on);

    float GetLargeChangeRightDirectionScale() const { return m_largeRight; }
    float GetLargeChangeWrongDirectionScale() const { return m_largeWrong; }
    float GetSmallChangeRightDirectionScale() const { return m_smallRight; }
    float GetSmallChangeWrongDirectionScale() const { return m_smallWrong; }
    float GetRightDirectionScale() const { return m_right; }
    float GetWrongDirectionScale() const { return m_wrong; }
    float GetLargeChangeScale() const { return m_large; }
    float GetSmallChangeScale() const { return m_small; }
    float GetDiscountRate() const { return m_discountRate; }
    int GetSampleCount() const { return m_sampleCount; }
    int GetCrossValidationSampleCount() const { return m_crossValidationSampleCount; }
    int GetCurrentSampleCount() const { return m_currentSampleCount; }
    int GetExemplarIndex() const { return m_exemplarIndex; }
    bool GetDataPreDifferenced() const { return m_preDifferenced; }
    // Recency + 2 x direction + 4 x magnitude.
    int GetScalingMode() const { return m_mode; }
    // The weight of channel i for the exemplar whose cost was computed last.
    float GetExemplarWeight(int i) const;

    void ComputeCost() override;
    void ComputeError() override;
    void PrepareEpoch() override;
    float SetCrossValidationPass(int flag) override;
    void EndEpoch() override;
    void ClearActivity() override;
    void NotifyWeightProbes() override;
    void ReallocateActivity() override;
    const char* GetTypeName() const override { return "L2TemporalCriterion"; }

private:
    void UpdateMode();
    // Sizes the per-channel arrays the scaling mode needs.
    void AllocateArrays();

    float m_largeRight = 0.8f;
    float m_largeWrong = 1.5f;
    float m_smallRight = 0.5f;
    float m_smallWrong = 1.2f;
    float m_right = 0.5f;
    float m_wrong = 1.5f;
    float m_large = 1.5f;
    float m_small = 0.5f;
    float m_discountRate = 6.0f;
    bool m_recency = false;
    bool m_direction = false;
    bool m_magnitude = false;
    int m_mode = 0;
    bool m_preDifferenced = false;
    bool m_needsAllocation = true;
    std::vector<float> m_previousDesired;
    std::vector<float> m_previousOutput;
    std::vector<float> m_exemplarWeights;
    int m_sampleCount = 0;
    int m_crossValidationSampleCount = 0;
    int m_currentSampleCount = 0;
    int m_exemplarIndex = 0;
};
