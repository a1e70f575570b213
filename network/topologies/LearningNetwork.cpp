/*
 * Adds training to a recall network: beside the forward graph it keeps a reversed plane of dual
 * components, a criterion with its own dual, and searches that turn gradient sums into weight
 * steps. Components are built, dimensioned and connected in that order, each stage using what the
 * one before it made. Train then runs forward samples, moves the forward twins back a frame, fires
 * the plane, restores the frames and applies the updates. The desired cursor is shared state: the
 * criterion's data callback copies the row it points at, and a null cursor means there is no
 * desired row to deliver.
 */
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
// Goes to the duals of tanh axons; the duals of context axons get 0 instead.
constexpr float kTanhDerivativeOffset = 0.001f;
constexpr float kNoBestCost = 1e9f;
// Bounds the input search. GetInput returns kEngineOk whether it ends on the tolerance or on this
// count.
constexpr int kInputSearchIterations = 10000;
// Fraction of the input dual's activity that is added to an input per iteration: an activity of
// 0.5 moves the input by 0.05.
constexpr float kInputSearchRate = 0.1f;

} // namespace

// Train reads the custom count for update methods other than 0 and 1.
LearningNetwork::LearningNetwork(const network::TopologyDefinition& topology)
    : RecallNetwork(topology), m_customExemplarsPerUpdate(topology.dynamic ? 117 : 468)
{
    // Keeps the step sizes undivided and in topology order. Entry k belongs to
    // stepSizes[k].component, and DimensionComponents and Train divide it by their own divisor
    // before handing it to that component's search, so the two lists must stay aligned.
    for (const auto& entry : topology.stepSizes)
        m_stepSizes.push_back(entry.stepSize);
}

LearningNetwork::~LearningNetwork() = default;

// Duals and searches share the index of their forward component, and the rest of the class finds a
// twin, a dual or a search by that index alone. The output axon's dual is created last, after the
// criterion and the criterion's dual.
void LearningNetwork::BuildComponents()
{
    RecallNetwork::BuildComponents();
    const auto& components = Topology().components;
    // Clearing before resizing makes every slot null, so a component without a gradient has a null
    // search even when the network is built again.
    m_duals.clear();
    m_gradients.clear();
    m_duals.resize(components.size());
    m_gradients.resize(components.size());
    auto build = [&](std::size_t i) {
        m_duals[i] = network::CreateDual(components[i].type, m_context);
        // A slot left null here is why loops over m_gradients test the pointer first.
        if (network::HasGradient(components[i].type))
            m_gradients[i] = std::make_unique<Momentum>(m_context);
    };
    for (std::size_t i = 0; i < components.size(); ++i)
        if (static_cast<int>(i) != Topology().outputAxon)
            build(i);
    m_criterion = std::make_unique<L2TemporalCriterion>(m_context);
    m_criterionDual = std::make_unique<BackCriterion>(m_context);
    build(static_cast<std::size_t>(Topology().outputAxon));
    m_desiredAccess = std::make_unique<ExemplarDataAccess>();
}

