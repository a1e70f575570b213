/*
 * Runs the filter cascade in place, one channel at a time, combining this step's lower tap with
 * the previous frame held by the memory.
 */
#include "network/components/axons/LaguarreAxon.h"

#include <cmath>

void LaguarreAxon::Activate()
{
    const int n = m_inputCount;
    const float* mu = m_weights.data();
    const float* m = m_memory->ActivityAt(0);
    for (int j = 0; j < n; ++j) {
        const float u = mu[j];
        // The limit of 0.99 on the magnitude of mu keeps the root's argument positive; mu 0.6
        // gives 0.8.
        const float a = static_cast<float>(std::sqrt(static_cast<double>(1.0f - u * u)));
        m_current[j] = a * m_current[j] + u * m[j];
        // Taps must ascend, because each reads the tap below as already updated for this step.
        for (int k = 1; k < m_taps; ++k) {
            const int b = k * n + j;
            m_current[b] = u * m[b] + m[b - n] - u * m_current[b - n];
        }
    }
}

void LaguarreAxon::ClearInvalidWeights()
{
    for (float& mu : OwnWeights()) {
        // NaN ends up as -0.99.
        if (mu > 0.99f)
            mu = 0.99f;
        else if (!(mu >= -0.99f))
            mu = -0.99f;
    }
    TDNNAxon::ClearInvalidWeights();
}
