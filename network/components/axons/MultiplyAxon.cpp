/*
 * Writes the products over the first half of the input and leaves the second half as it was; 6
 * inputs give 3 outputs, the first being element 0 times element 3.
 */
#include "network/components/axons/MultiplyAxon.h"

MultiplyAxon::MultiplyAxon(network::NetContext& context) : Axon(context)
{
    m_rows = 2;
}

void MultiplyAxon::Activate()
{
    const int n = m_outputCount;
    for (int i = 0; i < n; ++i)
        m_current[i] = m_current[i] * m_current[i + n];
}

void MultiplyAxon::SetInputCount(int n)
{
    m_inputCount = n;
    m_outputCount = n / 2;
    ReallocateActivity();
}