// Sizes each dual from its forward twin, so the forward components must have their rows and taps
// first; the base call does that. After the duals come the initial settings of the searches and
// the criterion.
void LearningNetwork::DimensionComponents()
{
    RecallNetwork::DimensionComponents();
    const auto& t = Topology();
    // True when the axon feeds a delay synapse or is fed by one. Such an axon's dual gets two
    // frames below, as a memory axon's dual does.
    auto touchesDelaySynapse = [&](int axon) {
        for (const auto& arrow : t.arrows)
            if ((arrow.sender == axon && t.IsDelaySynapse(arrow.receiver)) ||
                (arrow.receiver == axon && t.IsDelaySynapse(arrow.sender)))
                return true;
        return false;
    };
    for (std::size_t i = 0; i < m_duals.size(); ++i) {
        const auto& definition = t.components[i];
        NetComponent* dual = m_duals[i].get();
        if (network::IsSynapseType(definition.type)) {
            if (t.IsDelaySynapse(static_cast<int>(i)))
                dual->SetFrameCount(1);
        } else {
            // The casts in this branch trust the component type: CreateDual has to return a class
            // derived from BackTDNNAxon for memory types and from BackLinearAxon for tanh and
            // context types.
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
    // Every component named in stepSizes must have a search, as the pointer is used untested. The
    // division is a starting value: a stored step of 0.468 becomes 0.001 here, and Train sets the
    // step again with the divisor of its own run.
    for (std::size_t k = 0; k < t.stepSizes.size(); ++k) {
        Momentum* gradient = m_gradients[static_cast<std::size_t>(t.stepSizes[k].component)].get();
        gradient->SetMomentum(kInitialMomentum);
        gradient->SetStepSize(m_stepSizes[k] / kDimensioningExemplars);
    }

    // The scale factors are filled in although the three Use switches start off, so a switch
    // turned on later finds values in place. The sample count and the check interval are starting
    // values too, and Train overwrites both.
    L2TemporalCriterion& c = *m_criterion;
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
    // The criterion and its dual take one row per network output, matching the rows of desired
    // data that DeliverDesired copies.
    c.SetRows(m_outputCount);
    m_criterionDual->SetRows(m_outputCount);
    // The access keeps a raw pointer to this network as the callback's user argument, so the
    // network must stay at its address while the access exists. Free destroys the access.
    m_desiredAccess->SetCallback(&LearningNetwork::DeliverDesired, this);
}

// Wires twins, the reversed graph, the criterion and the searches. CollectPlane comes last because
// sorting the frame moves asks each dual for its twin.
void LearningNetwork::ConnectComponents()
{
    RecallNetwork::ConnectComponents();
    const auto& t = Topology();
    for (std::size_t i = 0; i < m_duals.size(); ++i) {
        if (network::IsSynapseType(t.components[i].type))
            static_cast<BackSynapse*>(m_duals[i].get())
                ->SetForwardTwin(static_cast<Synapse*>(Forward(static_cast<int>(i))));
        else
            static_cast<BackAxon*>(m_duals[i].get())->SetForwardTwin(static_cast<Axon*>(Forward(static_cast<int>(i))));
    }
    m_criterionDual->SetForwardTwin(m_criterion.get());
    // The plane is the forward graph reversed.
    for (const auto& arrow : t.arrows) {
        // Both ends of a connection are registered. For example, input to synapse to output
        // becomes output dual to synapse dual to input dual, so errors run from the output back
        // towards the input.
        NetComponent* senderDual = m_duals[static_cast<std::size_t>(arrow.sender)].get();
        NetComponent* receiverDual = m_duals[static_cast<std::size_t>(arrow.receiver)].get();
        receiverDual->AddReceiver(senderDual);
        senderDual->AddInputConnection(receiverDual);
    }
    // As a receiver of the output axon, the criterion is reached by every forward firing, not just
    // in training. That is why the response methods below prepare it as well.
    m_criterion->AddInputConnection(OutputAxon());
    OutputAxon()->AddReceiver(m_criterion.get());
    NetComponent* outputDual = m_duals[static_cast<std::size_t>(t.outputAxon)].get();
    // The criterion's dual is where errors enter the plane: it feeds the output axon's dual, which
    // passes them on along the reversed arrows.
    m_criterionDual->AddReceiver(outputDual);
    outputDual->AddInputConnection(m_criterionDual.get());
    // A search reads its gradient from the dual at the same index; the forward component whose
    // weights it changes is paired with it in CollectPlane.
    for (std::size_t i = 0; i < m_gradients.size(); ++i)
        if (m_gradients[i])
            m_gradients[i]->SetComponent(m_duals[i].get());
    m_criterion->SetDesiredAccess(m_desiredAccess.get());
    CollectPlane();
}

// Returns nullptr for an unknown name, and also while no duals exist, such as after Free, because
// the index is tested against the current size.
NetComponent* LearningNetwork::Dual(const std::string& forwardName) const
{
    int index = Topology().Find(forwardName);
    return index >= 0 && static_cast<std::size_t>(index) < m_duals.size()
               ? m_duals[static_cast<std::size_t>(index)].get()
               : nullptr;
}

// Also returns nullptr for a component that exists but has no gradient.
Momentum* LearningNetwork::Gradient(const std::string& forwardName) const
{
    int index = Topology().Find(forwardName);
    return index >= 0 && static_cast<std::size_t>(index) < m_gradients.size()
               ? m_gradients[static_cast<std::size_t>(index)].get()
               : nullptr;
}

// The index is not tested here, so this may be called only while the duals exist.
BackAxon* LearningNetwork::InputDual() const
{
    return static_cast<BackAxon*>(m_duals[static_cast<std::size_t>(Topology().inputAxon)].get());
}

// Supplies the criterion with the desired row at the cursor, scaled when output normalization is
// on. It does not advance the cursor: callers move it by m_outputCount after each sample. Without
// a cursor the buffer is left as it was.
void LearningNetwork::DeliverDesired(float* data, int rows, int columns, void* user)
{
    auto* net = static_cast<LearningNetwork*>(user);
    if (!net->m_desiredCursor || !data)
        return;
    // The smaller of the two sizes, so neither the receiving buffer nor the desired row is
    // overrun.
    const int n = std::min(rows * columns, net->m_outputCount);
    if (net->m_outputNormalization && static_cast<int>(net->m_outputScale.size()) >= n)
        network::ScaleAndShift(data, net->m_desiredCursor, net->m_outputScale.data(), net->m_outputOffset.data(), n);
    else
        network::CopyTo(data, net->m_desiredCursor, n);
}

// The plane in build order: every forward component's dual but the output axon's, then the output
// axon's. The criterion's dual moves the criterion like every other dual moves its twin.
void LearningNetwork::CollectPlane()
{
    const auto& t = Topology();
    m_axonDuals.clear();
    m_synapseDuals.clear();
    m_updates.clear();
    // The two dual lists follow component index order, the output axon's dual in its own place; it
    // is m_updates that puts the output axon last.
    for (std::size_t i = 0; i < m_duals.size(); ++i) {
        if (network::IsSynapseType(t.components[i].type))
            m_synapseDuals.push_back(static_cast<BackSynapse*>(m_duals[i].get()));
        else
            m_axonDuals.push_back(static_cast<BackAxon*>(m_duals[i].get()));
    }
    // Listed among the axon duals so that the criterion is stepped back and restored together with
    // the other twins.
    m_axonDuals.push_back(m_criterionDual.get());
    for (std::size_t i = 0; i < m_gradients.size(); ++i)
        if (m_gradients[i] && static_cast<int>(i) != t.outputAxon)
            m_updates.push_back({m_gradients[i].get(), Forward(static_cast<int>(i)), false});
    // The output axon must have a search, since ApplyUpdates uses the pointer without a test.
    m_updates.push_back({m_gradients[static_cast<std::size_t>(t.outputAxon)].get(), OutputAxon(), false});
    m_backwardStarters.clear();
    // Delay synapses' duals are started on their own, ahead of the criterion's dual. FireBackward
    // keeps this order.
    for (int synapse : t.delaySynapses)
        m_backwardStarters.push_back(m_duals[static_cast<std::size_t>(synapse)].get());
    m_backwardStarters.push_back(m_criterionDual.get());
    CollectFrameMoves();
}

// Every twin's moves are independent of the others', so the plain ones may go first.
void LearningNetwork::CollectFrameMoves()
{
    // These lists hold raw pointers to twins and duals, so they are rebuilt whenever either may
    // change: after connecting, after a resize, and in Free, where the source lists are already
    // empty and the rebuild just clears them.
    m_plainAxonTwins.clear();
    m_otherAxonDuals.clear();
    m_plainSynapseTwins.clear();
    m_otherSynapseDuals.clear();
    // A dual that neither moves its twin plainly nor has a twin enters no list, so both
    // PrepareBackward and RestoreAfterBackward pass over it.
    for (BackAxon* dual : m_axonDuals) {
        if (dual->MovesTwinPlainly())
            m_plainAxonTwins.push_back(dual->GetForwardTwin());
        else if (dual->GetForwardTwin())
            m_otherAxonDuals.push_back(dual);
    }
    for (BackSynapse* dual : m_synapseDuals) {
        if (dual->MovesTwinPlainly())
            m_plainSynapseTwins.emplace_back(dual->GetForwardTwin(), dual);
        else if (dual->GetForwardTwin())
            m_otherSynapseDuals.push_back(dual);
    }
}

// Every dual moves its twin onto the frame of the last sample (BackAxon::BeginBackward and
// BackSynapse::BeginBackward, the plain cases written out); the criterion's dual moves the
// criterion like every other dual moves its twin.
void LearningNetwork::PrepareBackward()
{
    // The frame is saved before the step back, because RestoreFrame has to return to the position
    // from before the step. Each call needs one matching RestoreAfterBackward before the next
    // forward sample.
    for (NetComponent* twin : m_plainAxonTwins) {
        twin->SaveFrame();
        twin->StepFrameBack();
    }
    for (BackAxon* dual : m_otherAxonDuals)
        dual->BeginBackward();
    for (const auto& [twin, dual] : m_plainSynapseTwins) {
        // The frame count is looked at on each call rather than when the lists are made, so a
        // synapse that has frames goes through its dual's full BeginBackward.
        if (twin->GetFrameCount() == 0) {
            twin->SaveFrame();
            twin->StepFrameBack();
        } else {
            dual->BeginBackward();
        }
    }
    for (BackSynapse* dual : m_otherSynapseDuals)
        dual->BeginBackward();
}

// One firing of the plane: the duals of the delay synapses, then the criterion's dual.
void LearningNetwork::FireBackward()
{
    // The recorded plan is reused until the context makes it stale; then the starters are recorded
    // again before anything is fired.
    if (!m_backwardPlan.IsCurrent(m_context))
        m_backwardPlan.Record(m_context, m_backwardStarters);
    // A recording that cannot be replayed falls through to firing the starters one by one, in the
    // same order as they were recorded.
    if (m_backwardPlan.IsUsable()) {
        m_backwardPlan.Run();
        return;
    }
    for (NetComponent* starter : m_backwardStarters)
        starter->Fire();
}

// Undoes PrepareBackward over the same four lists. Plain synapse twins need just RestoreFrame,
// whichever of the two branches moved them.
void LearningNetwork::RestoreAfterBackward()
{
    for (NetComponent* twin : m_plainAxonTwins)
        twin->RestoreFrame();
    for (BackAxon* dual : m_otherAxonDuals)
        dual->EndBackward();
    for (const auto& [twin, dual] : m_plainSynapseTwins)
        twin->RestoreFrame();
    for (BackSynapse* dual : m_otherSynapseDuals)
        dual->EndBackward();
}

// In plane order: the forward components' searches, the output axon's last.
void LearningNetwork::ApplyUpdates()
{
    // When the dual has already stepped the weights during the backward firing, CompleteDualStep
    // finishes the update. If it returns false, or the update is not marked dualStepped, the
    // search makes the ordinary update from the summed gradient.
    for (const Update& update : m_updates)
        if (!update.dualStepped || !update.search->CompleteDualStep(update.forward))
            update.search->ApplyUpdate(update.forward);
}

// Switches the fused mode, in which a dual steps its twin's weights while computing the gradient.
// Calling it with false detaches the searches again. Train turns it on just for the exemplar loop,
// and only when one backward firing belongs to one update.
void LearningNetwork::SetStepByDuals(bool on)
{
    for (Update& update : m_updates) {
        Momentum* search = update.search;
        NetComponent* forward = update.forward;
        // Cleared before any test, so an update that is skipped below takes the ordinary
        // ApplyUpdate path.
        update.dualStepped = false;
        // An exact class test: a class derived from Momentum may update in another way, which the
        // duals' built-in step would bypass.
        if (!search || typeid(*search) != typeid(Momentum))
            continue;
        NetComponent* dual = search->GetComponent();
        // A weight probe on either the dual or the forward component rules out the fused step for
        // that pair.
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
            // Twins outside these three classes keep the ordinary update: the dual gets a null
            // search and dualStepped stays false.
            const std::type_info& twin = typeid(*forward);
            const bool plainTwin = twin == typeid(BiasAxon) || twin == typeid(LinearAxon) || twin == typeid(TanhAxon);
            search->SetStepByDual(step && plainTwin);
            axonDual->SetStepSearch(step && plainTwin ? search : nullptr);
            update.dualStepped = step && plainTwin;
        }
    }
}

// Draws new weights and restarts the searches, but leaves the best cost and the epoch counts
// alone; Reset sets those back too.
int LearningNetwork::RandomizeWeights()
{
    RecallNetwork::RandomizeWeights();
    for (auto& dual : m_duals)
        dual->RandomizeWeights();
    m_criterionDual->RandomizeWeights();
    for (auto& gradient : m_gradients)
        if (gradient)
            gradient->Restart();
    return kEngineOk;
}

// With m_epochsTrained at 0, the cost getters refuse until the next training, even though the old
// record vectors keep their contents. The best cost returns to the high starting value.
int LearningNetwork::Reset()
{
    RecallNetwork::Reset();
    m_criterion->SetBestCost(kNoBestCost);
    m_epochOfBestCost = 0;
    m_epochsTrained = 0;
    for (auto& dual : m_duals)
        dual->ClearActivity();
    m_criterionDual->ClearActivity();
    m_criterion->ClearActivity();
    for (auto& gradient : m_gradients)
        if (gradient)
            gradient->Reset();
    for (auto& dual : m_duals)
        dual->RandomizeWeights();
    m_criterionDual->RandomizeWeights();
    for (auto& gradient : m_gradients)
        if (gradient)
            gradient->Restart();
    return kEngineOk;
}

int LearningNetwork::Free()
{
    // The plane views the forward components; it goes first.
    m_axonDuals.clear();
    // Nothing may use the plane after this point: the views go first, then the searches, the duals
    // and the criterion, and the forward components last. The network has to be built again before
    // training or asking for a response.
    m_synapseDuals.clear();
    CollectFrameMoves();
    m_updates.clear();
    m_backwardStarters.clear();
    m_gradients.clear();
    m_duals.clear();
    m_criterionDual.reset();
    m_criterion.reset();
    m_desiredAccess.reset();
    RecallNetwork::Free();
    m_bestWeightsPath.clear();
    m_trainingCosts.clear();
    m_crossValidationCosts.clear();
    m_hasCrossValidationCosts = false;
    m_epochsTrained = 0;
    return kEngineOk;
}

// Train calls this before its first epoch; with no exemplars counted there is nothing to discard
// and only the index is set back.
void LearningNetwork::DiscardPendingCost()
{
    // Responses, sensitivities and input searches fire the criterion as well; what they summed
    // belongs to no epoch.
    if (m_criterion->GetExemplarCount() > 0)
        m_criterion->ComputeEpochCost(false, true);
    m_criterion->SetExemplarIndex(0);
}

// A dual's weights hold the gradient sums of its forward twin. The result has one vector per dual,
// in index order, which RestoreGradientSums relies on.
std::vector<std::vector<float>> LearningNetwork::SaveGradientSums() const
{
    std::vector<std::vector<float>> sums;
    for (const auto& dual : m_duals)
        sums.emplace_back(dual->WeightAt(0), dual->WeightAt(0) + dual->GetWeightTotal());
    return sums;
}

void LearningNetwork::RestoreGradientSums(const std::vector<std::vector<float>>& sums)
{
    // A dual whose weight total differs from the saved one is left as it is, so a copy never runs
    // past its weights.
    for (std::size_t i = 0; i < m_duals.size() && i < sums.size(); ++i)
        if (m_duals[i]->GetWeightTotal() == static_cast<int>(sums[i].size()))
            std::copy(sums[i].begin(), sums[i].end(), m_duals[i]->WeightAt(0));
}

// The null cursor stops DeliverDesired from copying desired data left over from other work. The
// criterion still fires with the output axon, so its epoch is prepared for this number of samples.
// Train sets its own count again.
int LearningNetwork::GetResponse(int exemplars, const float* inputs, float* outputs)
{
    m_desiredCursor = nullptr;
    m_criterion->SetSampleCount(exemplars);
    m_criterion->PrepareEpoch();
    return RecallNetwork::GetResponse(exemplars, inputs, outputs);
}

// Needs the same preparation as GetResponse, since its forward firings reach the criterion too.
int LearningNetwork::GetSensitivity(int exemplars, const float* inputs, float** sensitivity, float dither)
{
    m_desiredCursor = nullptr;
    m_criterion->SetSampleCount(exemplars);
    m_criterion->PrepareEpoch();
    return RecallNetwork::GetSensitivity(exemplars, inputs, sensitivity, dither);
}

namespace {

// Must be seeded with a real value in both fields, since Take updates at most one end per value.
// Seeded with 2, the values 5 and 1 give 1 and 5. A later NaN compares false both ways and is
// ignored.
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
    // With 10 channels the loop gives 0 and 4 and this adds 6, so channels 6 and 7 are computed in
    // two groups. With fewer than four channels the start would be negative, which is why callers
    // test for four.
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
    // Rows stay in ascending order for each group, which differencing needs. With first 1 and 150
    // rows the blocks are rows 1 to 64, 65 to 128 and 129 to 149.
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
            // Written back after the block because the next block continues from this state.
            states[k] = a;
            states[k + 1] = b;
        }
        // An odd number of groups leaves one without a partner.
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
    // Row 0 seeds both ends, so there must be at least one row, and the loop below can start at
    // row 1.
    for (int c : starts)
        ranges.push_back({Load4(data + c), Load4(data + c)});
    ForGroups(starts, ranges, 1, rows, [&](Range4& r, int j, int c) {
        const Float4 v = Load4(data + j * stride + c);
        // The comparison yields a mask per lane, so each of the four channels selects on its own.
        r.min = v < r.min ? v : r.min;
        r.max = v > r.max ? v : r.max;
    });
    for (std::size_t k = 0; k < starts.size(); ++k) {
        // Where the last two groups overlap, the shared channels are stored twice with equal
        // values.
        Store4(mins + starts[k], ranges[k].min);
        Store4(maxs + starts[k], ranges[k].max);
    }
}

