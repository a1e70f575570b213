/*
 * Scales the error by the forward twin's beta, then sums the scaled values into the bias
 * gradients.
 */
#include "network/components/BackLinearAxon.h"

#include "network/components/LinearAxon.h"

void BackLinearAxon::SetForwardTwin(Axon* twin)
{
    // A twin of another class gives null here, and TwinBeta then answers 1.
    m_linearTwin = dynamic_cast<LinearAxon*>(twin);
    BackBiasAxon::SetForwardTwin(twin);
}

float BackLinearAxon::TwinBeta() const
{
    return m_linearTwin ? m_linearTwin->GetBeta() : 1.0f;
}

void BackLinearAxon::Activate()
{
    const float beta = TwinBeta();
    float* g = m_weights.data();
    for (int i = 0; i < m_inputCount; ++i) {
        const float c = beta * m_current[i];
        m_current[i] = c;
        g[i] += c;
    }
}
