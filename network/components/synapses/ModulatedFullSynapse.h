#pragma once

#include "network/components/synapses/FullSynapse.h"

#include <vector>

// A full synapse whose weights are gated element by element by a modulation matrix of the same
// shape, plus one term per receiver element: r_j += sum_i w_ji m_ji x_i + g_j. While its suppress
// flag is set (from construction or a clear until the end of the epoch) it zeroes the receiver's
// frame instead.
class ModulatedFullSynapse : public FullSynapse {
public:
    explicit ModulatedFullSynapse(network::NetContext& context) : FullSynapse(context) {}

    void ResizeWeights() override;
    void Propagate() override;
    void ClearActivity() override;
    void EndEpoch() override { m_suppress = false; }
    const char* GetTypeName() const override { return "ModulatedFullSynapse"; }

    bool HasModulation() const { return !m_modulation.empty(); }
    float* Modulation() { return m_modulation.data(); }
    float* Terms() { return m_terms.data(); }
    bool IsSuppressed() const { return m_suppress; }

private:
    std::vector<float> m_modulation;
    std::vector<float> m_terms;
    bool m_suppress = true;
};
