/*
 * Strengthens each weight by rate times target times input, either directly or through the
 * external record, which carries the target as its other vector.
 */
#include "network/components/synapses/HebbianUnsupervised.h"

void HebbianUnsupervised::LearnExternal()
{
    network::ComponentCall call = SynapseCall(network::ComponentCall::Kind::Learn);
    call.other = Target();
    call.rate = m_rate;
    ComputeThroughRecord(call);
}

void HebbianUnsupervised::Learn()
{
    const float* t = Target();
    if (t && m_current)
        for (int i = 0; i < m_inputCount; ++i) {
            float* row = Row(i);
            for (int k = 0; k < m_outputCount; ++k)
                row[k] = row[k] + m_rate * t[i] * m_current[k];
        }
    // Runs even without a target or an input.
    NormalizeRows();
}
