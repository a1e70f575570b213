#include "network/components/axons/BackTDNNAxon.h"

#include <algorithm>

BackTDNNAxon::BackTDNNAxon(network::NetContext& context) : BackAxon(context)
{
    CreateMemory();
}

void BackTDNNAxon::SetTaps(int n)
{
    if (n == 0 || n == m_taps)
        return;
    m_taps = std::max(n, 1);
    if (m_twin)
        SetForwardTwin(m_twin);
}

int BackTDNNAxon::TapLimit() const
{
    return std::min(m_outputCount * m_taps, std::min(m_inputCount, m_frameSize));
}

void BackTDNNAxon::Activate()
{
    const int n = m_outputCount;
    const float* m = m_memory->ActivityAt(0);
    const int last = TapLimit() - n;
    for (int k = 0; k < last; ++k)
        m_current[k] += m[k + n];
}
