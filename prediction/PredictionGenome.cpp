// The genome of a prediction field's network set-up: the genes the network optimisation searches
// and their way back into the settings, with the data-driven sizing of hidden layers.

#include "prediction/PredictionFunction.h"

#include "database/functiondb/MDBTopologiesTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/series/UDBSeriesSetPtrList.h"
#include "engine/functions/CalculationFunction.h"
#include "engine/functions/FunctionInput.h"
#include "engine/functions/FunctionOutput.h"
#include "engine/functions/GeneticSearch.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"
#include "prediction/GeneticAlgorithm.h"

#include <algorithm>
#include <cmath>

namespace {

// Passed to both the acquire and the release of the function database in AddNetworkGenes, so the
// two calls carry the same name.
constexpr const char* kTopologyTag = "PF:TO_CG";
// Topologies are chosen by a bit mask, so AddNetworkGenes passes over rows with an id above this
// one before testing their bit.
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
// AddNetworkGenes subtracts the series fields already counted from this limit: with 240 counted,
// at most 6 inputs with inner genes may be in use at once.
constexpr int kSeriesFieldLimit = 246;
constexpr int kOptimizedInputsWithoutOutput = 20;
constexpr int kStartingElements = 2;
// Compared with the elements times GetHiddenLayer(), not with the elements alone: a component with
// hidden layer 1 stops growing at 30 elements, one with 2 at 15 and one with 3 at 10.
constexpr int kMostElementsForSizing = 30;

// Component codes.
constexpr int kClassMask = 0xF000;
// A component code is read digit by digit through the masks: 0x1230 is element class 0x1000, group
// 0x200 and kind 0x30, so isDelayAxon accepts it and GetInputMemoryTaps treats it as
// kLaguarreKind.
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
// This mask and the two families below apply to m_topologyCode, not to component codes, although
// the digit positions look alike.
constexpr int kFamilyMask = 0x7000;
constexpr int kTimeLaggedFamily = 0x3000;
constexpr int kRecurrentFamily = 0x4000;
constexpr int kMemoryDigitMask = 0xF;

// A component of the hidden group whose GetHiddenLayer() is 0 does not pass: it gets no element
// gene and is not resized, while CountNetworkWeights still takes its own element count as its
// size.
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
    // The disabled flag is deliberately not tested. A switched-off input must keep its gene, or no
    // later genome could switch it on again and the genome's length would change with the
    // candidate. A negative order marks a desired input, which is not searched.
    return !input.IsCondition() && input.m_order >= 0 && (input.m_processingFlags & kInputOptimize);
}

// Reads genes in order; running out marks the genome unusable.
class GeneReader {
public:
    explicit GeneReader(std::span<const float> genes) : m_genes(genes) {}
    float Next()
    {
        // Past the end the reader hands out zeros and remembers it, so ApplyNetworkGenome can run
        // through its loops without a test after each gene and ask Ended() once.
        if (m_position >= static_cast<int>(m_genes.size())) {
            m_ended = true;
            return 0.0f;
        }
        return m_genes[static_cast<std::size_t>(m_position++)];
    }
    // An inner function's genes, read by the function from the reader's place on.
    void ApplyInner(CFunctionInput& input)
    {
        // A refusal by the inner function is recorded like a genome that ran out, so it leads to
        // the same rejection of the candidate.
        if (!input.ApplyInnerGenes(m_genes, m_position))
            m_ended = true;
    }
    bool Ended() const { return m_ended; }

private:
    std::span<const float> m_genes;
    int m_position = 0;
    bool m_ended = false;
};

