/*
 * Blends each tap from the previous step's values of the tap below and of the tap itself, weighted
 * by the channel's mu. Activate does not write tap 0. Allocation and randomizing both take the
 * initial mu from StartValue, which a subclass can override.
 */
#include "network/components/axons/GammaAxon.h"

#include <algorithm>

void GammaAxon::Activate()
{
    const int n = m_inputCount;
    const float* mu = m_weights.data();
    const float* m = m_memory->ActivityAt(0);
    // With mu 0.5, a previous lower tap of 4 and a previous own value of 2 give 3.
    for (int k = 1; k < m_taps; ++k)
        for (int j = 0; j < n; ++j)
            m_current[k * n + j] = mu[j] * m[(k - 1) * n + j] + (1.0f - mu[j]) * m[k * n + j];
}

void GammaAxon::ReallocateActivity()
{
    // A reallocation with the same input count, such as a change of taps, keeps the current mu
    // values.
    if (GetWeightCount() != m_inputCount) {
        SetWeightCount(m_inputCount, false);
        std::fill_n(m_weights.begin(), m_weightCount, StartValue());
    }
    TDNNAxon::ReallocateActivity();
}

void GammaAxon::RandomizeWeights()
{
    // The base draws from the generator as every component does, so seeded runs stay in step.
    TDNNAxon::RandomizeWeights();
    if (!m_weightsLocked) {
        std::fill_n(m_weights.begin(), m_weightCount, StartValue());
        DeliverWeightProbes();
    }
}

void GammaAxon::ClearInvalidWeights()
{
    for (float& mu : OwnWeights()) {
        // NaN fails both comparisons and so becomes 0.1.
        if (mu > 1.9f)
            mu = 1.9f;
        else if (!(mu >= 0.1f))
            mu = 0.1f;
    }
    TDNNAxon::ClearInvalidWeights();
}
