#include "network/topologies/LearningNetwork.h"

#include "network/components/axons/Axon.h"
#include "network/components/axons/BackAxon.h"
#include "network/components/axons/BackBiasAxon.h"
#include "network/components/criteria/BackCriterion.h"
#include "network/components/synapses/BackFullSynapse.h"
#include "network/components/axons/BackLinearAxon.h"
#include "network/components/synapses/BackSynapse.h"
#include "network/components/axons/BackTDNNAxon.h"
#include "network/components/axons/BackTanhAxon.h"
#include "network/components/axons/BiasAxon.h"
#include "network/components/ElementLoops.h"
#include "network/components/data/ExemplarDataAccess.h"
#include "network/components/synapses/FullSynapse.h"
#include "network/components/criteria/L2TemporalCriterion.h"
#include "network/components/searches/Momentum.h"
#include "network/components/data/Stream.h"
#include "network/components/synapses/Synapse.h"
#include "network/components/axons/TDNNAxon.h"
#include "network/components/axons/TanhAxon.h"
#include "network/topologies/ComponentFactory.h"
#include "network/topologies/WeightFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

using network::kEngineBadArgument;
using network::kEngineInvalidData;
using network::kEngineNotForLearning;
using network::kEngineOk;

namespace {

// Exemplars per update that the stored step sizes are divided by when the network is dimensioned.
constexpr float kDimensioningExemplars = 468.0f;
constexpr float kInitialMomentum = 0.7f;
constexpr float kTanhDerivativeOffset = 0.001f;
constexpr float kNoBestCost = 1e9f;
constexpr int kInputSearchIterations = 10000;
constexpr float kInputSearchRate = 0.1f;

} // namespace

LearningNetwork::LearningNetwork(const network::TopologyDefinition& topology)
    : RecallNetwork(topology), customExemplarsPerUpdate_(topology.dynamic ? 117 : 468)
{
    for (const auto& entry : topology.stepSizes)
        stepSizes_.push_back(entry.stepSize);
}

LearningNetwork::~LearningNetwork() = default;

void LearningNetwork::BuildComponents()
{
    RecallNetwork::BuildComponents();
    const auto& components = Topology().components;
    duals_.clear();
    gradients_.clear();
    duals_.resize(components.size());
    gradients_.resize(components.size());
    auto build = [&](std::size_t i) {
        duals_[i] = network::CreateDual(components[i].type, context_);
        if (network::HasGradient(components[i].type))
            gradients_[i] = std::make_unique<Momentum>(context_);
    };
    for (std::size_t i = 0; i < components.size(); ++i)
        if (static_cast<int>(i) != Topology().outputAxon)
            build(i);
    criterion_ = std::make_unique<L2TemporalCriterion>(context_);
    criterionDual_ = std::make_unique<BackCriterion>(context_);
    build(static_cast<std::size_t>(Topology().outputAxon));
    desiredAccess_ = std::make_unique<ExemplarDataAccess>();
}

void LearningNetwork::DimensionComponents()
{
    RecallNetwork::DimensionComponents();
    const auto& t = Topology();
    auto touchesDelaySynapse = [&](int axon) {
        for (const auto& arrow : t.arrows)
            if ((arrow.sender == axon && t.IsDelaySynapse(arrow.receiver)) ||
                (arrow.receiver == axon && t.IsDelaySynapse(arrow.sender)))
                return true;
        return false;
    };
    for (std::size_t i = 0; i < duals_.size(); ++i) {
        const auto& definition = t.components[i];
        NetComponent* dual = duals_[i].get();
        if (network::IsSynapseType(definition.type)) {
            if (t.IsDelaySynapse(static_cast<int>(i)))
                dual->SetFrameCount(1);
        } else {
            const auto* twin = static_cast<const Axon*>(Forward(static_cast<int>(i)));
            if (network::IsMemoryType(definition.type))
                static_cast<BackTDNNAxon*>(dual)->SetTaps(static_cast<const TDNNAxon*>(twin)->GetTaps());
            if (network::IsMemoryType(definition.type) || touchesDelaySynapse(static_cast<int>(i)))
                dual->SetFrameCount(2);
            static_cast<Axon*>(dual)->SetRows(twin->GetRows());
            if (definition.type == network::ComponentType::TanhAxon)
                static_cast<BackLinearAxon*>(dual)->SetDerivativeOffset(kTanhDerivativeOffset);
            else if (network::IsContextType(definition.type))
                static_cast<BackLinearAxon*>(dual)->SetDerivativeOffset(0.0f);
        }
    }
    for (std::size_t k = 0; k < t.stepSizes.size(); ++k) {
        Momentum* gradient = gradients_[static_cast<std::size_t>(t.stepSizes[k].component)].get();
        gradient->SetMomentum(kInitialMomentum);
        gradient->SetStepSize(stepSizes_[k] / kDimensioningExemplars);
    }

    L2TemporalCriterion& c = *criterion_;
    c.SetSampleCount(468);
    c.SetCrossValidationSampleCount(0);
    c.SetLargeChangeRightDirectionScale(0.8f);
    c.SetLargeChangeWrongDirectionScale(1.5f);
    c.SetSmallChangeRightDirectionScale(0.5f);
    c.SetSmallChangeWrongDirectionScale(1.2f);
    c.SetRightDirectionScale(0.5f);
    c.SetWrongDirectionScale(1.5f);
    c.SetLargeChangeScale(1.5f);
    c.SetSmallChangeScale(0.5f);
    c.SetDiscountRate(6.0f);
    c.SetUseMagnitudeOfChangeScaling(false);
    c.SetUseDirectionOfChangeScaling(false);
    c.SetUseRecencyOfObservationScaling(false);
    c.SetDataPreDifferenced(false);
    c.SetBestCostCheckEnabled(true);
    c.SetBestCostCheckInterval(1);
    c.SetBestCostCheckOnRise(true);
    c.SetBestCost(kNoBestCost);
    if (t.dynamic)
        c.SetFrameCount(4);
    c.SetRows(outputCount_);
    criterionDual_->SetRows(outputCount_);
    desiredAccess_->SetCallback(&LearningNetwork::DeliverDesired, this);
}