// The gene definitions of a network optimisation's algorithm as the search an inner function
// adds its genes to; the run itself is set up by the network optimisation, not through here.
class AlgorithmGenes : public engine::GeneticSearch {
public:
    // Keeps a reference only, so the algorithm must outlive this adapter; AddNetworkGenes creates
    // it on the stack for one AddInnerGenes call at a time.
    explicit AlgorithmGenes(CGeneticAlgorithm& algorithm) : m_algorithm(algorithm) {}
    int GeneCount() const override { return m_algorithm.GeneCount(); }
    void RemoveGene(int index) override { m_algorithm.RemoveGene(index); }
    int AddIntegerGene(float minimum, float maximum, float initial, int mutation, int) override
    {
        return m_algorithm.AddIntegerGene(minimum, maximum, initial, mutation);
    }
    int AddRealGene(float minimum, float maximum, float initial, int mutation, int) override
    {
        return m_algorithm.AddRealGene(minimum, maximum, initial, mutation);
    }
    // The settings calls and Run answer with the refusal code or do nothing, so an inner function
    // can add or remove genes but cannot change the population, the limits or the course of the
    // surrounding optimisation.
    int SetMaximize(bool) override { return kRefused; }
    int SetPopulationSize(int) override { return kRefused; }
    int SetCrossoverRate(float) override { return kRefused; }
    int SetMutationRate(float) override { return kRefused; }
    int SetMutationRetries(int) override { return kRefused; }
    void SetReuseDuplicateFitness(bool) override {}
    int SetStatisticsInterval(int) override { return kRefused; }
    void Seed(std::int32_t) override {}
    int SetMaxGenerations(int) override { return kRefused; }
    int SetMaxSeconds(int) override { return kRefused; }
    int SetTerminationFlags(int) override { return kRefused; }
    void InstallCallbacks() override {}
    int Run() override { return kRefused; }
    int Generation() const override { return m_algorithm.m_generation; }
    std::vector<float> PopulationBest() override { return {}; }
    float BestFitness() override { return 0.0f; }
    int BestGeneration() const override { return m_algorithm.m_bestGeneration; }
    bool GenerationBestFitness(int, float&) const override { return false; }
    double ElapsedSeconds() const override { return 0.0; }

private:
    static constexpr int kRefused = 3;
    CGeneticAlgorithm& m_algorithm;
};

// Unlike isOptimizedInput this looks at the current disabled flag and ignores kInputOptimize, so
// inputs that are permanently on count as in use too.
bool isInUse(const CFunctionInput& input)
{
    return !input.IsCondition() && input.m_order >= 0 && !input.IsDisabled();
}

} // namespace

// Looks at the first component alone and gives 0 when that is no delay axon, when there are no
// components or for a custom library.
short CPredictionFunction::GetInputMemoryTaps() const
{
    if (m_customLibrary || m_components.empty())
        return 0;
    const CPredictionComponent& first = *m_components.front();
    if (!isDelayAxon(first))
        return 0;
    const int kind = first.GetCode() & kKindMask;
    const int taps = first.GetMemoryTaps();
    // Gamma and Laguarre memories count as one and a half times their taps plus one, cut to a
    // whole number: 4 taps give 14 / 2 = 7 and 5 taps give 17 / 2 = 8. Other kinds count their
    // taps as they are.
    return static_cast<short>((kind == kGammaKind || kind == kLaguarreKind) ? (3 * taps + 2) / 2 : taps);
}

