#include "network/components/axons/BackBiasAxon.h"

#include "network/components/searches/Momentum.h"

void BackBiasAxon::SetStepSearch(Momentum* search)
{
    m_stepSearch = search;
    m_stepPrepared = search && search->PrepareDualSteps(m_twin, m_inputCount, 0);
}

void BackBiasAxon::AddGradients(const float* c)
{
    if (m_stepPrepared && m_stepSearch->StepPreparedAdded(c))
        return;
    if (m_stepSearch && m_stepSearch->StepWithAddedGradients(m_twin, c, m_inputCount))
        return;
    float* g = m_weights.data();
    for (int i = 0; i < m_inputCount; ++i)
        g[i] += c[i];
}

void BackBiasAxon::Activate()
{
    AddGradients(m_current);
}

void BackBiasAxon::ReallocateActivity()
{
    SetWeightCount(m_inputCount, false);
    BackAxon::ReallocateActivity();
}
