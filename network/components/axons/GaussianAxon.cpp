/*
 * Turns each element into a bell-shaped response to its distance from a centre, and can normalise
 * the layer afterwards. The widths are kept apart from the weights, so they are sized after the
 * base class has reallocated and are stored through the parameter methods.
 */
#include "network/components/axons/GaussianAxon.h"

#include "network/components/data/Stream.h"

#include <cmath>

void GaussianAxon::Activate()
{
    const float* c = m_weights.data();
    const float* s = m_widths.GetData();
    float sum = 0.0f;
    for (int i = 0; i < m_outputCount; ++i) {
        // The centre weight is added, so with c = -2 the distance is 0 at x = 2, where the output
        // is 1.
        const float d = m_current[i] + c[i];
        m_current[i] = static_cast<float>(std::exp(static_cast<double>(-s[i] * d * d)));
        sum += m_current[i];
    }
    if (!m_normalize)
        return;
    // The sum is 0 when every exponential underflows; the outputs are then 0 instead of NaN.
    for (int i = 0; i < m_outputCount; ++i)
        m_current[i] = sum != 0.0f ? m_current[i] / sum : 0.0f;
}

void GaussianAxon::ReallocateActivity()
{
    LinearAxon::ReallocateActivity();
    // Widths return to 1 only when the element count changes.
    if (m_widths.GetCount() != m_outputCount) {
        m_widths.Configure(m_rows, m_columns);
        m_widths.Fill(1.0f);
    }
}

void GaussianAxon::ReadParameters(network::Stream& file, std::uint16_t)
{
    for (int i = 0; i < m_widths.GetCount(); ++i)
        *m_widths.ElementAt(i) = file.ReadFloat();
}

void GaussianAxon::WriteParameters(network::Stream& file)
{
    for (int i = 0; i < m_widths.GetCount(); ++i)
        file.WriteReal(*m_widths.ElementAt(i), " ");
    file.Write("\n");
}