// Works out the size of each component in three passes, then multiplies fan-in by fan-out for each
// synapse and adds one weight per hidden element. It is more than a query: the fan-in and fan-out
// are written back into the synapses. The passes must keep their order, because later ones
// overwrite or build on the sizes set before.
std::int32_t CPredictionFunction::CountNetworkWeights()
{
    if (m_customLibrary)
        return 0;
    // Scratch sizes by display order; hidden layers keep their processing elements.
    std::vector<int> size(m_components.size() + 1, 0);
    // Components name their sources by display order, not by position in the list, so each link
    // has to be looked up; -1 means that no component has that order.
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
        // A component without any source is fed by the network inputs and is as wide as they are.
        // Components that match neither branch stay at 0 until a later pass gives them a size.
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
            // Overwrites what the first pass set, even an element count: whatever feeds an
            // output-fed component must be as wide as the network's outputs.
            if (source >= 0)
                size[static_cast<std::size_t>(source)] = m_outputCount;
        }
    }
    // The list need not be in connection order. Each round carries sizes at least one link further
    // along a chain, so as many rounds as components reach the end of the longest one. A source
    // still at 0 is skipped and tried again in the next round.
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
            // A delay axon passes on one value per tap for each of its elements: 5 inputs behind 4
            // taps add 20 to the fan-in. The lower bound of 1 keeps an axon with no taps from
            // removing its source from the count.
            fanIn +=
                size[static_cast<std::size_t>(source)] * (isDelayAxon(from) ? std::max(from.GetMemoryTaps(), 1) : 1);
        }
        // Links are stored on the receiving side only, so the targets are found by searching all
        // components for this synapse's display order.
        int fanOut = 0;
        for (std::size_t j = 0; j < m_components.size(); ++j)
            for (int k = 0; k < CPredictionComponent::kInputCount; ++k)
                if (m_components[j]->GetInput(k) == c.GetDisplayOrder())
                    fanOut += size[j];
        c.SetFanIn(fanIn);
        c.SetFanOut(fanOut);
        // With a fan-in of 20 into 3 hidden elements and those into 1 output, the synapses give 60
        // + 3 and the hidden elements add 3 below, 66 in all. The product is formed in 64 bits so
        // that large layers do not overflow it.
        weights += static_cast<std::int64_t>(fanIn) * fanOut;
    }
    for (const auto& c : m_components)
        if (isHiddenLayer(*c))
            weights += c->GetPEs();
    return static_cast<std::int32_t>(weights);
}

// Starts from small hidden layers and adds one element at a time until the training samples per
// weight come as near to m_targetRatio as whole elements allow. The number of taps is fixed first,
// since it changes the fan-in and so the weights each new element costs.
void CPredictionFunction::SizeHiddenLayersForData(int taps)
{
    if (m_customLibrary)
        return;
    for (auto& c : m_components) {
        c->ResetLearningParameters();
        // Starting again from the same small size makes the result independent of the layers a
        // previous candidate left behind.
        if (isHiddenLayer(*c))
            c->SetPEs(kStartingElements);
        if (isDelayAxon(*c))
            c->SetDefaultTaps(taps);
    }
    const double samples = GetSubsetCount(kTraining);
    auto perWeight = [&] {
        const std::int32_t w = CountNetworkWeights();
        // Positive while there are more samples per weight than wanted: 1000 samples on 66 weights
        // with a target of 10 give about 5.15, so the network may still grow. A count of 0 is
        // taken as 1 to avoid a division by zero.
        return samples / (w == 0 ? 1 : w) - m_targetRatio;
    };
    double e = perWeight();
    while (e > 0) {
        CPredictionComponent* smallest = nullptr;
        for (auto& c : m_components) {
            // Weighting by the hidden layer number keeps later layers smaller: 6 elements in layer
            // 1 and 3 in layer 2 are level at 6. On a tie the first in the list grows, because the
            // comparison is strict.
            const int product = c->GetPEs() * c->GetHiddenLayer();
            if (isHiddenLayer(*c) && product < kMostElementsForSizing &&
                (!smallest || product < smallest->GetPEs() * smallest->GetHiddenLayer()))
                smallest = c.get();
        }
        // Reached when every hidden layer is at its limit or there is none. Without this exit a
        // large sample count would keep the loop running for ever.
        if (!smallest)
            break;
        smallest->SetPEs(smallest->GetPEs() + 1);
        const double g = perWeight();
        if (g > 0) {
            e = g;
            continue;
        }
        // The last element took the ratio to the target or below it, so the nearer of the two
        // sizes is kept. Going from 0.6 above to 0.9 below takes the element back; going to 0.4
        // below keeps it, as does a tie.
        if (std::fabs(g) > std::fabs(e))
            smallest->SetPEs(smallest->GetPEs() - 1);
        break;
    }
    // ApplyNetworkGenome calls this method after reading the genes, so the value set here is the
    // one that stands. In the two families named, a non-zero last digit of the code gives twice
    // the taps, 10 for 5 taps, and a zero digit gives 1.
    const int family = m_topologyCode & kClassMask;
    if (family == kTimeLaggedFamily || family == kRecurrentFamily)
        m_weightUpdateSamplesInUse = (m_topologyCode & kMemoryDigitMask) ? 2 * taps : 1;
    else
        m_weightUpdateSamplesInUse = 0;
}