// Widens lanes 0 and 1. A double holds every float exactly, so only the later additions can round.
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
    // A null scale means raw values, and offset is then not read.
    auto value = [&](int j, int c) {
        const Float4 x = Load4(data + j * stride + c);
        return scale ? x * Load4(scale + c) + Load4(offset + c) : x;
    };
    std::vector<Moments4> moments;
    for (int c : starts) {
        // The sums start at zero, and previous is seeded with row 0 so that the first difference
        // is row 1 minus row 0. With a single row and differencing on, no step runs and the
        // results stay zero.
        Moments4 m{};
        if (rows > 0)
            m.previous = value(0, c);
        moments.push_back(m);
    }
    ForGroups(starts, moments, differenced ? 1 : 0, rows, [&](Moments4& m, int j, int c) {
        const Float4 current = value(j, c);
        const Float4 x = differenced ? current - m.previous : current;
        m.previous = current;
        // Squared as floats and widened afterwards, like the add lambda in
        // ComputeDesiredStatistics, so the grouped path follows the same arithmetic as the
        // one-channel path.
        const Float4 square = x * x;
        m.sumLow += LowToDouble(x);
        m.sumHigh += HighToDouble(x);
        m.squareLow += LowToDouble(square);
        m.squareHigh += HighToDouble(square);
    });
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const Moments4& m = moments[k];
        // The low pair holds channels c and c + 1, the high pair c + 2 and c + 3. Copying bytes
        // puts no alignment demand on the output arrays.
        std::memcpy(sums + starts[k], &m.sumLow, sizeof m.sumLow);
        std::memcpy(sums + starts[k] + 2, &m.sumHigh, sizeof m.sumHigh);
        std::memcpy(squares + starts[k], &m.squareLow, sizeof m.squareLow);
        std::memcpy(squares + starts[k] + 2, &m.squareHigh, sizeof m.squareHigh);
    }
}

} // namespace