void LearningNetwork::ConnectComponents()
{
    RecallNetwork::ConnectComponents();
    const auto& t = Topology();
    for (std::size_t i = 0; i < duals_.size(); ++i) {
        if (network::IsSynapseType(t.components[i].type))
            static_cast<BackSynapse*>(duals_[i].get())
                ->SetForwardTwin(static_cast<Synapse*>(Forward(static_cast<int>(i))));
        else
            static_cast<BackAxon*>(duals_[i].get())->SetForwardTwin(static_cast<Axon*>(Forward(static_cast<int>(i))));
    }
    criterionDual_->SetForwardTwin(criterion_.get());
    // The plane is the forward graph reversed.
    for (const auto& arrow : t.arrows) {
        NetComponent* senderDual = duals_[static_cast<std::size_t>(arrow.sender)].get();
        NetComponent* receiverDual = duals_[static_cast<std::size_t>(arrow.receiver)].get();
        receiverDual->AddReceiver(senderDual);
        senderDual->AddInputConnection(receiverDual);
    }
    criterion_->AddInputConnection(OutputAxon());
    OutputAxon()->AddReceiver(criterion_.get());
    NetComponent* outputDual = duals_[static_cast<std::size_t>(t.outputAxon)].get();
    criterionDual_->AddReceiver(outputDual);
    outputDual->AddInputConnection(criterionDual_.get());
    for (std::size_t i = 0; i < gradients_.size(); ++i)
        if (gradients_[i])
            gradients_[i]->SetComponent(duals_[i].get());
    criterion_->SetDesiredAccess(desiredAccess_.get());
    CollectPlane();
}

NetComponent* LearningNetwork::Dual(const std::string& forwardName) const
{
    int index = Topology().Find(forwardName);
    return index >= 0 && static_cast<std::size_t>(index) < duals_.size() ? duals_[static_cast<std::size_t>(index)].get()
                                                                         : nullptr;
}

Momentum* LearningNetwork::Gradient(const std::string& forwardName) const
{
    int index = Topology().Find(forwardName);
    return index >= 0 && static_cast<std::size_t>(index) < gradients_.size()
               ? gradients_[static_cast<std::size_t>(index)].get()
               : nullptr;
}

BackAxon* LearningNetwork::InputDual() const
{
    return static_cast<BackAxon*>(duals_[static_cast<std::size_t>(Topology().inputAxon)].get());
}

void LearningNetwork::DeliverDesired(float* data, int rows, int columns, void* user)
{
    auto* net = static_cast<LearningNetwork*>(user);
    if (!net->desiredCursor_ || !data)
        return;
    const int n = std::min(rows * columns, net->outputCount_);
    if (net->outputNormalization_ && static_cast<int>(net->outputScale_.size()) >= n)
        network::ScaleAndShift(data, net->desiredCursor_, net->outputScale_.data(), net->outputOffset_.data(), n);
    else
        network::CopyTo(data, net->desiredCursor_, n);
}

// The plane in build order: every forward component's dual but the output axon's, then the output
// axon's. The criterion's dual moves the criterion like every other dual moves its twin.
void LearningNetwork::CollectPlane()
{
    const auto& t = Topology();
    axonDuals_.clear();
    synapseDuals_.clear();
    updates_.clear();
    for (std::size_t i = 0; i < duals_.size(); ++i) {
        if (network::IsSynapseType(t.components[i].type))
            synapseDuals_.push_back(static_cast<BackSynapse*>(duals_[i].get()));
        else
            axonDuals_.push_back(static_cast<BackAxon*>(duals_[i].get()));
    }
    axonDuals_.push_back(criterionDual_.get());
    for (std::size_t i = 0; i < gradients_.size(); ++i)
        if (gradients_[i] && static_cast<int>(i) != t.outputAxon)
            updates_.push_back({gradients_[i].get(), Forward(static_cast<int>(i)), false});
    updates_.push_back({gradients_[static_cast<std::size_t>(t.outputAxon)].get(), OutputAxon(), false});
    backwardStarters_.clear();
    for (int synapse : t.delaySynapses)
        backwardStarters_.push_back(duals_[static_cast<std::size_t>(synapse)].get());
    backwardStarters_.push_back(criterionDual_.get());
    CollectFrameMoves();
}

// Every twin's moves are independent of the others', so the plain ones may go first.
void LearningNetwork::CollectFrameMoves()
{
    plainAxonTwins_.clear();
    otherAxonDuals_.clear();
    plainSynapseTwins_.clear();
    otherSynapseDuals_.clear();
    for (BackAxon* dual : axonDuals_) {
        if (dual->MovesTwinPlainly())
            plainAxonTwins_.push_back(dual->GetForwardTwin());
        else if (dual->GetForwardTwin())
            otherAxonDuals_.push_back(dual);
    }
    for (BackSynapse* dual : synapseDuals_) {
        if (dual->MovesTwinPlainly())
            plainSynapseTwins_.emplace_back(dual->GetForwardTwin(), dual);
        else if (dual->GetForwardTwin())
            otherSynapseDuals_.push_back(dual);
    }
}

// Every dual moves its twin onto the frame of the last sample (BackAxon::BeginBackward and
// BackSynapse::BeginBackward, the plain cases written out); the criterion's dual moves the
// criterion like every other dual moves its twin.
void LearningNetwork::PrepareBackward()
{
    for (NetComponent* twin : plainAxonTwins_) {
        twin->SaveFrame();
        twin->StepFrameBack();
    }
    for (BackAxon* dual : otherAxonDuals_)
        dual->BeginBackward();
    for (const auto& [twin, dual] : plainSynapseTwins_) {
        if (twin->GetFrameCount() == 0) {
            twin->SaveFrame();
            twin->StepFrameBack();
        } else {
            dual->BeginBackward();
        }
    }
    for (BackSynapse* dual : otherSynapseDuals_)
        dual->BeginBackward();
}

// One firing of the plane: the duals of the delay synapses, then the criterion's dual.
void LearningNetwork::FireBackward()
{
    if (!backwardPlan_.IsCurrent(context_))
        backwardPlan_.Record(context_, backwardStarters_);
    if (backwardPlan_.IsUsable()) {
        backwardPlan_.Run();
        return;
    }
    for (NetComponent* starter : backwardStarters_)
        starter->Fire();
}