// Genes carry no labels: ApplyNetworkGenome recognises them by position alone. The order here
// (topology, weight update, elements, taps, momentum and step size, scaling, inputs) and the
// conditions around each gene must therefore be changed in both methods together.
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
                    // The row set lives inside the lambda, so it is destroyed before the database
                    // it reads from is released.
                    CMDBTopologiesSet rows(functions);
                    // The topology gene is an index into the candidate list, so the sort order
                    // decides which index stands for which topology.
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
            // With nothing chosen or no database the gene's range becomes 0 to 0, which keeps the
            // present topology while the genome keeps its layout.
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
            // The upper bound is held at 1 or more so that the range stays valid when there are no
            // training samples.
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
            // Data-driven sizing gives all delay axons one common number of taps, so a single gene
            // is enough; otherwise each axon has its own.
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
                // The two kinds of gene alternate by component: two learning components with both
                // flags set give momentum, step size, momentum, step size.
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
    // This stands outside the custom library test, so the inputs can be searched for a custom
    // library too, although its inner set-up cannot.
    if ((flags & kOptimizeInputs) && m_inputList)
        for (const auto& input : *m_inputList) {
            if (!isOptimizedInput(*input))
                continue;
            // The gene states the disabled flag, so 1 means off. Inner genes follow directly after
            // it, also for an input that is off at the moment.
            algorithm.AddBinaryGene(input->IsDisabled() ? 1.0f : 0.0f, kMutateBinary);
            if (input->HasOptimizableConstants()) {
                AlgorithmGenes genes(algorithm);
                input->AddInnerGenes(genes);
            }
        }
}

// Walks the genome in the order AddNetworkGenes laid down and writes straight into the live
// settings, components and inputs. A false result does not undo what was already written, so the
// settings after a rejected candidate are not those from before the call.
bool CPredictionFunction::ApplyNetworkGenome(std::span<const float> genome)
{
    m_weightsLoaded = false;
    m_status = 0;
    if (genome.empty())
        return false;
    const std::uint32_t flags = m_networkSettings.m_flags;
    GeneReader genes(genome);
    bool usable = true;
    // The value SizeHiddenLayersForData receives when the genome holds no taps gene.
    int taps = GetInputMemoryTaps();
    if (!m_customLibrary) {
        if (flags & kOptimizeTopology) {
            // Negative genes are raised to 0 because converting a negative float to an unsigned
            // index is undefined. The fraction is cut, so 2.7 picks candidate 2; an index past the
            // list yields code 0 and rejects the genome.
            const auto index = static_cast<std::size_t>(std::max(genes.Next(), 0.0f));
            const int code = index < m_topologyCandidates.size() ? m_topologyCandidates[index] : 0;
            if (code == 0)
                return false;
            m_topologyCode = code;
            // Must come before the genes below, because it resolves the components of the new
            // topology and the following loops run over those.
            if (!ResolveNetworkDll())
                return false;
        }
        if (flags & kOptimizeWeightUpdate) {
            const float gene = genes.Next();
            m_weightUpdateSamplesInUse =
                (m_topologyCode & kFamilyMask) ? static_cast<int>(gene) : (gene != 0.0f ? 1 : 0);
        } else {
            // Copied from the stored setting each time, since an earlier candidate or the sizing
            // may have left another value in use.
            m_weightUpdateSamplesInUse = m_weightUpdateSamples;
        }
        if (flags & kOptimizeElements)
            for (auto& c : m_components)
                if (isHiddenLayer(*c)) {
                    const float v = genes.Next();
                    // A value out of range marks the candidate but does not stop the reading, so
                    // the genes that follow are still taken from their right places.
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
                // The bit is cleared as well as set; otherwise the bits of earlier candidates
                // would pile up in m_criterionFlags.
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
            // Read even when the input was just switched off, because its genes are in the genome
            // either way and skipping them would shift all later ones.
            if (input->HasOptimizableConstants())
                genes.ApplyInner(*input);
        }
        int inUse = 0;
        int innerInUse = 0;
        for (const auto& input : *m_inputList) {
            if (!isInUse(*input))
                continue;
            ++inUse;
            if (isOptimizedInput(*input) && input->HasOptimizableConstants())
                ++innerInUse;
        }
        // A network needs at least one input, and the inputs with inner genes must fit into the
        // limit worked out by AddNetworkGenes. Inputs that are always on count for the first test,
        // only the searched ones for the second.
        if (inUse == 0 || innerInUse > m_maximumOptimizedInputs)
            usable = false;
    }
    if (genes.Ended())
        return false;
    // Comes after the check for a short genome, so hidden layers are not sized from taps that were
    // never read.
    if ((flags & kSizeForData) && !m_customLibrary)
        SizeHiddenLayersForData(taps);
    m_weightsLoaded = false;
    m_status = 0;
    return usable;
}