// Finds scale and offset so that x * scale + offset maps the smallest input to m_inputMin and the
// largest to m_inputMax. It reads row 0 to seed the ranges, so it needs at least one sample; Train
// makes sure of that.
void LearningNetwork::ComputeInputNormalization(int samples, const float* inputs)
{
    const int active = ActiveInputCount();
    m_inputScale.assign(static_cast<std::size_t>(active), 0.0f);
    m_inputOffset.assign(static_cast<std::size_t>(active), 0.0f);
    auto channel = [&](int i) { return m_hasInputMask ? m_inputMask[static_cast<std::size_t>(i)] : i; };
    // Rows are m_inputCount wide even with a mask; the mask picks the column for active input i,
    // while the coefficients are stored by active index.
    auto value = [&](int row, int i) { return inputs[static_cast<std::ptrdiff_t>(row) * m_inputCount + channel(i)]; };
    auto coefficients = [&](Range r, float& scale, float& offset) {
        // For values from 2 to 6 and a target of -1 to 1, scale is 2 / 4 = 0.5 and offset is (6 *
        // -1 - 2 * 1) / 4 = -2, so 2 maps to -1 and 6 maps to 1. Equal ends would divide by zero.
        if (r.min != r.max) {
            scale = (m_inputMax - m_inputMin) / (r.max - r.min);
            offset = (r.max * m_inputMin - r.min * m_inputMax) / (r.max - r.min);
        } else {
            // A constant input enters as -1 whatever it is later.
            scale = 0.0f;
            offset = -1.0f;
        }
    };
    // The vector path reads neighbouring columns as they lie in memory, so it cannot serve a mask,
    // which may pick scattered ones, and it needs four channels.
    if (m_inputByChannel && !m_hasInputMask && active >= 4 && samples > 0) {
        std::vector<float> mins(static_cast<std::size_t>(active));
        std::vector<float> maxs(static_cast<std::size_t>(active));
        ChannelRanges(inputs, samples, m_inputCount, active, mins.data(), maxs.data());
        for (std::size_t i = 0; i < mins.size(); ++i)
            coefficients({mins[i], maxs[i]}, m_inputScale[i], m_inputOffset[i]);
    } else if (m_inputByChannel) {
        // Row by row, each channel's range seeing its values in the same order as channel by
        // channel, but reading the inputs in their order in memory.
        std::vector<Range> ranges;
        for (int i = 0; i < active; ++i)
            ranges.push_back({value(0, i), value(0, i)});
        for (int j = 1; j < samples; ++j)
            for (int i = 0; i < active; ++i)
                ranges[static_cast<std::size_t>(i)].Take(value(j, i));
        for (int i = 0; i < active; ++i)
            coefficients(ranges[static_cast<std::size_t>(i)], m_inputScale[static_cast<std::size_t>(i)],
                         m_inputOffset[static_cast<std::size_t>(i)]);
    } else if (active > 0) {
        // One range over all active inputs, copied to every channel, so their relative sizes are
        // kept. The loop skips the value at row 0, input 0, as it is already the seed.
        Range r{value(0, 0), value(0, 0)};
        for (int j = 0; j < samples; ++j)
            for (int i = 0; i < active; ++i)
                if (j > 0 || i > 0)
                    r.Take(value(j, i));
        float scale = 0.0f;
        float offset = 0.0f;
        coefficients(r, scale, offset);
        std::fill(m_inputScale.begin(), m_inputScale.end(), scale);
        std::fill(m_inputOffset.begin(), m_inputOffset.end(), offset);
    }
    // Computing coefficients also switches normalization on, whatever its state was before.
    m_inputNormalization = true;
}