void LearningNetwork::RestoreAfterBackward()
{
    for (NetComponent* twin : plainAxonTwins_)
        twin->RestoreFrame();
    for (BackAxon* dual : otherAxonDuals_)
        dual->EndBackward();
    for (const auto& [twin, dual] : plainSynapseTwins_)
        twin->RestoreFrame();
    for (BackSynapse* dual : otherSynapseDuals_)
        dual->EndBackward();
}

// In plane order: the forward components' searches, the output axon's last.
void LearningNetwork::ApplyUpdates()
{
    for (const Update& update : updates_)
        if (!update.dualStepped || !update.search->CompleteDualStep(update.forward))
            update.search->ApplyUpdate(update.forward);
}

void LearningNetwork::SetStepByDuals(bool on)
{
    for (Update& update : updates_) {
        Momentum* search = update.search;
        NetComponent* forward = update.forward;
        update.dualStepped = false;
        if (!search || typeid(*search) != typeid(Momentum))
            continue;
        NetComponent* dual = search->GetComponent();
        const bool step = on && dual && !dual->GetWeightProbe() && !forward->GetWeightProbe();
        // The twins' classes are those of these duals' fused steps; none of them clips its weights
        // in ClearInvalidWeights, and the axons' biases are read in the forward pass only.
        if (auto* synapseDual = dynamic_cast<BackFullSynapse*>(dual);
            synapseDual && synapseDual->GetForwardTwin() == forward) {
            search->SetStepByDual(step);
            synapseDual->SetStepSearch(step ? search : nullptr);
            update.dualStepped = step && typeid(*forward) == typeid(FullSynapse);
        } else if (auto* axonDual = dynamic_cast<BackBiasAxon*>(dual);
                   axonDual && axonDual->GetForwardTwin() == forward &&
                   (typeid(*axonDual) == typeid(BackBiasAxon) || typeid(*axonDual) == typeid(BackLinearAxon) ||
                    typeid(*axonDual) == typeid(BackTanhAxon))) {
            const std::type_info& twin = typeid(*forward);
            const bool plainTwin = twin == typeid(BiasAxon) || twin == typeid(LinearAxon) || twin == typeid(TanhAxon);
            search->SetStepByDual(step && plainTwin);
            axonDual->SetStepSearch(step && plainTwin ? search : nullptr);
            update.dualStepped = step && plainTwin;
        }
    }
}

int LearningNetwork::RandomizeWeights()
{
    RecallNetwork::RandomizeWeights();
    for (auto& dual : duals_)
        dual->RandomizeWeights();
    criterionDual_->RandomizeWeights();
    for (auto& gradient : gradients_)
        if (gradient)
            gradient->Restart();
    return kEngineOk;
}

int LearningNetwork::Reset()
{
    RecallNetwork::Reset();
    criterion_->SetBestCost(kNoBestCost);
    epochOfBestCost_ = 0;
    epochsTrained_ = 0;
    for (auto& dual : duals_)
        dual->ClearActivity();
    criterionDual_->ClearActivity();
    criterion_->ClearActivity();
    for (auto& gradient : gradients_)
        if (gradient)
            gradient->Reset();
    for (auto& dual : duals_)
        dual->RandomizeWeights();
    criterionDual_->RandomizeWeights();
    for (auto& gradient : gradients_)
        if (gradient)
            gradient->Restart();
    return kEngineOk;
}

int LearningNetwork::Free()
{
    // The plane views the forward components; it goes first.
    axonDuals_.clear();
    synapseDuals_.clear();
    CollectFrameMoves();
    updates_.clear();
    backwardStarters_.clear();
    gradients_.clear();
    duals_.clear();
    criterionDual_.reset();
    criterion_.reset();
    desiredAccess_.reset();
    RecallNetwork::Free();
    bestWeightsPath_.clear();
    trainingCosts_.clear();
    crossValidationCosts_.clear();
    hasCrossValidationCosts_ = false;
    epochsTrained_ = 0;
    return kEngineOk;
}

void LearningNetwork::DiscardPendingCost()
{
    // Responses, sensitivities and input searches fire the criterion as well; what they summed
    // belongs to no epoch.
    if (criterion_->GetExemplarCount() > 0)
        criterion_->ComputeEpochCost(false, true);
    criterion_->SetExemplarIndex(0);
}

std::vector<std::vector<float>> LearningNetwork::SaveGradientSums() const
{
    std::vector<std::vector<float>> sums;
    for (const auto& dual : duals_)
        sums.emplace_back(dual->WeightAt(0), dual->WeightAt(0) + dual->GetWeightTotal());
    return sums;
}

void LearningNetwork::RestoreGradientSums(const std::vector<std::vector<float>>& sums)
{
    for (std::size_t i = 0; i < duals_.size() && i < sums.size(); ++i)
        if (duals_[i]->GetWeightTotal() == static_cast<int>(sums[i].size()))
            std::copy(sums[i].begin(), sums[i].end(), duals_[i]->WeightAt(0));
}

int LearningNetwork::GetResponse(int exemplars, const float* inputs, float* outputs)
{
    desiredCursor_ = nullptr;
    criterion_->SetSampleCount(exemplars);
    criterion_->PrepareEpoch();
    return RecallNetwork::GetResponse(exemplars, inputs, outputs);
}

int LearningNetwork::GetSensitivity(int exemplars, const float* inputs, float** sensitivity, float dither)
{
    desiredCursor_ = nullptr;
    criterion_->SetSampleCount(exemplars);
    criterion_->PrepareEpoch();
    return RecallNetwork::GetSensitivity(exemplars, inputs, sensitivity, dither);
}