// ---- raw samples of input optimisation ----

bool CPredictionFunction::AllocateRawSamples(int count)
{
    if (count < 0)
        return false;
    // A store that already has this size keeps its content, and StoreRawSample leaves filled slots
    // alone, so the values gathered first remain.
    if (m_rawInputs.size() == static_cast<std::size_t>(count))
        return true;
    try {
        m_rawInputs.clear();
        m_rawDesired.clear();
        m_rawInputs.resize(static_cast<std::size_t>(count));
        m_rawDesired.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        // Both lists are emptied so that a failed resize of the second cannot leave them with
        // different lengths.
        m_rawInputs.clear();
        m_rawDesired.clear();
        return false;
    }
    return true;
}

void CPredictionFunction::StoreRawSample(int index, const CNumericVector& inputs, const CNumericVector& desired,
                                         double date)
{
    if (index < 0 || index >= GetRawSampleCount() || m_rawInputs[static_cast<std::size_t>(index)])
        return;
    // The date is appended behind the input values, which makes the stored vector one longer than
    // the input list; RebuildSampleStore takes it off again.
    m_rawInputs[static_cast<std::size_t>(index)] = std::make_unique<CNumericVector>(inputs, date);
    m_rawDesired[static_cast<std::size_t>(index)] = std::make_unique<CNumericVector>(desired);
}

namespace {

// This code has no counterpart in GatherResult; the four below have the same numbers as its
// memory, open, lock and output lock values.
constexpr int kRawNoDatabase = 5;
constexpr int kRawMemory = 7;
constexpr int kRawOpenFailed = 4;
constexpr int kRawLockRefused = 10;
constexpr int kRawOutputLock = 12;
constexpr unsigned kWholeRangeOptions = 0x111;

} // namespace

