#pragma once

#include <cstdint>

class CUDBFieldGeneticSet;

// The settings of the genetic optimiser for one field and purpose, as the field edit model and the
// dialogs carry them: population, rates, the three stopping limits, the seed and a 64-bit mask of
// the network parts the training optimisation may vary.
class CUDBFieldGeneticData {
public:
    // Purposes ("[Type]"): a prediction's training optimisation, its postprocessing, and a signal's
    // optimisation.
    static constexpr short kTypeTraining = 10;
    static constexpr short kTypePostprocessing = 20;
    static constexpr short kTypeSignal = 30;
    // Flag bits: the larger default limits; the topology mask is in use.
    static constexpr std::uint32_t kFlagLargeSearch = 0x10;
    static constexpr std::uint32_t kFlagTopologyMask = 0x4000000;

    void Clear();
    void CopyFrom(const CUDBFieldGeneticData& other);
    // The masks count only while the mask is in use.
    bool IsEqual(const CUDBFieldGeneticData& other) const;
    bool AssignIfChanged(const CUDBFieldGeneticData& other);
    bool IsMaskBitSet(int bit) const;
    // The settings of a new field of that purpose.
    void Init(short type);
    // The defaults of a purpose, for a short or a normal search, keeping the flags when asked.
    void SetDefaultsFor(short type, bool shortSearch, bool keepFlags);
    // True when at least two of the three limits lie below the midpoint between the short and the
    // normal training defaults.
    bool IsSearchTooShort() const;
    void LoadFromSet(const CUDBFieldGeneticSet& set);

    std::uint32_t m_flags = 0;
    std::int32_t m_populationSize = 0;
    double m_mutation = 0.0;
    double m_crossover = 0.0;
    std::int32_t m_maximumGenerations = 0;
    std::int32_t m_maximumTime = 0; // minutes
    std::int32_t m_improvementGenerations = 0;
    std::int32_t m_seed = 0;
    std::uint32_t m_topologyMask[2] = {0, 0}; // low word first
};
