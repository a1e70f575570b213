#include "network/components/axons/BackLaguarreAxon.h"

#include <cmath>

void BackLaguarreAxon::Activate()
{
    if (!m_twin)
        return;
    const int n = m_outputCount;
    if (n <= 0)
        return;
    const int taps = TapLimit() / n;
    const float* mu = m_twin->WeightAt(0);
    const float* y = m_twin->ActivityAt(0);
    const float* m = m_memory->ActivityAt(0);
    float* g = m_weights.data();
    for (int i = 0; i < n; ++i) {
        const float u = mu[i];
        const float a = static_cast<float>(std::sqrt(static_cast<double>(1.0f - u * u)));
        for (int k = taps - 1; k > 0; --k) {
            const int b = i + k * n;
            m_current[b] += u * m[b];
            m_current[b - n] += m[b] - u * m_current[b];
            g[i] += m[b] * y[b] - m_current[b] * y[b - n];
        }
        // Tap 0: the stored errors of tap 0 are a A_0, so m / a and delta / a are A_0 at t + 1
        // and at t.
        m_current[i] += u * m[i] / a;
        m_current[i] = a * m_current[i];
        g[i] += y[i] * m[i] / a;
        g[i] -= u / (a * a) * y[i] * (m_current[i] / a - u * m[i] / a);
    }
}
