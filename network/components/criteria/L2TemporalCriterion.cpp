/*
 * Computes the squared error with a weight per channel and keeps those weights for the error
 * handed back. PrepareEpoch sizes the arrays, ComputeCost derives the weights and advances the
 * exemplar index, and ComputeError then reuses the weights while overwriting the outputs. That
 * order matters, because a cost computed after the error would read errors as outputs. EndEpoch
 * and ClearActivity set the index back to 0, where a new pass has no previous exemplar to compare
 * with.
 */
#include "network/components/criteria/L2TemporalCriterion.h"

#include <cmath>

void L2TemporalCriterion::UpdateMode()
{
    // Each flag owns one bit, so recency with magnitude gives 1 + 4 = 5, the case ComputeCost
    // switches on.
    m_mode = (m_recency ? 1 : 0) + (m_direction ? 2 : 0) + (m_magnitude ? 4 : 0);
}

void L2TemporalCriterion::SetUseRecencyOfObservationScaling(bool on)
{
    m_recency = on;
    m_needsAllocation = true;
    UpdateMode();
}

void L2TemporalCriterion::SetUseDirectionOfChangeScaling(bool on)
{
    m_direction = on;
    m_needsAllocation = true;
    UpdateMode();
}

void L2TemporalCriterion::SetUseMagnitudeOfChangeScaling(bool on)
{
    m_magnitude = on;
    m_needsAllocation = true;
    UpdateMode();
}

void L2TemporalCriterion::SetDataPreDifferenced(bool on)
{
    m_preDifferenced = on;
    m_needsAllocation = true;
}

float L2TemporalCriterion::GetExemplarWeight(int i) const
{
    // An index outside the array, or an array not yet sized, yields the neutral weight 1.
    return i >= 0 && i < static_cast<int>(m_exemplarWeights.size()) ? m_exemplarWeights[static_cast<std::size_t>(i)]
                                                                    : 1.0f;
}

void L2TemporalCriterion::AllocateArrays()
{
    const std::size_t n = static_cast<std::size_t>(m_outputCount);
    // The previous values are only read from the second exemplar of a pass on, after they were
    // written, so their start contents do not matter.
    m_previousDesired.assign((m_direction || m_magnitude) ? n : 0, 0.0f);
    // Only the direction test compares outputs between exemplars; the magnitude test needs the
    // previous desired values alone.
    m_previousOutput.assign(m_direction ? n : 0, 0.0f);
    m_exemplarWeights.assign(n, 1.0f);
}

void L2TemporalCriterion::PrepareEpoch()
{
    if (m_needsAllocation) {
        AllocateArrays();
        m_needsAllocation = false;
    }
    // Selects the training count again, which a cross-validation pass may have replaced.
    m_currentSampleCount = m_sampleCount;
}