namespace {

struct Range {
    float min;
    float max;
    void Take(float v)
    {
        if (v < min)
            min = v;
        else if (v > max)
            max = v;
    }
};

using network::Float4;
using network::Load4;
using network::Store4;
using Double2 = double __attribute__((vector_size(16)));

// Rows of data are visited in blocks of this many, each block once per group of four channels,
// so that a group's sums stay in registers while the block stays in the cache.
constexpr int kBlockRows = 64;

// The first channel of each group of four: 0, 4, 8, ... and, when the count is not a multiple of
// four, a last group that ends at the last channel and so shares some channels with the group
// before it (those lanes compute the same values twice). Needs four channels at least.
std::vector<int> GroupStarts(int channels)
{
    std::vector<int> starts;
    for (int c = 0; c + 4 <= channels; c += 4)
        starts.push_back(c);
    if (channels % 4 != 0)
        starts.push_back(channels - 4);
    return starts;
}

// Runs step(state, j, c) for the rows j from first up to rows - 1 for each group of channels that
// starts at c, a group's state kept in registers over a block of rows. Two groups go side by side,
// as each group's sums wait on one another row after row while those of two groups do not.
template <typename State, typename Step>
void ForGroups(const std::vector<int>& starts, std::vector<State>& states, int first, int rows, Step step)
{
    for (int begin = first; begin < rows; begin += kBlockRows) {
        const int end = std::min(rows, begin + kBlockRows);
        std::size_t k = 0;
        for (; k + 2 <= starts.size(); k += 2) {
            State a = states[k];
            State b = states[k + 1];
            for (int j = begin; j < end; ++j) {
                step(a, j, starts[k]);
                step(b, j, starts[k + 1]);
            }
            states[k] = a;
            states[k + 1] = b;
        }
        if (k < starts.size()) {
            State a = states[k];
            for (int j = begin; j < end; ++j)
                step(a, j, starts[k]);
            states[k] = a;
        }
    }
}

// Each channel's Range over rows of data, stride apart, as Range::Take takes the values row after
// row: a select on "less" and one on "greater" give what its two branches give, as a minimum never
// exceeds its maximum (a NaN first value stays both). Four channels go at a time.
void ChannelRanges(const float* data, int rows, std::ptrdiff_t stride, int channels, float* mins, float* maxs)
{
    const std::vector<int> starts = GroupStarts(channels);
    struct Range4 {
        Float4 min;
        Float4 max;
    };
    std::vector<Range4> ranges;
    for (int c : starts)
        ranges.push_back({Load4(data + c), Load4(data + c)});
    ForGroups(starts, ranges, 1, rows, [&](Range4& r, int j, int c) {
        const Float4 v = Load4(data + j * stride + c);
        r.min = v < r.min ? v : r.min;
        r.max = v > r.max ? v : r.max;
    });
    for (std::size_t k = 0; k < starts.size(); ++k) {
        Store4(mins + starts[k], ranges[k].min);
        Store4(maxs + starts[k], ranges[k].max);
    }
}

Double2 LowToDouble(Float4 v)
{
    return __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1), Double2);
}

Double2 HighToDouble(Float4 v)
{
    Float4 high = __builtin_shufflevector(v, v, 2, 3, 2, 3);
    // Opaque to the compiler, which would otherwise convert the two lanes one at a time.
    asm("" : "+x"(high));
    return LowToDouble(high);
}

// Each channel's sum and sum of squares in double precision of its values (each value's square
// taken in single precision) or, with differenced, of the differences of its successive values,
// added row after row as a plain loop per channel adds them; a value is x * scale + offset when
// scale is given. Four channels go at a time.
void ChannelMoments(const float* data, int rows, std::ptrdiff_t stride, int channels, const float* scale,
                    const float* offset, bool differenced, double* sums, double* squares)
{
    const std::vector<int> starts = GroupStarts(channels);
    struct Moments4 {
        Double2 sumLow, sumHigh, squareLow, squareHigh;
        Float4 previous;
    };
    auto value = [&](int j, int c) {
        const Float4 x = Load4(data + j * stride + c);
        return scale ? x * Load4(scale + c) + Load4(offset + c) : x;
    };
    std::vector<Moments4> moments;
    for (int c : starts) {
        Moments4 m{};
        if (rows > 0)
            m.previous = value(0, c);
        moments.push_back(m);
    }
    ForGroups(starts, moments, differenced ? 1 : 0, rows, [&](Moments4& m, int j, int c) {
        const Float4 current = value(j, c);
        const Float4 x = differenced ? current - m.previous : current;
        m.previous = current;
        const Float4 square = x * x;
        m.sumLow += LowToDouble(x);
        m.sumHigh += HighToDouble(x);
        m.squareLow += LowToDouble(square);
        m.squareHigh += HighToDouble(square);
    });
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const Moments4& m = moments[k];
        std::memcpy(sums + starts[k], &m.sumLow, sizeof m.sumLow);
        std::memcpy(sums + starts[k] + 2, &m.sumHigh, sizeof m.sumHigh);
        std::memcpy(squares + starts[k], &m.squareLow, sizeof m.squareLow);
        std::memcpy(squares + starts[k] + 2, &m.squareHigh, sizeof m.squareHigh);
    }
}

} // namespace

void LearningNetwork::ComputeInputNormalization(int samples, const float* inputs)
{
    const int active = ActiveInputCount();
    inputScale_.assign(static_cast<std::size_t>(active), 0.0f);
    inputOffset_.assign(static_cast<std::size_t>(active), 0.0f);
    auto channel = [&](int i) { return hasInputMask_ ? inputMask_[static_cast<std::size_t>(i)] : i; };
    auto value = [&](int row, int i) { return inputs[static_cast<std::ptrdiff_t>(row) * inputCount_ + channel(i)]; };
    auto coefficients = [&](Range r, float& scale, float& offset) {
        if (r.min != r.max) {
            scale = (inputMax_ - inputMin_) / (r.max - r.min);
            offset = (r.max * inputMin_ - r.min * inputMax_) / (r.max - r.min);
        } else {
            // A constant input enters as -1 whatever it is later.
            scale = 0.0f;
            offset = -1.0f;
        }
    };
    if (inputByChannel_ && !hasInputMask_ && active >= 4 && samples > 0) {
        std::vector<float> mins(static_cast<std::size_t>(active));
        std::vector<float> maxs(static_cast<std::size_t>(active));
        ChannelRanges(inputs, samples, inputCount_, active, mins.data(), maxs.data());
        for (std::size_t i = 0; i < mins.size(); ++i)
            coefficients({mins[i], maxs[i]}, inputScale_[i], inputOffset_[i]);
    } else if (inputByChannel_) {
        // Row by row, each channel's range seeing its values in the same order as channel by
        // channel, but reading the inputs in their order in memory.
        std::vector<Range> ranges;
        for (int i = 0; i < active; ++i)
            ranges.push_back({value(0, i), value(0, i)});
        for (int j = 1; j < samples; ++j)
            for (int i = 0; i < active; ++i)
                ranges[static_cast<std::size_t>(i)].Take(value(j, i));
        for (int i = 0; i < active; ++i)
            coefficients(ranges[static_cast<std::size_t>(i)], inputScale_[static_cast<std::size_t>(i)],
                         inputOffset_[static_cast<std::size_t>(i)]);
    } else if (active > 0) {
        Range r{value(0, 0), value(0, 0)};
        for (int j = 0; j < samples; ++j)
            for (int i = 0; i < active; ++i)
                if (j > 0 || i > 0)
                    r.Take(value(j, i));
        float scale = 0.0f;
        float offset = 0.0f;
        coefficients(r, scale, offset);
        std::fill(inputScale_.begin(), inputScale_.end(), scale);
        std::fill(inputOffset_.begin(), inputOffset_.end(), offset);
    }
    inputNormalization_ = true;
}

