/*
 * Sizes the dense matrix to the product of the element counts and shows it to the weight probe
 * with receiver elements as rows, sender elements as columns.
 */
#include "network/components/synapses/FullSynapse.h"

#include "network/components/data/DataAccess.h"
#include "network/components/ElementLoops.h"
#include "network/components/SizeProduct.h"

#include <algorithm>

void FullSynapse::ResizeWeights()
{
    SetWeightCount(network::SizeProduct(m_inputCount, m_outputCount), false);
    Synapse::ResizeWeights();
}

void FullSynapse::NotifyWeightProbes()
{
    if (m_weightProbe)
        m_weightProbe->Configure(m_weights.data(), m_inputCount, m_outputCount);
    NotifyExtraWeightProbe();
}
