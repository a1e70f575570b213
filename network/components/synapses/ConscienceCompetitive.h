#pragma once

#include "network/components/data/BufferedDataAccess.h"
#include "network/components/synapses/StandardCompetitive.h"

#include <memory>

// Competitive learning with a conscience: each unit's win frequency is tracked, and a unit that
// wins more than its share is handicapped by a bias (gamma (M f - 1)) in the next winner search,
// so that all units come to win about equally often. The biases act one exemplar late and the
// receiver keeps the biased values.
class ConscienceCompetitive : public StandardCompetitive {
public:
    explicit ConscienceCompetitive(network::NetContext& context) : StandardCompetitive(context) {}

    void Learn() override;
    void ResizeWeights() override;
    void ClearActivity() override;
    const char* GetTypeName() const override { return "ConscienceCompetitive"; }

    // Replace the frequency or bias object by the caller's (not owned); none creates an own one.
    void SetFrequencyAccess(BufferedDataAccess* access);
    void SetBiasAccess(BufferedDataAccess* access);
    BufferedDataAccess* Frequencies() const { return m_frequencies.current; }
    BufferedDataAccess* Biases() const { return m_biases.current; }
    void SetBeta(float beta) { m_beta = beta; }
    void SetGamma(float gamma) { m_gamma = gamma; }

private:
    struct Slot {
        std::unique_ptr<BufferedDataAccess> own;
        BufferedDataAccess* current = nullptr;
    };
    static void Replace(Slot& slot, BufferedDataAccess* access);
    void SizeConscience();

    Slot m_frequencies;
    Slot m_biases;
    float m_beta = 0.01f;
    float m_gamma = 0.3f;
};
