// The genome of a prediction field's network set-up: the genes the network optimisation searches
// and their way back into the settings, with the data-driven sizing of hidden layers.

#include "prediction/PredictionFunction.h"

#include "database/functiondb/MDBTopologiesTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "engine/functions/CalculationFunction.h"
#include "engine/functions/FunctionInput.h"
#include "engine/functions/FunctionOutput.h"
#include "foundation/Guarded.h"
#include "prediction/GeneticAlgorithm.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kTopologyTag = "PF:TO_CG";
constexpr int kLastMaskBit = 63;
constexpr int kMutateInteger = CGeneticAlgorithm::GaussianMutation;
constexpr int kMutateTopology = CGeneticAlgorithm::UniformMutation;
constexpr int kMutateReal = CGeneticAlgorithm::GaussianMutation;
constexpr int kMutateBinary = CGeneticAlgorithm::FlipMutation;
constexpr float kFewestElements = 1.0f;
constexpr float kMostElements = 15.0f;
constexpr float kFewestTaps = 1.0f;
constexpr float kMostTaps = 20.0f;
constexpr int kScalingBits = 3;
constexpr int kSeriesFieldLimit = 246;
constexpr int kOptimizedInputsWithoutOutput = 20;
constexpr int kStartingElements = 2;
constexpr int kMostElementsForSizing = 30;

// Component codes.
constexpr int kClassMask = 0xF000;
constexpr int kElementClass = 0x1000;
constexpr int kSynapseClass = 0x2000;
constexpr int kGroupMask = 0x0F00;
constexpr int kHiddenGroup = 0x100;
constexpr int kMemoryGroup = 0x200;
constexpr int kOutputFedGroup = 0x300;
constexpr int kSourceSizedGroups[] = {0x400, 0x500};
constexpr int kKindMask = 0x00F0;
constexpr int kGammaKind = 0x20;
constexpr int kLaguarreKind = 0x30;
constexpr int kFamilyMask = 0x7000;
constexpr int kTimeLaggedFamily = 0x3000;
constexpr int kRecurrentFamily = 0x4000;
constexpr int kMemoryDigitMask = 0xF;

bool isHiddenLayer(const CPredictionComponent& c)
{
    return (c.GetCode() & kClassMask) == kElementClass && (c.GetCode() & kGroupMask) == kHiddenGroup &&
           c.GetHiddenLayer() != 0;
}

bool isDelayAxon(const CPredictionComponent& c)
{
    return (c.GetCode() & kClassMask) == kElementClass && (c.GetCode() & kGroupMask) == kMemoryGroup;
}

// The inputs a genome may switch on and off.
bool isOptimizedInput(const CFunctionInput& input)
{
    return !input.IsCondition() && input.m_order >= 0 && (input.m_processingFlags & kInputOptimize);
}

// Reads genes in order; running out marks the genome unusable.
class GeneReader {
public:
    explicit GeneReader(std::span<const float> genes) : m_genes(genes) {}
    float Next()
    {
        if (m_position >= m_genes.size()) {
            m_ended = true;
            return 0.0f;
        }
        return m_genes[m_position++];
    }
    bool Ended() const { return m_ended; }

private:
    std::span<const float> m_genes;
    std::size_t m_position = 0;
    bool m_ended = false;
};

} // namespace

short CPredictionFunction::GetInputMemoryTaps() const
{
    if (m_customLibrary || m_components.empty())
        return 0;
    const CPredictionComponent& first = *m_components.front();
    if (!isDelayAxon(first))
        return 0;
    const int kind = first.GetCode() & kKindMask;
    const int taps = first.GetMemoryTaps();
    return static_cast<short>((kind == kGammaKind || kind == kLaguarreKind) ? (3 * taps + 2) / 2 : taps);
}