// Does for the desired outputs what ComputeInputNormalization does for the inputs, with two
// differences: there is no mask, and a constant channel keeps a usable scale.
void LearningNetwork::ComputeOutputNormalization(int samples, const float* desired)
{
    const int outputs = m_outputCount;
    m_outputScale.assign(static_cast<std::size_t>(outputs), 0.0f);
    m_outputOffset.assign(static_cast<std::size_t>(outputs), 0.0f);
    auto value = [&](int row, int i) { return desired[static_cast<std::ptrdiff_t>(row) * outputs + i]; };
    auto coefficients = [&](Range r, float& scale, float& offset) {
        if (r.min != r.max) {
            scale = (m_outputMax - m_outputMin) / (r.max - r.min);
            offset = (r.max * m_outputMin - r.min * m_outputMax) / (r.max - r.min);
        } else {
            // A desired channel that never changes still maps to -1, but with a scale of 1, so that
            // the responses on it stay finite (a scale of 0 would divide them by zero).
            scale = 1.0f;
            offset = -1.0f - r.min;
        }
    };
    if (m_outputByChannel && outputs >= 4 && samples > 0) {
        std::vector<float> mins(static_cast<std::size_t>(outputs));
        std::vector<float> maxs(static_cast<std::size_t>(outputs));
        ChannelRanges(desired, samples, outputs, outputs, mins.data(), maxs.data());
        for (std::size_t i = 0; i < mins.size(); ++i)
            coefficients({mins[i], maxs[i]}, m_outputScale[i], m_outputOffset[i]);
    } else if (m_outputByChannel) {
        std::vector<Range> ranges;
        for (int i = 0; i < outputs; ++i)
            ranges.push_back({value(0, i), value(0, i)});
        for (int j = 1; j < samples; ++j)
            for (int i = 0; i < outputs; ++i)
                ranges[static_cast<std::size_t>(i)].Take(value(j, i));
        for (int i = 0; i < outputs; ++i)
            coefficients(ranges[static_cast<std::size_t>(i)], m_outputScale[static_cast<std::size_t>(i)],
                         m_outputOffset[static_cast<std::size_t>(i)]);
    } else if (outputs > 0) {
        Range r{value(0, 0), value(0, 0)};
        for (int j = 0; j < samples; ++j)
            for (int i = 0; i < outputs; ++i)
                if (j > 0 || i > 0)
                    r.Take(value(j, i));
        float scale = 0.0f;
        float offset = 0.0f;
        coefficients(r, scale, offset);
        std::fill(m_outputScale.begin(), m_outputScale.end(), scale);
        std::fill(m_outputOffset.begin(), m_outputOffset.end(), offset);
    }
    m_outputNormalization = true;
}

// Fills the criterion's weights: the first m_outputCount hold each output's standard deviation, of
// the values themselves when the data is pre-differenced and of successive differences otherwise;
// the next m_outputCount hold the normalization offsets, or 0 without normalization.
void LearningNetwork::ComputeDesiredStatistics(int samples, const float* desired)
{
    const int outputs = m_outputCount;
    const bool normalized = m_outputNormalization && static_cast<int>(m_outputScale.size()) >= outputs;
    const bool preDifferenced = m_criterion->GetDataPreDifferenced();
    // Both halves must fit; a criterion with fewer weights is left untouched.
    if (m_criterion->GetWeightTotal() < 2 * outputs)
        return;
    auto value = [&](int row, int i) {
        const float x = desired[static_cast<std::ptrdiff_t>(row) * outputs + i];
        return normalized ? x * m_outputScale[static_cast<std::size_t>(i)] + m_outputOffset[static_cast<std::size_t>(i)]
                          : x;
    };
    const std::size_t n = static_cast<std::size_t>(outputs);
    std::vector<double> sums(n, 0.0);
    std::vector<double> squares(n, 0.0);
    // A series of n samples has n - 1 differences, so one sample without pre-differencing gives a
    // count of 0.
    const int count = preDifferenced ? samples : samples - 1;
    if (outputs >= 4) {
        ChannelMoments(desired, samples, outputs, outputs, normalized ? m_outputScale.data() : nullptr,
                       m_outputOffset.data(), !preDifferenced, sums.data(), squares.data());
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
        // With nothing to measure the deviation stays 0, which also avoids dividing by a zero
        // count.
        float deviation = 0.0f;
        if (count > 0) {
            const double nn = static_cast<double>(count);
            // The population variance from running sums. Values 1, 2 and 3 have sum 6 and squares
            // 14, giving (3 * 14 - 36) / 9, about 0.667. Rounding can push a nearly constant
            // series slightly below zero, and the clamp keeps the square root from returning NaN.
            const double variance = (nn * squares[i] - sums[i] * sums[i]) / (nn * nn);
            deviation = static_cast<float>(std::sqrt(std::max(variance, 0.0)));
        }
        *m_criterion->WeightAt(static_cast<int>(i)) = deviation;
        *m_criterion->WeightAt(outputs + static_cast<int>(i)) = normalized ? m_outputOffset[i] : 0.0f;
    }
}

// Returns true when the file was written. The epoch in the comment is the number of recorded
// epochs, so an epoch whose cost was exactly 0 is not counted in it.
bool LearningNetwork::WriteBestWeights(bool crossValidation)
{
    std::string comment =
        crossValidation ? "// Saved During Cross Validation, Epoch " : "// Saved During Training, Epoch ";
    comment += std::to_string(m_epochsTrained);
    return network::WriteWeightFile(*this, m_bestWeightsPath, comment) == 0;
}