void L2TemporalCriterion::ComputeCost()
{
    const std::size_t n = static_cast<std::size_t>(m_outputCount);
    // A flag changed without PrepareEpoch: size the arrays now rather than read past them.
    if (m_exemplarWeights.size() != n || ((m_direction || m_magnitude) && m_previousDesired.size() != n) ||
        (m_direction && m_previousOutput.size() != n))
        AllocateArrays();

    if (m_mode == 0 && m_exemplarWeights.size() == n) {
        // The plain squared error (every training run's setting): every weight is 1.
        const float* d = m_desired.data();
        const float* y = m_current;
        for (std::size_t i = 0; i < n; ++i) {
            m_exemplarWeights[i] = 1.0f;
            const float diff = d[i] - y[i];
            m_exemplarCost += 0.5f * diff * diff;
        }
        ++m_exemplarIndex;
        Criterion::ComputeCost();
        return;
    }

    const int k = m_exemplarIndex;
    // The recency weight, only where the recency scaling is on.
    float r = 1.0f;
    if (m_recency) {
        const float s = m_discountRate;
        // The exponent falls linearly over the pass, so later exemplars weigh more. With s = 6 and
        // 100 samples, k = 0 gives 5.88 and a weight near 0.003, k = 49 gives 0 and 0.5, and k =
        // 99 gives -6 and about 0.998.
        const float exponent = s - 2.0f * s * static_cast<float>(k + 1) / static_cast<float>(m_currentSampleCount);
        r = static_cast<float>(1.0 / (std::exp(static_cast<double>(exponent)) + 1.0));
    }

    const float* d = m_desired.data();
    const float* y = m_current;
    // Thresholds fill the first n weights and references the next n. With fewer than 2n weights
    // both count as 0.
    const float* threshold = static_cast<std::size_t>(m_weightCount) >= 2 * n ? m_weights.data() : nullptr;
    const float* reference = threshold ? m_weights.data() + n : nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        const float t = threshold ? threshold[i] : 0.0f;
        const float ref = reference ? reference[i] : 0.0f;
        bool first = false;
        bool right = false;
        bool large = false;
        // Pre-differenced values are changes already, so even the first exemplar is judged. The
        // direction is right when d and y lie strictly on the same side of the reference: with
        // reference 0.5, d = 0.7 and y = 0.6 agree.
        if (m_preDifferenced) {
            right = (d[i] - ref) * (y[i] - ref) > 0.0f;
            large = t < std::fabs(d[i]);
        } else if (k == 0) {
            first = true;
        } else {
            // Suppose d goes from 1.0 to 1.3 while y goes from 1.1 to 1.0: the changes 0.3 and
            // -0.1 have a negative product, so the direction is wrong. A threshold of 0.2 makes
            // the move large. If either change is 0, the direction counts as wrong too.
            const float change = d[i] - (m_previousDesired.empty() ? 0.0f : m_previousDesired[i]);
            right = m_direction && change * (y[i] - m_previousOutput[i]) > 0.0f;
            large = t < std::fabs(change);
        }
        const float direction = first ? 1.0f : (right ? m_right : m_wrong);
        const float magnitude = first ? 1.0f : (large ? m_large : m_small);
        // Direction and magnitude together use their own four scales, not the product of the
        // separate ones: by default a large move in the right direction weighs 0.8, not 0.5 * 1.5
        // = 0.75.
        const float combined =
            first ? 1.0f : (large ? (right ? m_largeRight : m_largeWrong) : (right ? m_smallRight : m_smallWrong));
        float w = 1.0f;
        switch (m_mode) {
        case 1:
            w = r;
            break;
        case 2:
            w = direction;
            break;
        case 3:
            w = r * direction;
            break;
        case 4:
            w = magnitude;
            break;
        case 5:
            w = r * magnitude;
            break;
        case 6:
            w = combined;
            break;
        case 7:
            w = r * combined;
            break;
        default:
            break;
        }
        // Kept for ComputeError, so that cost and error of one exemplar carry the same weight.
        m_exemplarWeights[i] = w;
        const float diff = d[i] - y[i];
        m_exemplarCost += 0.5f * w * diff * diff;
    }
    // The previous values are replaced only after the loop, which still compares against them.
    // Pre-differenced data needs no predecessor.
    if (!m_preDifferenced) {
        if (m_direction || m_magnitude)
            for (std::size_t i = 0; i < n; ++i)
                m_previousDesired[i] = d[i];
        if (m_direction)
            for (std::size_t i = 0; i < n; ++i)
                m_previousOutput[i] = y[i];
    }
    ++m_exemplarIndex;
    Criterion::ComputeCost();
}

void L2TemporalCriterion::ComputeError()
{
    const float* d = m_desired.data();
    const int n = m_outputCount;
    if (static_cast<int>(m_exemplarWeights.size()) >= n) {
        const float* w = m_exemplarWeights.data();
        for (int i = 0; i < n; ++i)
            m_current[i] = (d[i] - m_current[i]) * w[i];
        return;
    }
    for (int i = 0; i < n; ++i)
        m_current[i] = (d[i] - m_current[i]) * GetExemplarWeight(i);
}

float L2TemporalCriterion::SetCrossValidationPass(int flag)
{
    if (flag) {
        // The recency weight depends on the position relative to the pass length, so a validation
        // pass needs its own count and starts from exemplar 0.
        m_currentSampleCount = m_crossValidationSampleCount;
        m_exemplarIndex = 0;
    } else {
        m_currentSampleCount = m_sampleCount;
    }
    return Criterion::SetCrossValidationPass(flag);
}

void L2TemporalCriterion::EndEpoch()
{
    m_exemplarIndex = 0;
    Criterion::EndEpoch();
}

void L2TemporalCriterion::ClearActivity()
{
    m_exemplarIndex = 0;
    Criterion::ClearActivity();
}

void L2TemporalCriterion::NotifyWeightProbes()
{
    m_needsAllocation = true;
    Criterion::NotifyWeightProbes();
}

void L2TemporalCriterion::ReallocateActivity()
{
    // Two weights per input make room for a threshold and a reference level each.
    SetWeightCount(2 * m_inputCount, false);
    Criterion::ReallocateActivity();
}