// Reads every bar once into the raw samples, closes the series, fills the columns of inner
// functions and only then gathers the training data. Later candidates can be rebuilt from the raw
// samples without opening the series again.
int CPredictionFunction::GatherOptimizationData(CUDBDatabase* database, CFunctionInputPtrList& inputs,
                                                CFunctionOutputPtrList& outputs)
{
    if (!database)
        return kRawNoDatabase;
    // Desired inputs are those with a negative order, and they are paired with the outputs by
    // sequence: the second such input goes to the second output. Any beyond the number of outputs
    // are ignored.
    std::size_t paired = 0;
    for (const auto& input : inputs)
        if (input->m_order < 0 && paired < outputs.size())
            outputs[paired++]->BindDesiredInput(*input);
    CUDBSeriesSetPtrList series;
    int result = kGatherDone;
    // An early return leaves the lambda only, so the links are cleared and the series closed below
    // whatever the outcome.
    const bool ran = foundation::GuardedAll([&] {
        try {
            int opened = outputs.OpenOutputSeries(database, series, true, GetTask());
            // Every input, disabled ones too: a later candidate may take them.
            if (opened == kSeriesOpened)
                opened = inputs.OpenInputSeries(database, series, kFilterOpenInputs, false, GetTask());
            if (opened != kSeriesOpened) {
                result = opened == kSeriesNoDatabase   ? kRawNoDatabase
                         : opened == kSeriesNotCreated ? kRawMemory
                                                       : kRawOpenFailed;
                return;
            }
            const int open = series.OpenAllRange(kWholeRangeOptions, foundation::DateTime(1.0),
                                                 foundation::DateTime::Null(), GetTask());
            if (open != 0) {
                result = open == 1 ? kRawLockRefused : open == 2 ? kRawOutputLock : kRawOpenFailed;
                return;
            }
            const int rows = series[0]->GetRowCount();
            if (rows <= 0) {
                result = kRawOpenFailed;
                return;
            }
            if (!AllocateRawSamples(rows)) {
                result = kRawMemory;
                return;
            }
            CNumericVector values(static_cast<int>(inputs.size()));
            CNumericVector desired(static_cast<int>(outputs.size()));
            int index = 0;
            // Bars where the desired series still waits are left out, as the kept input vectors
            // of the optimisation leave them out.
            while (!series.IsAtEnd() && index < rows) {
                if (!series.HasPendingLag()) {
                    inputs.ReadInputValues(values, kFilterReadInputs, false, nullptr);
                    for (std::size_t j = 0; j < outputs.size(); ++j) {
                        CUDBSeriesSet* link = outputs[j]->GetSeriesLink();
                        desired[static_cast<int>(j)] =
                            link ? link->GetValueAt(outputs[j]->m_columnIndex) : foundation::kMissingValue;
                    }
                    // The index moves on only when a bar is stored: of three bars with the second
                    // still waiting, the first and third fill slots 0 and 1.
                    StoreRawSample(index++, values, desired, series[0]->GetValueRowDate().Value());
                }
                // Runs for skipped bars as well, or the loop would stand still on the first bar
                // that waits.
                series.StepAll();
            }
            // The bars left out leave no empty slots behind.
            m_rawInputs.resize(static_cast<std::size_t>(index));
            m_rawDesired.resize(static_cast<std::size_t>(index));
        } catch (const std::bad_alloc&) {
            result = kRawMemory;
        }
    });
    // An error that ended the lambda before it could set a code is reported as a failed open, not
    // as success.
    if (!ran && result == kGatherDone)
        result = kRawOpenFailed;
    // The links refer to series in the local list, so they are dropped before that list is closed
    // and goes out of scope.
    inputs.ClearSeriesLinks();
    outputs.ClearSeriesLinks();
    foundation::GuardedAll([&] { series.CloseAll(); });
    if (result != kGatherDone)
        return result;
    // The columns of inputs computed by inner functions: their series are not read directly.
    if (inputs.HasInnerFunctions()) {
        if (const int code = inputs.InitInnerFunctions(database); code != 0)
            return code;
        // Pointers to the stored vectors, not copies, so the computed columns land in the raw
        // samples themselves.
        std::vector<CNumericVector*> raw;
        for (const auto& sample : m_rawInputs)
            raw.push_back(sample.get());
        for (std::size_t position = 0; position < inputs.size(); ++position)
            if (inputs[position]->HasInnerFunction())
                inputs[position]->FillInnerInputs(raw, static_cast<int>(position), static_cast<int>(raw.size()));
    }
    return GatherTrainingData(database, inputs, outputs, false);
}

