/*
 * Keeps one bias for each input whenever the layer's activity is reallocated.
 */
#include "network/components/axons/BiasAxon.h"

void BiasAxon::ReallocateActivity()
{
    SetWeightCount(m_inputCount, false);
    Axon::ReallocateActivity();
}
