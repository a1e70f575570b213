/*
 * Replaces each scaled input by its exponential, then divides each by the total. This takes two
 * passes, because the total is known only after the last element; two equal inputs give 0.5 each.
 */
#include "network/components/axons/SoftMaxAxon.h"

#include <algorithm>
#include <cmath>

SoftMaxAxon::SoftMaxAxon(network::NetContext& context) : LinearAxon(context)
{
    m_randomRange = 0.0f;
}

void SoftMaxAxon::Activate()
{
    float sum = 0.0f;
    for (int i = 0; i < m_outputCount; ++i) {
        const float z = std::clamp(m_beta * m_current[i], -88.0f, 88.0f);
        m_current[i] = static_cast<float>(std::exp(static_cast<double>(z)));
        sum += m_current[i];
    }
    for (int i = 0; i < m_outputCount; ++i)
        m_current[i] = m_current[i] / sum;
}