// Used when a genome has changed which inputs are on or the constants of their inner functions.
// The column layout must already be that of the new selection, because m_networkInputs is taken
// here as it stands.
bool CPredictionFunction::RebuildSamplesForSelectedInputs()
{
    // Without raw samples there is nothing to rebuild from: the store gathered before stays.
    if (m_rawInputs.empty() || !m_inputList)
        return false;
    if (std::none_of(m_inputList->begin(), m_inputList->end(), [](const auto& input) { return isInUse(*input); }))
        return false;
    std::vector<CNumericVector*> raw;
    raw.reserve(m_rawInputs.size());
    for (const auto& sample : m_rawInputs)
        if (sample)
            raw.push_back(sample.get());
    for (std::size_t position = 0; position < m_inputList->size(); ++position) {
        CFunctionInput& input = *(*m_inputList)[position];
        // Inputs that are off are not recomputed; their columns keep the values of an earlier
        // computation.
        if (isInUse(input) && input.HasInnerFunction() &&
            !input.FillInnerInputs(raw, static_cast<int>(position), static_cast<int>(raw.size())))
            return false;
    }
    for (int s : {kTraining, kCrossValidation}) {
        SampleSubset& subset = m_samples[static_cast<std::size_t>(s)];
        // One row of network inputs per sample: a capacity of 1000 with 12 inputs needs 12000
        // values. The desired arrays are left alone, since choosing inputs does not change the
        // number of outputs.
        const auto values = static_cast<std::size_t>(subset.capacity) * static_cast<std::size_t>(m_networkInputs);
        if (m_doublePrecision)
            subset.inputDoubles.assign(values, 0.0);
        else
            subset.inputFloats.assign(values, 0.0f);
    }
    return RebuildSampleStore();
}

bool CPredictionFunction::RebuildSampleStore()
{
    // Capacities and dates are kept, because AddStoredSampleByDate places the samples by those
    // dates.
    for (SampleSubset& subset : m_samples)
        subset.counters.fill(0);
    // Without this the first bars would see the last bars of the previous run as their history.
    m_history.ClearRing();
    for (std::size_t i = 0; i < m_rawInputs.size(); ++i) {
        const CNumericVector* sample = m_rawInputs[i].get();
        if (!sample || !m_rawDesired[i] || sample->Size() < 1)
            continue;
        // The date is left off because AddStoredSampleByDate pushes a row only when its size
        // equals that of the history; one value more and the bar would not enter it.
        CNumericVector values(sample->Size() - 1);
        for (int j = 0; j < values.Size(); ++j)
            values[j] = (*sample)[j];
        // The returned subset is not needed: a bar outside both date ranges still has to pass
        // through to fill the history.
        AddStoredSampleByDate(values, *m_rawDesired[i], foundation::DateTime((*sample)[sample->Size() - 1]));
    }
    return true;
}

int CPredictionFunction::AddStoredSampleByDate(const CNumericVector& inputs, const CNumericVector& desired,
                                               const foundation::DateTime& date)
{
    constexpr int kNoSubset = -2;
    // Done before the date test, so that the bars ahead of a subset's first date are in the
    // history when its first sample is built.
    if (inputs.Size() == m_history.Size())
        m_history.PushRow(inputs);
    const auto within = [&](int s) {
        const SampleSubset& subset = m_samples[static_cast<std::size_t>(s)];
        // Both ends belong to the range. A subset with a null date matches nothing.
        return subset.firstDate.IsValid() && subset.lastDate.IsValid() && !(date < subset.firstDate) &&
               !(subset.lastDate < date);
    };
    // Cross validation is asked first, so where its dates lie within the training range the sample
    // goes there alone and is not trained on as well. The testing subset is not considered, as
    // GatherOptimizationData gathers without it.
    const int s = within(kCrossValidation) ? kCrossValidation : within(kTraining) ? kTraining : kNoSubset;
    return s == kNoSubset ? kNoSubset : StoreSample(s, desired);
}