void LearningNetwork::ComputeOutputNormalization(int samples, const float* desired)
{
    const int outputs = outputCount_;
    outputScale_.assign(static_cast<std::size_t>(outputs), 0.0f);
    outputOffset_.assign(static_cast<std::size_t>(outputs), 0.0f);
    auto value = [&](int row, int i) { return desired[static_cast<std::ptrdiff_t>(row) * outputs + i]; };
    auto coefficients = [&](Range r, float& scale, float& offset) {
        if (r.min != r.max) {
            scale = (outputMax_ - outputMin_) / (r.max - r.min);
            offset = (r.max * outputMin_ - r.min * outputMax_) / (r.max - r.min);
        } else {
            // A desired channel that never changes still maps to -1, but with a scale of 1, so that
            // the responses on it stay finite (a scale of 0 would divide them by zero).
            scale = 1.0f;
            offset = -1.0f - r.min;
        }
    };
    if (outputByChannel_ && outputs >= 4 && samples > 0) {
        std::vector<float> mins(static_cast<std::size_t>(outputs));
        std::vector<float> maxs(static_cast<std::size_t>(outputs));
        ChannelRanges(desired, samples, outputs, outputs, mins.data(), maxs.data());
        for (std::size_t i = 0; i < mins.size(); ++i)
            coefficients({mins[i], maxs[i]}, outputScale_[i], outputOffset_[i]);
    } else if (outputByChannel_) {
        std::vector<Range> ranges;
        for (int i = 0; i < outputs; ++i)
            ranges.push_back({value(0, i), value(0, i)});
        for (int j = 1; j < samples; ++j)
            for (int i = 0; i < outputs; ++i)
                ranges[static_cast<std::size_t>(i)].Take(value(j, i));
        for (int i = 0; i < outputs; ++i)
            coefficients(ranges[static_cast<std::size_t>(i)], outputScale_[static_cast<std::size_t>(i)],
                         outputOffset_[static_cast<std::size_t>(i)]);
    } else if (outputs > 0) {
        Range r{value(0, 0), value(0, 0)};
        for (int j = 0; j < samples; ++j)
            for (int i = 0; i < outputs; ++i)
                if (j > 0 || i > 0)
                    r.Take(value(j, i));
        float scale = 0.0f;
        float offset = 0.0f;
        coefficients(r, scale, offset);
        std::fill(outputScale_.begin(), outputScale_.end(), scale);
        std::fill(outputOffset_.begin(), outputOffset_.end(), offset);
    }
    outputNormalization_ = true;
}

