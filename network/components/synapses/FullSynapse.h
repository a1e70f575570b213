#pragma once

#include "network/components/ElementLoops.h"
#include "network/components/SizeProduct.h"
#include "network/components/synapses/Synapse.h"

#include <algorithm>
#include <cstdint>

// The synapse of every network: a full weight matrix, row-major by receiver element (weight
// j x outputs + i connects sender element i to receiver element j).
class FullSynapse : public Synapse {
public:
    explicit FullSynapse(network::NetContext& context) : Synapse(context) {}

    void ResizeWeights() override;
    // Defined here so that the firing plan's step for this class can inline it.
    void Propagate() override
    {
        float* r = ReceiverFrame();
        if (!r || !m_current)
            return;
        const int inputs = ReceiverLimit();
        const int outputs = std::min(m_outputCount, m_frameSize);
        // In 64 bits: counts changed since the last resize may multiply beyond an int.
        if (GetWeightCount() < static_cast<std::int64_t>(m_inputCount) * m_outputCount)
            return;
        network::AddMatrixProduct(r, m_weights.data(), m_current, inputs, outputs, m_outputCount);
    }
    void NotifyWeightProbes() override;
    const char* GetPerformName() const override { return "performFullSynapse"; }
    const char* GetTypeName() const override { return "FullSynapse"; }

protected:
    // Whether the weights hold a row for every receiver element. Counts changed since the last
    // resize (one that the size check refused, say) may not, or may not even multiply in an int.
    bool WeightsCoverCounts() const
    {
        int needed = 0;
        return network::CheckedProduct(m_inputCount, m_outputCount, needed) && GetWeightCount() >= needed;
    }
};