std::int32_t CPredictionFunction::CountNetworkWeights()
{
    if (m_customLibrary)
        return 0;
    // Scratch sizes by display order; hidden layers keep their processing elements.
    std::vector<int> size(m_components.size() + 1, 0);
    auto indexOf = [&](int displayOrder) -> int {
        for (std::size_t i = 0; i < m_components.size(); ++i)
            if (m_components[i]->GetDisplayOrder() == displayOrder)
                return static_cast<int>(i);
        return -1;
    };
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        const CPredictionComponent& c = *m_components[i];
        bool hasSource = false;
        for (int k = 0; k < CPredictionComponent::kInputCount; ++k)
            hasSource = hasSource || c.GetInput(k) != 0;
        if (!hasSource)
            size[i] = m_networkInputs;
        else if (isHiddenLayer(c) || (c.GetCode() & kGroupMask) == kHiddenGroup)
            size[i] = c.GetPEs();
    }
    // Sources of an output-fed component take the output count; delay axons and kinds 0x400 and
    // 0x500 their source's size, resolved in build order.
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        const CPredictionComponent& c = *m_components[i];
        if ((c.GetCode() & kClassMask) != kElementClass || (c.GetCode() & kGroupMask) != kOutputFedGroup)
            continue;
        for (int k = 0; k < CPredictionComponent::kInputCount; ++k) {
            const int source = indexOf(c.GetInput(k));
            if (source >= 0)
                size[static_cast<std::size_t>(source)] = m_outputCount;
        }
    }
    for (int round = 0; round < static_cast<int>(m_components.size()); ++round) {
        for (std::size_t i = 0; i < m_components.size(); ++i) {
            const CPredictionComponent& c = *m_components[i];
            const int group = c.GetCode() & kGroupMask;
            const bool takesSource =
                isDelayAxon(c) || std::find(std::begin(kSourceSizedGroups), std::end(kSourceSizedGroups), group) !=
                                      std::end(kSourceSizedGroups);
            if (!takesSource || (c.GetCode() & kClassMask) != kElementClass)
                continue;
            const int source = indexOf(c.GetInput(0));
            if (source >= 0 && size[static_cast<std::size_t>(source)] > 0)
                size[i] = size[static_cast<std::size_t>(source)];
        }
    }
    std::int64_t weights = 0;
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        CPredictionComponent& c = *m_components[i];
        if ((c.GetCode() & kClassMask) != kSynapseClass)
            continue;
        int fanIn = 0;
        for (int k = 0; k < CPredictionComponent::kInputCount; ++k) {
            const int source = indexOf(c.GetInput(k));
            if (source < 0)
                continue;
            const CPredictionComponent& from = *m_components[static_cast<std::size_t>(source)];
            fanIn +=
                size[static_cast<std::size_t>(source)] * (isDelayAxon(from) ? std::max(from.GetMemoryTaps(), 1) : 1);
        }
        int fanOut = 0;
        for (std::size_t j = 0; j < m_components.size(); ++j)
            for (int k = 0; k < CPredictionComponent::kInputCount; ++k)
                if (m_components[j]->GetInput(k) == c.GetDisplayOrder())
                    fanOut += size[j];
        c.SetFanIn(fanIn);
        c.SetFanOut(fanOut);
        weights += static_cast<std::int64_t>(fanIn) * fanOut;
    }
    for (const auto& c : m_components)
        if (isHiddenLayer(*c))
            weights += c->GetPEs();
    return static_cast<std::int32_t>(weights);
}

void CPredictionFunction::SizeHiddenLayersForData(int taps)
{
    if (m_customLibrary)
        return;
    for (auto& c : m_components) {
        c->ResetLearningParameters();
        if (isHiddenLayer(*c))
            c->SetPEs(kStartingElements);
        if (isDelayAxon(*c))
            c->SetDefaultTaps(taps);
    }
    const double samples = GetSubsetCount(kTraining);
    auto perWeight = [&] {
        const std::int32_t w = CountNetworkWeights();
        return samples / (w == 0 ? 1 : w) - m_targetRatio;
    };
    double e = perWeight();
    while (e > 0) {
        CPredictionComponent* smallest = nullptr;
        for (auto& c : m_components) {
            const int product = c->GetPEs() * c->GetHiddenLayer();
            if (isHiddenLayer(*c) && product < kMostElementsForSizing &&
                (!smallest || product < smallest->GetPEs() * smallest->GetHiddenLayer()))
                smallest = c.get();
        }
        if (!smallest)
            break;
        smallest->SetPEs(smallest->GetPEs() + 1);
        const double g = perWeight();
        if (g > 0) {
            e = g;
            continue;
        }
        if (std::fabs(g) > std::fabs(e))
            smallest->SetPEs(smallest->GetPEs() - 1);
        break;
    }
    const int family = m_topologyCode & kClassMask;
    if (family == kTimeLaggedFamily || family == kRecurrentFamily)
        m_weightUpdateSamplesInUse = (m_topologyCode & kMemoryDigitMask) ? 2 * taps : 1;
    else
        m_weightUpdateSamplesInUse = 0;
}