// Rows of inputs are m_inputCount wide and rows of desired data m_outputCount wide. A call with no
// epochs returns kEngineBadArgument, but by then the coefficients and step sizes are set and the
// cost records cleared.
int LearningNetwork::Train(int epochs, int samples, const float* inputs, const float* desired, int cvSamples,
                           const float* cvInputs, const float* cvDesired)
{
    if (samples < 1)
        return kEngineInvalidData;
    // Validation data is required only if validation is enabled and has samples.
    if (!inputs || !desired || (m_crossValidation && cvSamples > 0 && (!cvInputs || !cvDesired)))
        return kEngineBadArgument;
    const bool dynamic = Topology().dynamic;
    L2TemporalCriterion& c = *m_criterion;

    // 1. Coefficients and desired statistics.
    if (m_autoInputNormalization)
        ComputeInputNormalization(samples, inputs);
    if (m_autoOutputNormalization)
        ComputeOutputNormalization(samples, desired);
    // Follows the output normalization because the statistics are taken on normalized values and
    // must see the new coefficients.
    ComputeDesiredStatistics(samples, desired);

    // 2. to 6. Counts, check interval and step sizes.
    c.SetSampleCount(samples);
    c.SetCrossValidationSampleCount(m_crossValidation ? std::max(cvSamples, 0) : cvSamples);
    const int perExemplar = SamplesPerExemplarValue();
    // A dynamic network needs whole sequences: 100 samples at 30 per exemplar would leave 10 over,
    // so they are rejected.
    if (dynamic && samples % perExemplar != 0)
        return kEngineInvalidData;
    const int exemplars = samples / perExemplar;
    c.SetBestCostCheckInterval(epochs);
    // Method 0 updates after each exemplar, method 1 once per pass over the exemplars, and other
    // methods after the custom count.
    int perUpdate = m_updateMethod == 0 ? 1 : m_updateMethod == 1 ? exemplars : m_customExemplarsPerUpdate;
    // Keeps the divisor and the update test below meaningful when the count is zero or negative.
    perUpdate = std::max(perUpdate, 1);
    // The duals sum gradients over this many backward firings, so dividing the step makes an
    // update use their average. A stored step of 0.5 with 10 exemplars per update and one backward
    // firing each becomes 0.05.
    const float divisor = static_cast<float>(perUpdate) * static_cast<float>(BackpropSamplesValue());
    const auto& stepOrder = Topology().stepSizes;
    for (std::size_t k = 0; k < stepOrder.size(); ++k)
        m_gradients[static_cast<std::size_t>(stepOrder[k].component)]->SetStepSize(m_stepSizes[k] / divisor);

    // 7. Cost records.
    m_trainingCosts.assign(static_cast<std::size_t>(std::max(epochs, 0)), 0.0f);
    m_hasCrossValidationCosts = m_crossValidation;
    m_crossValidationCosts.assign(m_crossValidation ? static_cast<std::size_t>(std::max(epochs, 0)) : 0, 0.0f);
    m_epochsTrained = 0;
    // Carries over from one epoch to the next. With 10 exemplars and an update every 4, the first
    // epoch updates after its 4th and 8th exemplar and the second after its 2nd, 6th and 10th.
    int sinceUpdate = 0;
    DiscardPendingCost();
    c.PrepareEpoch();

    // 8. Epochs.
    if (epochs <= 0)
        return network::kEngineBadArgument;
    bool lastWriteFailed = false;
    const int backpropSamples = BackpropSamplesValue();
    for (int epoch = 0; epoch < epochs; ++epoch) {
        // Back to the first desired row each epoch; from here the cursor advances in step with the
        // sample passed to LoadInput.
        m_desiredCursor = desired;
        // Each exemplar's gradient is applied at once: the duals may step the weights as they
        // compute it. Only within the exemplars, where one backward firing precedes each update.
        SetStepByDuals(perUpdate == 1 && backpropSamples == 1 && !dynamic);
        for (int x = 0; x < exemplars; ++x) {
            for (int s = 0; s < perExemplar; ++s) {
                LoadInput(x * perExemplar + s, inputs);
                FireNetwork();
                m_desiredCursor += m_outputCount;
            }
            // Runs after the exemplar's last sample, so the whole sequence has gone forward before
            // any error goes back. The frames are restored before the update and before the next
            // exemplar fires forward.
            PrepareBackward();
            for (int k = 0; k < backpropSamples; ++k)
                FireBackward();
            RestoreAfterBackward();
            if (++sinceUpdate >= perUpdate) {
                ApplyUpdates();
                sinceUpdate = 0;
            }
        }
        // Off before the validation pass, the weight file and the callback, so these meet the
        // duals and searches in their ordinary state.
        SetStepByDuals(false);
        const float cost = c.ComputeEpochCost(true, true);
        m_currentCost = cost;
        // An epoch whose cost is exactly 0 is not recorded; its cross-validation cost then is not
        // either, so both records stay paired by epoch.
        const bool recorded = cost != 0.0f;
        if (recorded)
            m_trainingCosts[static_cast<std::size_t>(m_epochsTrained++)] = cost;
        // One kind of cost decides what is best in an epoch: the training cost here, or the
        // validation cost below when validation is on and training is not preferred.
        if (m_saveBestForTraining || !m_crossValidation) {
            if (c.CheckBestCost(cost, false)) {
                m_epochOfBestCost = m_epochsTrained;
                if (m_saveBestWeights)
                    lastWriteFailed = !WriteBestWeights(false);
            }
        }
        if (m_crossValidation) {
            m_desiredCursor = cvDesired;
            // Tells the criterion that the following firings are validation. It is set back once
            // the cost is computed, so the next epoch's samples count as training again. No
            // backward firing happens in this pass.
            c.SetCrossValidationPass(1);
            for (int l = 0; l < cvSamples; ++l) {
                LoadInput(l, cvInputs);
                FireNetwork();
                m_desiredCursor += m_outputCount;
            }
            const float cvCost = c.ComputeEpochCost(true, true);
            m_currentCrossValidationCost = cvCost;
            // m_epochsTrained was already advanced for this epoch, so its entry is one lower.
            if (recorded && m_epochsTrained > 0)
                m_crossValidationCosts[static_cast<std::size_t>(m_epochsTrained - 1)] = cvCost;
            c.SetCrossValidationPass(0);
            if (!m_saveBestForTraining && c.CheckBestCost(cvCost, false)) {
                m_epochOfBestCost = m_epochsTrained;
                if (m_saveBestWeights)
                    lastWriteFailed = !WriteBestWeights(true);
            }
        }
        c.EndEpoch();
        // A nonzero result ends training early; the costs recorded so far remain available and the
        // final check below still runs.
        if (m_epochCallback && m_epochCallback(static_cast<RecallNetwork*>(this)) != 0)
            break;
    }

    // 9. The forced check of the last unchecked cost.
    EndTraining();
    // Catches a last cost that the interval left unchecked, so the best weights of a run are not
    // missed when it ends between two checks.
    if (c.CheckBestCost(c.GetPendingCost(), true)) {
        m_epochOfBestCost = m_epochsTrained;
        if (m_saveBestWeights)
            lastWriteFailed = !WriteBestWeights(m_crossValidation);
    }
    m_desiredCursor = nullptr;
    // Reports the most recent write attempt: a failure followed by a successful write returns
    // kEngineOk.
    return lastWriteFailed ? kEngineNotForLearning : kEngineOk;
}

void LearningNetwork::EndTraining()
{
    m_criterion->SetExemplarIndex(0);
}

// Does one exemplar's forward and backward work as Train does, but applies no update: the gradient
// is left summed in the duals for the caller. The criterion is prepared for just this exemplar.
void LearningNetwork::AccumulateExemplarGradient(int exemplar, const float* inputs, const float* desired)
{
    const int perExemplar = SamplesPerExemplarValue();
    m_criterion->SetSampleCount(perExemplar);
    m_criterion->PrepareEpoch();
    m_desiredCursor = desired + static_cast<std::ptrdiff_t>(exemplar) * perExemplar * m_outputCount;
    for (int s = 0; s < perExemplar; ++s) {
        LoadInput(exemplar * perExemplar + s, inputs);
        FireNetwork();
        m_desiredCursor += m_outputCount;
    }
    PrepareBackward();
    for (int k = 0; k < BackpropSamplesValue(); ++k)
        FireBackward();
    RestoreAfterBackward();
    m_desiredCursor = nullptr;
}

