/*
 * Resizes the bias weights whenever activity is reallocated, keeping one per element.
 */
#include "network/components/BiasAxon.h"

void BiasAxon::ReallocateActivity()
{
    SetWeightCount(m_inputCount, false);
    Axon::ReallocateActivity();
}