void LearningNetwork::ComputeDesiredStatistics(int samples, const float* desired)
{
    const int outputs = outputCount_;
    const bool normalized = outputNormalization_ && static_cast<int>(outputScale_.size()) >= outputs;
    const bool preDifferenced = criterion_->GetDataPreDifferenced();
    if (criterion_->GetWeightTotal() < 2 * outputs)
        return;
    auto value = [&](int row, int i) {
        const float x = desired[static_cast<std::ptrdiff_t>(row) * outputs + i];
        return normalized ? x * outputScale_[static_cast<std::size_t>(i)] + outputOffset_[static_cast<std::size_t>(i)]
                          : x;
    };
    const std::size_t n = static_cast<std::size_t>(outputs);
    std::vector<double> sums(n, 0.0);
    std::vector<double> squares(n, 0.0);
    const int count = preDifferenced ? samples : samples - 1;
    if (outputs >= 4) {
        ChannelMoments(desired, samples, outputs, outputs, normalized ? outputScale_.data() : nullptr,
                       outputOffset_.data(), !preDifferenced, sums.data(), squares.data());
    } else {
        // A few channels, one at a time with its sums in registers; their rows are a few floats
        // long, so that every pass reads the same cache lines.
        for (std::size_t i = 0; i < n; ++i) {
            const int channel = static_cast<int>(i);
            double sum = 0.0;
            double square = 0.0;
            auto add = [&](float x) {
                sum += x;
                square += static_cast<double>(x * x);
            };
            if (preDifferenced) {
                for (int j = 0; j < samples; ++j)
                    add(value(j, channel));
            } else if (samples > 0) {
                float previous = value(0, channel);
                for (int j = 1; j < samples; ++j) {
                    const float current = value(j, channel);
                    add(current - previous);
                    previous = current;
                }
            }
            sums[i] = sum;
            squares[i] = square;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        float deviation = 0.0f;
        if (count > 0) {
            const double nn = static_cast<double>(count);
            const double variance = (nn * squares[i] - sums[i] * sums[i]) / (nn * nn);
            deviation = static_cast<float>(std::sqrt(std::max(variance, 0.0)));
        }
        *criterion_->WeightAt(static_cast<int>(i)) = deviation;
        *criterion_->WeightAt(outputs + static_cast<int>(i)) = normalized ? outputOffset_[i] : 0.0f;
    }
}

bool LearningNetwork::WriteBestWeights(bool crossValidation)
{
    std::string comment =
        crossValidation ? "// Saved During Cross Validation, Epoch " : "// Saved During Training, Epoch ";
    comment += std::to_string(epochsTrained_);
    return network::WriteWeightFile(*this, bestWeightsPath_, comment) == 0;
}

int LearningNetwork::Train(int epochs, int samples, const float* inputs, const float* desired, int cvSamples,
                           const float* cvInputs, const float* cvDesired)
{
    if (samples < 1)
        return kEngineInvalidData;
    if (!inputs || !desired || (crossValidation_ && cvSamples > 0 && (!cvInputs || !cvDesired)))
        return kEngineBadArgument;
    const bool dynamic = Topology().dynamic;
    L2TemporalCriterion& c = *criterion_;

    // 1. Coefficients and desired statistics.
    if (autoInputNormalization_)
        ComputeInputNormalization(samples, inputs);
    if (autoOutputNormalization_)
        ComputeOutputNormalization(samples, desired);
    ComputeDesiredStatistics(samples, desired);

    // 2. to 6. Counts, check interval and step sizes.
    c.SetSampleCount(samples);
    c.SetCrossValidationSampleCount(crossValidation_ ? std::max(cvSamples, 0) : cvSamples);
    const int perExemplar = SamplesPerExemplarValue();
    if (dynamic && samples % perExemplar != 0)
        return kEngineInvalidData;
    const int exemplars = samples / perExemplar;
    c.SetBestCostCheckInterval(epochs);
    int perUpdate = updateMethod_ == 0 ? 1 : updateMethod_ == 1 ? exemplars : customExemplarsPerUpdate_;
    perUpdate = std::max(perUpdate, 1);
    const float divisor = static_cast<float>(perUpdate) * static_cast<float>(BackpropSamplesValue());
    const auto& stepOrder = Topology().stepSizes;
    for (std::size_t k = 0; k < stepOrder.size(); ++k)
        gradients_[static_cast<std::size_t>(stepOrder[k].component)]->SetStepSize(stepSizes_[k] / divisor);

    // 7. Cost records.
    trainingCosts_.assign(static_cast<std::size_t>(std::max(epochs, 0)), 0.0f);
    hasCrossValidationCosts_ = crossValidation_;
    crossValidationCosts_.assign(crossValidation_ ? static_cast<std::size_t>(std::max(epochs, 0)) : 0, 0.0f);
    epochsTrained_ = 0;
    int sinceUpdate = 0;
    DiscardPendingCost();
    c.PrepareEpoch();

    // 8. Epochs.
    if (epochs <= 0)
        return network::kEngineBadArgument;
    bool lastWriteFailed = false;
    const int backpropSamples = BackpropSamplesValue();
    for (int epoch = 0; epoch < epochs; ++epoch) {
        desiredCursor_ = desired;
        // Each exemplar's gradient is applied at once: the duals may step the weights as they
        // compute it. Only within the exemplars, where one backward firing precedes each update.
        SetStepByDuals(perUpdate == 1 && backpropSamples == 1 && !dynamic);
        for (int x = 0; x < exemplars; ++x) {
            for (int s = 0; s < perExemplar; ++s) {
                LoadInput(x * perExemplar + s, inputs);
                FireNetwork();
                desiredCursor_ += outputCount_;
            }
            PrepareBackward();
            for (int k = 0; k < backpropSamples; ++k)
                FireBackward();
            RestoreAfterBackward();
            if (++sinceUpdate >= perUpdate) {
                ApplyUpdates();
                sinceUpdate = 0;
            }
        }
        SetStepByDuals(false);
        const float cost = c.ComputeEpochCost(true, true);
        currentCost_ = cost;
        // An epoch whose cost is exactly 0 is not recorded; its cross-validation cost then is not
        // either, so both records stay paired by epoch.
        const bool recorded = cost != 0.0f;
        if (recorded)
            trainingCosts_[static_cast<std::size_t>(epochsTrained_++)] = cost;
        if (saveBestForTraining_ || !crossValidation_) {
            if (c.CheckBestCost(cost, false)) {
                epochOfBestCost_ = epochsTrained_;
                if (saveBestWeights_)
                    lastWriteFailed = !WriteBestWeights(false);
            }
        }
        if (crossValidation_) {
            desiredCursor_ = cvDesired;
            c.SetCrossValidationPass(1);
            for (int l = 0; l < cvSamples; ++l) {
                LoadInput(l, cvInputs);
                FireNetwork();
                desiredCursor_ += outputCount_;
            }
            const float cvCost = c.ComputeEpochCost(true, true);
            currentCrossValidationCost_ = cvCost;
            if (recorded && epochsTrained_ > 0)
                crossValidationCosts_[static_cast<std::size_t>(epochsTrained_ - 1)] = cvCost;
            c.SetCrossValidationPass(0);
            if (!saveBestForTraining_ && c.CheckBestCost(cvCost, false)) {
                epochOfBestCost_ = epochsTrained_;
                if (saveBestWeights_)
                    lastWriteFailed = !WriteBestWeights(true);
            }
        }
        c.EndEpoch();
        if (epochCallback_ && epochCallback_(static_cast<RecallNetwork*>(this)) != 0)
            break;
    }

    // 9. The forced check of the last unchecked cost.
    EndTraining();
    if (c.CheckBestCost(c.GetPendingCost(), true)) {
        epochOfBestCost_ = epochsTrained_;
        if (saveBestWeights_)
            lastWriteFailed = !WriteBestWeights(crossValidation_);
    }
    desiredCursor_ = nullptr;
    return lastWriteFailed ? kEngineNotForLearning : kEngineOk;
}

void LearningNetwork::EndTraining()
{
    criterion_->SetExemplarIndex(0);
}

void LearningNetwork::AccumulateExemplarGradient(int exemplar, const float* inputs, const float* desired)
{
    const int perExemplar = SamplesPerExemplarValue();
    criterion_->SetSampleCount(perExemplar);
    criterion_->PrepareEpoch();
    desiredCursor_ = desired + static_cast<std::ptrdiff_t>(exemplar) * perExemplar * outputCount_;
    for (int s = 0; s < perExemplar; ++s) {
        LoadInput(exemplar * perExemplar + s, inputs);
        FireNetwork();
        desiredCursor_ += outputCount_;
    }
    PrepareBackward();
    for (int k = 0; k < BackpropSamplesValue(); ++k)
        FireBackward();
    RestoreAfterBackward();
    desiredCursor_ = nullptr;
}

int LearningNetwork::GetInput(const float* initialInputs, const float* desiredOutputs, float tolerance, float* inputs)
{
    if (!initialInputs || !desiredOutputs || !inputs)
        return kEngineBadArgument;
    const auto sums = SaveGradientSums();
    desiredCursor_ = desiredOutputs;
    std::copy(initialInputs, initialInputs + inputCount_, inputs);
    BackAxon* inputDual = InputDual();
    const int active = ActiveInputCount();
    int iterations = 0;
    float stepSum = 0.0f;
    do {
        criterion_->SetSampleCount(1);
        LoadInput(0, inputs);
        FireNetwork();
        PrepareBackward();
        FireBackward();
        RestoreAfterBackward();
        inputDual->StepFrameBack();
        stepSum = 0.0f;
        for (int k = 0; k < active; ++k) {
            const float d = kInputSearchRate * *inputDual->ActivityAt(k);
            inputs[hasInputMask_ ? inputMask_[static_cast<std::size_t>(k)] : k] += d;
            stepSum += std::fabs(d);
        }
        inputDual->StepFrameForward();
        criterion_->SetExemplarIndex(0);
    } while (stepSum > tolerance && ++iterations < kInputSearchIterations);
    desiredCursor_ = nullptr;
    // The search trains nothing: the gradients it summed must not reach the next update.
    RestoreGradientSums(sums);
    return kEngineOk;
}

void LearningNetwork::FollowResizedAxons()
{
    RecallNetwork::FollowResizedAxons();
    const auto& t = Topology();
    for (std::size_t i = 0; i < duals_.size(); ++i) {
        if (network::IsSynapseType(t.components[i].type))
            continue;
        auto* twin = static_cast<Axon*>(Forward(static_cast<int>(i)));
        if (network::IsMemoryType(t.components[i].type))
            static_cast<BackTDNNAxon*>(duals_[i].get())->SetTaps(static_cast<TDNNAxon*>(twin)->GetTaps());
        static_cast<BackAxon*>(duals_[i].get())->SetForwardTwin(twin);
    }
    if (criterion_->GetRows() != OutputAxon()->GetRows())
        criterion_->SetRows(OutputAxon()->GetRows());
    criterionDual_->SetForwardTwin(criterion_.get());
    for (std::size_t i = 0; i < duals_.size(); ++i) {
        if (!network::IsSynapseType(t.components[i].type))
            continue;
        auto* dual = static_cast<BackSynapse*>(duals_[i].get());
        dual->SetForwardTwin(static_cast<Synapse*>(Forward(static_cast<int>(i))));
        dual->UpdateDimensions();
    }
    for (std::size_t i = 0; i < gradients_.size(); ++i)
        if (gradients_[i] && gradients_[i]->GetWeightCount() != std::max(duals_[i]->GetWeightTotal(), 1))
            gradients_[i]->SetComponent(duals_[i].get());
    CollectFrameMoves();
}

int LearningNetwork::CheckDependentSections(network::Stream& file, const std::vector<FileShape>& shapes)
{
    const auto& t = Topology();
    auto same = [&](NetComponent* component, const std::string& name, const FileShape& twin) {
        if (!network::FindWeightFileSection(file, component->GetTypeName(), name))
            return 1;
        const int rows = file.ReadInt();
        const int columns = file.ReadInt();
        return rows == twin.rows && columns == twin.columns ? 0 : 2;
    };
    for (std::size_t i = 0; i < duals_.size(); ++i) {
        const auto type = t.components[i].type;
        if (static_cast<int>(i) == t.outputAxon ||
            (type != network::ComponentType::TDNNAxon && !network::IsContextType(type)))
            continue;
        if (int result = same(duals_[i].get(), t.components[i].name + "Backprop", shapes[i]); result != 0)
            return result;
    }
    return same(criterion_.get(), "criterion", shapes[static_cast<std::size_t>(t.outputAxon)]);
}

int LearningNetwork::ReadComponentSections(network::Stream& file)
{
    if (int result = RecallNetwork::ReadComponentSections(file); result != 0)
        return result;
    const auto& t = Topology();
    auto read = [&](NetComponent* component, const std::string& name) {
        if (!network::FindWeightFileSection(file, component->GetTypeName(), name))
            return false;
        component->ReadWeights(file, weightFileVersion_);
        return true;
    };
    auto readGradient = [&](std::size_t i) {
        const std::string name = t.components[i].name + "BackpropGradient";
        if (!network::FindWeightFileSection(file, gradients_[i]->GetTypeName(), name))
            return false;
        gradients_[i]->ReadWeights(file, weightFileVersion_);
        return true;
    };
    for (std::size_t i = 0; i < duals_.size(); ++i) {
        if (static_cast<int>(i) == t.outputAxon)
            continue;
        const auto type = t.components[i].type;
        const std::string dualName = t.components[i].name + "Backprop";
        if ((network::IsSynapseType(type) || type == network::ComponentType::TDNNAxon ||
             network::IsContextType(type)) &&
            !read(duals_[i].get(), dualName))
            return 1;
        if (gradients_[i] && !readGradient(i))
            return 1;
    }
    const int outputRows = criterion_->GetRows();
    if (!read(criterion_.get(), "criterion"))
        return 1;
    if (criterion_->GetRows() != outputRows) {
        criterion_->SetRows(outputRows);
        FollowResizedAxons();
        return 2;
    }
    if (!readGradient(static_cast<std::size_t>(t.outputAxon)))
        return 1;
    return 0;
}

void LearningNetwork::WriteComponentSections(network::Stream& file)
{
    RecallNetwork::WriteComponentSections(file);
    const auto& t = Topology();
    auto write = [&](NetComponent* component, const std::string& name) {
        network::WriteSectionHeader(file, component->GetTypeName(), name);
        component->WriteWeights(file);
    };
    auto writeGradient = [&](std::size_t i) {
        network::WriteSectionHeader(file, gradients_[i]->GetTypeName(), t.components[i].name + "BackpropGradient");
        gradients_[i]->WriteWeights(file);
    };
    for (std::size_t i = 0; i < duals_.size(); ++i) {
        if (static_cast<int>(i) == t.outputAxon)
            continue;
        const auto type = t.components[i].type;
        if (network::IsSynapseType(type) || type == network::ComponentType::TDNNAxon || network::IsContextType(type))
            write(duals_[i].get(), t.components[i].name + "Backprop");
        if (gradients_[i])
            writeGradient(i);
    }
    write(criterion_.get(), "criterion");
    writeGradient(static_cast<std::size_t>(t.outputAxon));
}

int LearningNetwork::SetBestCost(float cost)
{
    criterion_->SetBestCost(cost);
    return kEngineOk;
}

int LearningNetwork::GetBestCost(float* out)
{
    if (!out)
        return kEngineBadArgument;
    *out = criterion_->GetBestCost();
    return kEngineOk;
}

int LearningNetwork::GetEpochOfBestCost(int* out)
{
    if (!out)
        return kEngineBadArgument;
    *out = epochOfBestCost_;
    return kEngineOk;
}

int LearningNetwork::SetBestWeightsPathName(const char* path)
{
    bestWeightsPath_ = path ? path : "";
    return kEngineOk;
}

int LearningNetwork::GetBestWeightsPathName(char* buffer, int size, int* length)
{
    const int n = static_cast<int>(bestWeightsPath_.size());
    if (length)
        *length = n;
    if (!buffer)
        return kEngineOk;
    if (size < n + 1)
        return kEngineNotForLearning;
    std::memcpy(buffer, bestWeightsPath_.c_str(), static_cast<std::size_t>(n) + 1);
    return kEngineOk;
}

namespace {

template <typename T> int Store(T* out, T value)
{
    if (!out)
        return kEngineBadArgument;
    *out = value;
    return kEngineOk;
}

} // namespace

int LearningNetwork::SetSaveBestWeightsEnabled(bool on)
{
    saveBestWeights_ = on;
    return kEngineOk;
}
int LearningNetwork::GetSaveBestWeightsEnabled(bool* out)
{
    return Store(out, saveBestWeights_);
}
int LearningNetwork::SetSaveBestWeightsForTraining(bool on)
{
    saveBestForTraining_ = on;
    return kEngineOk;
}
int LearningNetwork::GetSaveBestWeightsForTraining(bool* out)
{
    return Store(out, saveBestForTraining_);
}
int LearningNetwork::SetCrossValidationEnabled(bool on)
{
    crossValidation_ = on;
    return kEngineOk;
}
int LearningNetwork::GetCrossValidationEnabled(bool* out)
{
    return Store(out, crossValidation_);
}
int LearningNetwork::SetAutoComputeInputNormCoeff(bool on)
{
    autoInputNormalization_ = on;
    return kEngineOk;
}
int LearningNetwork::GetAutoComputeInputNormCoeff(bool* out)
{
    return Store(out, autoInputNormalization_);
}
int LearningNetwork::SetAutoComputeOutputNormCoeff(bool on)
{
    autoOutputNormalization_ = on;
    return kEngineOk;
}
int LearningNetwork::GetAutoComputeOutputNormCoeff(bool* out)
{
    return Store(out, autoOutputNormalization_);
}
int LearningNetwork::RemoveInputNormalization()
{
    inputNormalization_ = false;
    autoInputNormalization_ = false;
    return kEngineOk;
}
int LearningNetwork::RemoveOutputNormalization()
{
    outputNormalization_ = false;
    autoOutputNormalization_ = false;
    return kEngineOk;
}
int LearningNetwork::SetInputNormMin(float value)
{
    inputMin_ = value;
    return kEngineOk;
}
int LearningNetwork::GetInputNormMin(float* out)
{
    return Store(out, inputMin_);
}
int LearningNetwork::SetInputNormMax(float value)
{
    inputMax_ = value;
    return kEngineOk;
}
int LearningNetwork::GetInputNormMax(float* out)
{
    return Store(out, inputMax_);
}
int LearningNetwork::SetOutputNormMin(float value)
{
    outputMin_ = value;
    return kEngineOk;
}
int LearningNetwork::GetOutputNormMin(float* out)
{
    return Store(out, outputMin_);
}
int LearningNetwork::SetOutputNormMax(float value)
{
    outputMax_ = value;
    return kEngineOk;
}
int LearningNetwork::GetOutputNormMax(float* out)
{
    return Store(out, outputMax_);
}
int LearningNetwork::SetNormalizeInputByChannel(bool on)
{
    inputByChannel_ = on;
    return kEngineOk;
}
int LearningNetwork::GetNormalizeInputByChannel(bool* out)
{
    return Store(out, inputByChannel_);
}
int LearningNetwork::SetNormalizeOutputByChannel(bool on)
{
    outputByChannel_ = on;
    return kEngineOk;
}
int LearningNetwork::GetNormalizeOutputByChannel(bool* out)
{
    return Store(out, outputByChannel_);
}

int LearningNetwork::GetCostData(float* costs)
{
    if (trainingCosts_.empty() || epochsTrained_ == 0)
        return kEngineNotForLearning;
    if (!costs)
        return kEngineBadArgument;
    std::copy(trainingCosts_.begin(), trainingCosts_.begin() + epochsTrained_, costs);
    return kEngineOk;
}

int LearningNetwork::GetCrossValidationCostData(float* costs)
{
    if (!hasCrossValidationCosts_ || crossValidationCosts_.empty() || epochsTrained_ == 0)
        return kEngineNotForLearning;
    if (!costs)
        return kEngineBadArgument;
    std::copy(crossValidationCosts_.begin(), crossValidationCosts_.begin() + epochsTrained_, costs);
    return kEngineOk;
}

int LearningNetwork::GetNumberOfEpochsTrained(int* out)
{
    return Store(out, epochsTrained_);
}

int LearningNetwork::SeedRandom(unsigned seed)
{
    context_.random.Seed(seed);
    return kEngineOk;
}
