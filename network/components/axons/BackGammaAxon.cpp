#include "network/components/axons/BackGammaAxon.h"

void BackGammaAxon::Activate()
{
    if (!m_twin)
        return;
    const int n = m_outputCount;
    const float* mu = m_twin->WeightAt(0);
    const float* y = m_twin->ActivityAt(0);
    const float* m = m_memory->ActivityAt(0);
    float* g = m_weights.data();
    const int last = TapLimit() - n;
    for (int k = 0; k < last; ++k) {
        const int j = k % n;
        m_current[k] += mu[j] * m[k + n];
        m_current[k + n] += (1.0f - mu[j]) * m[k + n];
        g[j] += (y[k] - y[k + n]) * m[k + n];
    }
}

void BackGammaAxon::ReallocateActivity()
{
    SetWeightCount(m_outputCount, false);
    BackTDNNAxon::ReallocateActivity();
}
