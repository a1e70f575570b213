#include "network/components/axons/BackLinearAxon.h"

#include "network/components/axons/LinearAxon.h"

void BackLinearAxon::SetForwardTwin(Axon* twin)
{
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
    for (int i = 0; i < m_inputCount; ++i)
        m_current[i] = beta * m_current[i];
    AddGradients(m_current);
}