void CPredictionFunction::AddNetworkGenes(CGeneticAlgorithm& algorithm)
{
    const std::uint32_t flags = m_networkSettings.m_flags;
    if (!m_customLibrary) {
        if (flags & kOptimizeTopology) {
            m_topologyCandidates.clear();
            const engine::FunctionDatabaseAccess access = engine::GetFunctionDatabaseAccess();
            CKDBDatabase* functions = access.acquire ? access.acquire(kTopologyTag) : nullptr;
            if (functions) {
                foundation::Guarded([&] {
                    CMDBTopologiesSet rows(functions);
                    rows.SetSortOrder(CMDBTopologiesTable::kTopologyId);
                    rows.Open(kDaoReadOnly);
                    for (; !rows.IsEOF(); rows.MoveNext())
                        if (rows.m_topologyId <= kLastMaskBit && m_networkSettings.IsMaskBitSet(rows.m_topologyId))
                            m_topologyCandidates.push_back(static_cast<std::uint16_t>(rows.m_flags));
                    rows.Close();
                });
                if (access.release)
                    access.release(kTopologyTag, functions);
            }
            if (m_topologyCandidates.empty())
                m_topologyCandidates.push_back(m_topologyCode);
            const auto current = std::find(m_topologyCandidates.begin(), m_topologyCandidates.end(), m_topologyCode);
            const float initial = current == m_topologyCandidates.end()
                                      ? 0.0f
                                      : static_cast<float>(current - m_topologyCandidates.begin());
            algorithm.AddIntegerGene(0.0f, static_cast<float>(m_topologyCandidates.size() - 1), initial,
                                     kMutateTopology);
        }
        if (flags & kOptimizeWeightUpdate) {
            if (m_topologyCode & kFamilyMask)
                algorithm.AddIntegerGene(1.0f, static_cast<float>(std::max(GetSubsetCount(kTraining), 1)),
                                         static_cast<float>(m_weightUpdateSamplesInUse), kMutateInteger);
            else
                algorithm.AddBinaryGene(m_weightUpdateSamplesInUse == 1 ? 1.0f : 0.0f, kMutateBinary);
        }
        if (flags & kOptimizeElements)
            for (const auto& c : m_components)
                if (isHiddenLayer(*c))
                    algorithm.AddIntegerGene(kFewestElements, kMostElements, static_cast<float>(c->GetPEs()),
                                             kMutateInteger);
        if (flags & kOptimizeTaps) {
            if (flags & kSizeForData)
                algorithm.AddIntegerGene(kFewestTaps, kMostTaps, static_cast<float>(GetInputMemoryTaps()),
                                         kMutateInteger);
            else
                for (const auto& c : m_components)
                    if (isDelayAxon(*c))
                        algorithm.AddIntegerGene(kFewestTaps, kMostTaps, static_cast<float>(c->GetMemoryTaps()),
                                                 kMutateInteger);
        }
        if (flags & (kOptimizeMomentum | kOptimizeStepSize))
            for (const auto& c : m_components) {
                if (!c->IsLearning())
                    continue;
                if (flags & kOptimizeMomentum)
                    algorithm.AddRealGene(0.0f, 1.0f, static_cast<float>(c->GetMomentum()), kMutateReal);
                if (flags & kOptimizeStepSize)
                    algorithm.AddRealGene(0.0f, 1.0f, static_cast<float>(c->GetStepSize()), kMutateReal);
            }
        if (flags & kOptimizeScaling)
            for (int bit = 0; bit < kScalingBits; ++bit)
                algorithm.AddBinaryGene((m_criterionFlags >> bit) & 1 ? 1.0f : 0.0f, kMutateBinary);
    }
    m_maximumOptimizedInputs = kOptimizedInputsWithoutOutput;
    if (m_outputList && !m_outputList->empty() && GetDatabase()) {
        const CFunctionOutput& first = *(*m_outputList)[0];
        m_maximumOptimizedInputs =
            kSeriesFieldLimit - GetDatabase()->CountSeriesFields(first.m_dataId, first.m_groupId);
    }
    if ((flags & kOptimizeInputs) && m_inputList)
        for (const auto& input : *m_inputList) {
            if (!isOptimizedInput(*input))
                continue;
            // The genes of an inner function's constants are added through the engine's search
            // interface, which this algorithm is not reached through here: not searched yet.
            algorithm.AddBinaryGene(input->IsDisabled() ? 1.0f : 0.0f, kMutateBinary);
        }
}