// Searches for an input that produces the desired output by moving the input along the error that
// reaches the input axon's dual, while the weights stay fixed. The caller's inputs buffer is the
// working copy and holds the result.
int LearningNetwork::GetInput(const float* initialInputs, const float* desiredOutputs, float tolerance, float* inputs)
{
    if (!initialInputs || !desiredOutputs || !inputs)
        return kEngineBadArgument;
    // Taken before the first backward firing, so that sums from earlier exemplars awaiting an
    // update survive the search.
    const auto sums = SaveGradientSums();
    m_desiredCursor = desiredOutputs;
    std::copy(initialInputs, initialInputs + m_inputCount, inputs);
    BackAxon* inputDual = InputDual();
    const int active = ActiveInputCount();
    int iterations = 0;
    float stepSum = 0.0f;
    do {
        m_criterion->SetSampleCount(1);
        LoadInput(0, inputs);
        FireNetwork();
        PrepareBackward();
        FireBackward();
        RestoreAfterBackward();
        // The dual has moved past the frame it just computed, so it is stepped back to read the
        // activity and forward again afterwards.
        inputDual->StepFrameBack();
        stepSum = 0.0f;
        for (int k = 0; k < active; ++k) {
            const float d = kInputSearchRate * *inputDual->ActivityAt(k);
            // With a mask, active input k belongs to another column, and columns outside the mask
            // keep their initial values.
            inputs[m_hasInputMask ? m_inputMask[static_cast<std::size_t>(k)] : k] += d;
            stepSum += std::fabs(d);
        }
        inputDual->StepFrameForward();
        // Each iteration is a one-sample run, so the criterion starts again from index 0.
        m_criterion->SetExemplarIndex(0);
    } while (stepSum > tolerance && ++iterations < kInputSearchIterations);
    m_desiredCursor = nullptr;
    // The search trains nothing: the gradients it summed must not reach the next update.
    RestoreGradientSums(sums);
    return kEngineOk;
}

// Brings the backward side in line after forward axons changed size. Axon duals and the criterion
// go first, then the synapse duals, whose dimensions depend on them, then the searches, and at
// last the lists of frame moves.
void LearningNetwork::FollowResizedAxons()
{
    RecallNetwork::FollowResizedAxons();
    const auto& t = Topology();
    for (std::size_t i = 0; i < m_duals.size(); ++i) {
        if (network::IsSynapseType(t.components[i].type))
            continue;
        auto* twin = static_cast<Axon*>(Forward(static_cast<int>(i)));
        if (network::IsMemoryType(t.components[i].type))
            static_cast<BackTDNNAxon*>(m_duals[i].get())->SetTaps(static_cast<TDNNAxon*>(twin)->GetTaps());
        static_cast<BackAxon*>(m_duals[i].get())->SetForwardTwin(twin);
    }
    if (m_criterion->GetRows() != OutputAxon()->GetRows())
        m_criterion->SetRows(OutputAxon()->GetRows());
    m_criterionDual->SetForwardTwin(m_criterion.get());
    for (std::size_t i = 0; i < m_duals.size(); ++i) {
        if (!network::IsSynapseType(t.components[i].type))
            continue;
        auto* dual = static_cast<BackSynapse*>(m_duals[i].get());
        dual->SetForwardTwin(static_cast<Synapse*>(Forward(static_cast<int>(i))));
        dual->UpdateDimensions();
    }
    // A search whose weight count still fits is not attached again. The comparison uses at least 1
    // because a search for a dual without weights is expected to count one.
    for (std::size_t i = 0; i < m_gradients.size(); ++i)
        if (m_gradients[i] && m_gradients[i]->GetWeightCount() != std::max(m_duals[i]->GetWeightTotal(), 1))
            m_gradients[i]->SetComponent(m_duals[i].get());
    CollectFrameMoves();
}

// Compares shapes in a weight file without changing any component. Returns 0 when all agree, 1
// when a section is missing and 2 when a shape differs. The shapes argument is indexed like the
// components.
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
    for (std::size_t i = 0; i < m_duals.size(); ++i) {
        const auto type = t.components[i].type;
        // Of the duals, those of TDNN and context axons are compared; the output axon's dual has
        // no section of its own.
        if (static_cast<int>(i) == t.outputAxon ||
            (type != network::ComponentType::TDNNAxon && !network::IsContextType(type)))
            continue;
        if (int result = same(m_duals[i].get(), t.components[i].name + "Backprop", shapes[i]); result != 0)
            return result;
    }
    return same(m_criterion.get(), "criterion", shapes[static_cast<std::size_t>(t.outputAxon)]);
}

// Returns 0 on success, 1 when a section is missing and 2 when the criterion's row count in the
// file differs from the network's. A nonzero result can come after some components have already
// been read. The set of sections must match WriteComponentSections.
int LearningNetwork::ReadComponentSections(network::Stream& file)
{
    if (int result = RecallNetwork::ReadComponentSections(file); result != 0)
        return result;
    const auto& t = Topology();
    auto read = [&](NetComponent* component, const std::string& name) {
        if (!network::FindWeightFileSection(file, component->GetTypeName(), name))
            return false;
        component->ReadWeights(file, m_weightFileVersion);
        return true;
    };
    auto readGradient = [&](std::size_t i) {
        const std::string name = t.components[i].name + "BackpropGradient";
        if (!network::FindWeightFileSection(file, m_gradients[i]->GetTypeName(), name))
            return false;
        m_gradients[i]->ReadWeights(file, m_weightFileVersion);
        return true;
    };
    for (std::size_t i = 0; i < m_duals.size(); ++i) {
        if (static_cast<int>(i) == t.outputAxon)
            continue;
        const auto type = t.components[i].type;
        const std::string dualName = t.components[i].name + "Backprop";
        if ((network::IsSynapseType(type) || type == network::ComponentType::TDNNAxon ||
             network::IsContextType(type)) &&
            !read(m_duals[i].get(), dualName))
            return 1;
        if (m_gradients[i] && !readGradient(i))
            return 1;
    }
    // Remembered because reading the section can change the criterion's rows. On a mismatch the
    // old count is put back and the duals and searches are fitted to it again.
    const int outputRows = m_criterion->GetRows();
    if (!read(m_criterion.get(), "criterion"))
        return 1;
    if (m_criterion->GetRows() != outputRows) {
        m_criterion->SetRows(outputRows);
        FollowResizedAxons();
        return 2;
    }
    if (!readGradient(static_cast<std::size_t>(t.outputAxon)))
        return 1;
    return 0;
}

// A dual's section is named after its forward component with Backprop added, and its search's with
// BackpropGradient. The criterion and then the output axon's search close the file. Changing a
// name or the choice of types here needs the same change in ReadComponentSections.
void LearningNetwork::WriteComponentSections(network::Stream& file)
{
    RecallNetwork::WriteComponentSections(file);
    const auto& t = Topology();
    auto write = [&](NetComponent* component, const std::string& name) {
        network::WriteSectionHeader(file, component->GetTypeName(), name);
        component->WriteWeights(file);
    };
    auto writeGradient = [&](std::size_t i) {
        network::WriteSectionHeader(file, m_gradients[i]->GetTypeName(), t.components[i].name + "BackpropGradient");
        m_gradients[i]->WriteWeights(file);
    };
    for (std::size_t i = 0; i < m_duals.size(); ++i) {
        if (static_cast<int>(i) == t.outputAxon)
            continue;
        const auto type = t.components[i].type;
        if (network::IsSynapseType(type) || type == network::ComponentType::TDNNAxon || network::IsContextType(type))
            write(m_duals[i].get(), t.components[i].name + "Backprop");
        if (m_gradients[i])
            writeGradient(i);
    }
    write(m_criterion.get(), "criterion");
    writeGradient(static_cast<std::size_t>(t.outputAxon));
}