bool CPredictionFunction::ApplyNetworkGenome(std::span<const float> genome)
{
    m_weightsLoaded = false;
    m_status = 0;
    if (genome.empty())
        return false;
    const std::uint32_t flags = m_networkSettings.m_flags;
    GeneReader genes(genome);
    bool usable = true;
    int taps = GetInputMemoryTaps();
    if (!m_customLibrary) {
        if (flags & kOptimizeTopology) {
            const auto index = static_cast<std::size_t>(std::max(genes.Next(), 0.0f));
            const int code = index < m_topologyCandidates.size() ? m_topologyCandidates[index] : 0;
            if (code == 0)
                return false;
            m_topologyCode = code;
            if (!ResolveNetworkDll())
                return false;
        }
        if (flags & kOptimizeWeightUpdate) {
            const float gene = genes.Next();
            m_weightUpdateSamplesInUse =
                (m_topologyCode & kFamilyMask) ? static_cast<int>(gene) : (gene != 0.0f ? 1 : 0);
        } else {
            m_weightUpdateSamplesInUse = m_weightUpdateSamples;
        }
        if (flags & kOptimizeElements)
            for (auto& c : m_components)
                if (isHiddenLayer(*c)) {
                    const float v = genes.Next();
                    usable = usable && v >= kFewestElements && v <= kMostElements;
                    c->SetPEs(static_cast<int>(v));
                }
        if (flags & kOptimizeTaps) {
            if (flags & kSizeForData) {
                const float v = genes.Next();
                usable = usable && v >= kFewestTaps && v <= kMostTaps;
                taps = static_cast<int>(v);
            } else {
                for (auto& c : m_components)
                    if (isDelayAxon(*c)) {
                        const float v = genes.Next();
                        usable = usable && v >= kFewestTaps && v <= kMostTaps;
                        c->SetMemoryTaps(static_cast<int>(v));
                    }
            }
        }
        if (flags & (kOptimizeMomentum | kOptimizeStepSize))
            for (auto& c : m_components) {
                if (!c->IsLearning())
                    continue;
                if (flags & kOptimizeMomentum) {
                    const float v = genes.Next();
                    usable = usable && v >= 0.0f && v <= 1.0f;
                    c->SetMomentum(v);
                }
                if (flags & kOptimizeStepSize) {
                    const float v = genes.Next();
                    usable = usable && v >= 0.0f && v <= 1.0f;
                    c->SetStepSize(v);
                }
            }
        if (flags & kOptimizeScaling)
            for (int bit = 0; bit < kScalingBits; ++bit) {
                if (genes.Next() != 0.0f)
                    m_criterionFlags = static_cast<short>(m_criterionFlags | (1 << bit));
                else
                    m_criterionFlags = static_cast<short>(m_criterionFlags & ~(1 << bit));
            }
    }
    if ((flags & kOptimizeInputs) && m_inputList) {
        for (const auto& input : *m_inputList) {
            if (!isOptimizedInput(*input))
                continue;
            if (genes.Next() != 0.0f)
                input->m_processingFlags |= kInputDisabled;
            else
                input->m_processingFlags &= ~kInputDisabled;
        }
        int inUse = 0;
        int innerInUse = 0;
        for (const auto& input : *m_inputList) {
            if (input->IsCondition() || input->m_order < 0 || input->IsDisabled())
                continue;
            ++inUse;
            if (input->HasOptimizableConstants())
                ++innerInUse;
        }
        if (inUse == 0 || innerInUse > m_maximumOptimizedInputs)
            usable = false;
    }
    if (genes.Ended())
        return false;
    if ((flags & kSizeForData) && !m_customLibrary)
        SizeHiddenLayersForData(taps);
    m_weightsLoaded = false;
    m_status = 0;
    return usable;
}