int LearningNetwork::SetBestCost(float cost)
{
    m_criterion->SetBestCost(cost);
    return kEngineOk;
}

int LearningNetwork::GetBestCost(float* out)
{
    if (!out)
        return kEngineBadArgument;
    *out = m_criterion->GetBestCost();
    return kEngineOk;
}

// Counts recorded epochs, so it matches a position in the cost data starting at 1; after Reset it
// is 0.
int LearningNetwork::GetEpochOfBestCost(int* out)
{
    if (!out)
        return kEngineBadArgument;
    *out = m_epochOfBestCost;
    return kEngineOk;
}

// A null path is stored as an empty string.
int LearningNetwork::SetBestWeightsPathName(const char* path)
{
    m_bestWeightsPath = path ? path : "";
    return kEngineOk;
}

// Can be called first with a null buffer to get the length, which excludes the terminator. A path
// of 8 characters then needs a size of 9. The length is also stored when the buffer proves too
// small, and nothing is copied in that case.
int LearningNetwork::GetBestWeightsPathName(char* buffer, int size, int* length)
{
    const int n = static_cast<int>(m_bestWeightsPath.size());
    if (length)
        *length = n;
    if (!buffer)
        return kEngineOk;
    if (size < n + 1)
        return kEngineNotForLearning;
    std::memcpy(buffer, m_bestWeightsPath.c_str(), static_cast<std::size_t>(n) + 1);
    return kEngineOk;
}

namespace {

// Gives the simple getters below one shared null test.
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
    m_saveBestWeights = on;
    return kEngineOk;
}
int LearningNetwork::GetSaveBestWeightsEnabled(bool* out)
{
    return Store(out, m_saveBestWeights);
}
// Matters when validation is on: true ranks epochs by training cost, false by validation cost.
// Without validation the training cost is used either way.
int LearningNetwork::SetSaveBestWeightsForTraining(bool on)
{
    m_saveBestForTraining = on;
    return kEngineOk;
}
int LearningNetwork::GetSaveBestWeightsForTraining(bool* out)
{
    return Store(out, m_saveBestForTraining);
}
int LearningNetwork::SetCrossValidationEnabled(bool on)
{
    m_crossValidation = on;
    return kEngineOk;
}
int LearningNetwork::GetCrossValidationEnabled(bool* out)
{
    return Store(out, m_crossValidation);
}
// When on, every Train call recomputes the coefficients from its own inputs; when off, the
// existing ones stay in use.
int LearningNetwork::SetAutoComputeInputNormCoeff(bool on)
{
    m_autoInputNormalization = on;
    return kEngineOk;
}
int LearningNetwork::GetAutoComputeInputNormCoeff(bool* out)
{
    return Store(out, m_autoInputNormalization);
}
int LearningNetwork::SetAutoComputeOutputNormCoeff(bool on)
{
    m_autoOutputNormalization = on;
    return kEngineOk;
}
int LearningNetwork::GetAutoComputeOutputNormCoeff(bool* out)
{
    return Store(out, m_autoOutputNormalization);
}
// The automatic switch goes off as well, because otherwise the next Train would compute
// coefficients and turn normalization on again.
int LearningNetwork::RemoveInputNormalization()
{
    m_inputNormalization = false;
    m_autoInputNormalization = false;
    return kEngineOk;
}
// Clears both flags for the same reason as the input version.
int LearningNetwork::RemoveOutputNormalization()
{
    m_outputNormalization = false;
    m_autoOutputNormalization = false;
    return kEngineOk;
}
// Takes effect when coefficients are next computed; those already in place still map to the old
// range.
int LearningNetwork::SetInputNormMin(float value)
{
    m_inputMin = value;
    return kEngineOk;
}
int LearningNetwork::GetInputNormMin(float* out)
{
    return Store(out, m_inputMin);
}
int LearningNetwork::SetInputNormMax(float value)
{
    m_inputMax = value;
    return kEngineOk;
}
int LearningNetwork::GetInputNormMax(float* out)
{
    return Store(out, m_inputMax);
}
// Like the input bounds, used the next time the output coefficients are computed.
int LearningNetwork::SetOutputNormMin(float value)
{
    m_outputMin = value;
    return kEngineOk;
}
int LearningNetwork::GetOutputNormMin(float* out)
{
    return Store(out, m_outputMin);
}
int LearningNetwork::SetOutputNormMax(float value)
{
    m_outputMax = value;
    return kEngineOk;
}
int LearningNetwork::GetOutputNormMax(float* out)
{
    return Store(out, m_outputMax);
}
// On, each input is scaled by its own range; off, all active inputs share one range.
int LearningNetwork::SetNormalizeInputByChannel(bool on)
{
    m_inputByChannel = on;
    return kEngineOk;
}
int LearningNetwork::GetNormalizeInputByChannel(bool* out)
{
    return Store(out, m_inputByChannel);
}
int LearningNetwork::SetNormalizeOutputByChannel(bool on)
{
    m_outputByChannel = on;
    return kEngineOk;
}
int LearningNetwork::GetNormalizeOutputByChannel(bool* out)
{
    return Store(out, m_outputByChannel);
}

// The buffer must hold GetNumberOfEpochsTrained values. The record is sized for all requested
// epochs, so the unused zeros after an early stop are not copied.
int LearningNetwork::GetCostData(float* costs)
{
    if (m_trainingCosts.empty() || m_epochsTrained == 0)
        return kEngineNotForLearning;
    if (!costs)
        return kEngineBadArgument;
    std::copy(m_trainingCosts.begin(), m_trainingCosts.begin() + m_epochsTrained, costs);
    return kEngineOk;
}

// Depends on whether validation was on when the last training began, not on the current switch.
// Entry i belongs to the same epoch as entry i of GetCostData.
int LearningNetwork::GetCrossValidationCostData(float* costs)
{
    if (!m_hasCrossValidationCosts || m_crossValidationCosts.empty() || m_epochsTrained == 0)
        return kEngineNotForLearning;
    if (!costs)
        return kEngineBadArgument;
    std::copy(m_crossValidationCosts.begin(), m_crossValidationCosts.begin() + m_epochsTrained, costs);
    return kEngineOk;
}

int LearningNetwork::GetNumberOfEpochsTrained(int* out)
{
    return Store(out, m_epochsTrained);
}

// Reseeds the generator in the context that the duals, searches and criterion were built with. It
// draws no weights itself, so the weights change when they are next randomized.
int LearningNetwork::SeedRandom(unsigned seed)
{
    m_context.random.Seed(seed);
    return kEngineOk;
}
