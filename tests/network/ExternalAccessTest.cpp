// External access: records of host functions that take over a component's, a search's, a
// control's, a scheduler's or a callback view's work. A small host records every call and
// computes something checkable, so each test shows what the record changed and what it was told.

#include "NetTestSupport.h"

#include "network/components/FiringPlan.h"
#include "network/components/control/Scheduler.h"
#include "network/components/control/ThresholdControl.h"
#include "network/components/criteria/L2Criterion.h"
#include "network/components/data/CallbackBlockDataAccess.h"
#include "network/components/data/CallbackDataAccess.h"
#include "network/components/data/ExemplarDataAccess.h"
#include "network/components/searches/DeltaBarDelta.h"
#include "network/components/searches/Momentum.h"
#include "network/components/searches/Quickprop.h"
#include "network/components/searches/Step.h"
#include "network/components/synapses/HebbianUnsupervised.h"
#include "network/components/synapses/Kohonen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

using namespace nettest;
using network::ComponentCall;
using network::ExternalShape;
using network::ExternalState;

namespace {

// The host behind every record of these tests (passed as the user value).
struct Host {
    // What describe answers next (null: the state it was given).
    ExternalState* next = nullptr;
    std::vector<ExternalShape> shapes;
    std::vector<ExternalState*> delivered;
    std::vector<ComponentCall> components;
    std::vector<network::SearchCall> searches;
    std::vector<network::ControlCall> controls;
    int transfers = 0;
    // What a component's compute function does and answers.
    std::function<float(ComponentCall&)> compute;
};

Host& HostOf(void* user)
{
    return *static_cast<Host*>(user);
}

ExternalState* Describe(ExternalState* state, const ExternalShape& shape, void* user)
{
    Host& host = HostOf(user);
    host.shapes.push_back(shape);
    return host.next ? host.next : state;
}

void Deliver(ExternalState* previous, void* user)
{
    HostOf(user).delivered.push_back(previous);
}

float ComputeComponent(ExternalState*, ComponentCall& call, void* user)
{
    Host& host = HostOf(user);
    host.components.push_back(call);
    return host.compute ? host.compute(call) : 0.0f;
}

std::vector<float> Frame(const NetComponent& c)
{
    return {c.ActivityAt(0), c.ActivityAt(0) + c.GetOutputCount()};
}

// The result of an axon's last firing (one frame back).
std::vector<float> LastResult(NetComponent& axon)
{
    axon.StepFrameBack();
    std::vector<float> y = Frame(axon);
    axon.StepFrameForward();
    return y;
}

} // namespace

TEST(ExternalAccess, AxonComputesThroughItsRecordUntilItIsDropped)
{
    network::NetContext context;
    TanhAxon axon(context);
    axon.SetRows(2);
    axon.SetColumns(2);
    axon.SetBeta(3.0f);
    Host host;
    host.compute = [](ComponentCall& call) {
        for (int i = 0; i < call.rows * call.columns; ++i)
            call.frame[i] = 2.0f * call.frame[i] + call.beta + call.weights[i];
        return 0.0f;
    };
    ExternalState state;
    axon.AttachExternalAccess(ComputeComponent, Describe, Deliver, &state, &host);
    ASSERT_EQ(host.shapes.size(), 1u);
    EXPECT_EQ(host.shapes[0].rows, 2);
    EXPECT_EQ(host.shapes[0].columns, 2);

    const std::vector<float> x = {0.5f, -1.0f, 2.0f, 0.25f};
    std::copy(x.begin(), x.end(), axon.ActivityAt(0));
    axon.Fire();
    const std::vector<float> y = LastResult(axon);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(y[i], 2.0f * x[i] + 3.0f + *axon.WeightAt(i)) << i;
    ASSERT_EQ(host.components.size(), 1u);
    const ComponentCall& call = host.components[0];
    EXPECT_EQ(call.kind, ComponentCall::Kind::Axon);
    EXPECT_EQ(call.component, &axon);
    EXPECT_EQ(call.weightCount, 4);
    EXPECT_EQ(call.memory, nullptr);
    EXPECT_EQ(call.taps, 1);

    // A resize describes the axon again.
    axon.SetRows(3);
    ASSERT_EQ(host.shapes.size(), 2u);
    EXPECT_EQ(host.shapes[1].rows, 3);

    // Without the record the axon's own activation is back.
    axon.SetExternalAccess(nullptr);
    EXPECT_FALSE(axon.HasExternalAccess());
    std::fill_n(axon.ActivityAt(0), 6, 0.5f);
    axon.Fire();
    const std::vector<float> own = LastResult(axon);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(own[i], std::tanh(3.0f * 0.5f + *axon.WeightAt(i)), 1e-6f) << i;
    EXPECT_EQ(host.components.size(), 1u);
}

TEST(ExternalAccess, MemoryAxonsPassTheirMemoryAndTaps)
{
    network::NetContext context;
    TDNNAxon axon(context);
    axon.SetTaps(3);
    axon.SetRows(2);
    Host host;
    axon.AttachExternalAccess(ComputeComponent, nullptr, nullptr, nullptr, &host);
    const float* memory = axon.Memory().ActivityAt(0);
    axon.Fire();
    ASSERT_EQ(host.components.size(), 1u);
    EXPECT_EQ(host.components[0].taps, 3);
    EXPECT_EQ(host.components[0].memory, memory);
}

TEST(ExternalAccess, ExtraWeightsFollowTheStateTheRecordDescribes)
{
    network::NetContext context;
    BiasAxon axon(context);
    axon.SetRows(4);
    CountingProbe weightProbe;
    CountingProbe extraProbe;
    axon.SetWeightProbe(&weightProbe);
    axon.SetExtraWeightProbe(&extraProbe);
    Host host;
    ExternalState a;
    a.extraCount = 3;
    host.next = &a;
    axon.AttachExternalAccess(nullptr, Describe, Deliver, nullptr, &host);

    // The first state asks for 3 extra weights: they follow the 4 biases, in view of the state.
    EXPECT_EQ(axon.GetWeightCount(), 4);
    EXPECT_EQ(axon.GetWeightTotal(), 7);
    EXPECT_EQ(a.extraWeights, axon.WeightAt(4));
    EXPECT_EQ(weightProbe.GetCount(), 4);
    EXPECT_EQ(extraProbe.GetCount(), 3);
    EXPECT_EQ(extraProbe.GetData(), axon.WeightAt(4));
    EXPECT_TRUE(host.delivered.empty());

    // Jittering moves the own weights only; randomising draws the extra ones too.
    std::fill_n(axon.WeightAt(0), 7, 0.0f);
    axon.JitterWeights();
    for (int i = 4; i < 7; ++i)
        EXPECT_EQ(*axon.WeightAt(i), 0.0f);
    axon.RandomizeWeights();
    EXPECT_NE(*axon.WeightAt(5), 0.0f);

    // A new state with another count: reallocated, and the previous state handed back.
    ExternalState b;
    b.extraCount = 5;
    host.next = &b;
    axon.UpdateExternalAccess();
    EXPECT_EQ(axon.GetWeightTotal(), 9);
    EXPECT_EQ(b.extraWeights, axon.WeightAt(4));
    EXPECT_EQ(extraProbe.GetCount(), 5);
    // The probes were given the weights as they were drawn, not the array the reallocation freed.
    EXPECT_EQ(weightProbe.m_seen, std::vector<float>(axon.WeightAt(0), axon.WeightAt(0) + 4));
    EXPECT_EQ(extraProbe.m_seen, std::vector<float>(axon.WeightAt(4), axon.WeightAt(4) + 5));
    EXPECT_EQ(host.delivered, std::vector<ExternalState*>{&a});

    // A new state with the same count keeps the weights and sees the same extra weights.
    const std::vector<float> before(axon.WeightAt(0), axon.WeightAt(0) + 9);
    ExternalState c;
    c.extraCount = 5;
    host.next = &c;
    axon.UpdateExternalAccess();
    EXPECT_EQ(std::vector<float>(axon.WeightAt(0), axon.WeightAt(0) + 9), before);
    EXPECT_EQ(c.extraWeights, axon.WeightAt(4));
    EXPECT_EQ(host.delivered, (std::vector<ExternalState*>{&a, &b}));

    // The weight file holds the total.
    network::Stream file;
    file.OpenTemporary();
    axon.WriteWeights(file);
    EXPECT_EQ(StreamText(file).substr(0, 6), "4 1\n9 ");

    // Dropping the record drops the extra weights.
    axon.SetExternalAccess(nullptr);
    EXPECT_EQ(axon.GetWeightTotal(), 4);
    EXPECT_EQ(axon.GetExtraWeightCount(), 0);
    EXPECT_EQ(extraProbe.GetCount(), 0);
}

TEST(ExternalAccess, SynapsePropagatesThroughItsRecordAndFiringPlansWalk)
{
    network::NetContext context;
    Axon sender(context);
    FullSynapse synapse(context);
    Axon receiver(context);
    sender.SetRows(3);
    receiver.SetRows(2);
    Connect(&sender, &synapse);
    Connect(&synapse, &receiver);

    network::FiringPlan plan;
    plan.Record(context, {&sender});
    EXPECT_TRUE(plan.IsUsable());

    Host host;
    host.compute = [](ComponentCall& call) {
        float sum = 0.0f;
        for (int i = 0; i < call.rows * call.columns; ++i)
            sum += call.frame[i];
        for (int j = 0; j < call.otherRows * call.otherColumns; ++j)
            call.other[j] += 10.0f * static_cast<float>(j + 1) * sum;
        return 0.0f;
    };
    synapse.AttachExternalAccess(ComputeComponent, Describe, Deliver, nullptr, &host);
    ASSERT_EQ(host.shapes.size(), 1u);
    EXPECT_EQ(host.shapes[0].rows, 3);
    EXPECT_EQ(host.shapes[0].columns, 1);
    EXPECT_EQ(host.shapes[0].receiverRows, 2);
    EXPECT_EQ(host.shapes[0].receiverColumns, 1);

    // The plan replays the built-in steps: with a record the network must walk.
    EXPECT_FALSE(plan.IsCurrent(context));
    plan.Record(context, {&sender});
    EXPECT_FALSE(plan.IsUsable());

    const std::vector<float> x = {1.0f, 2.0f, 4.0f};
    std::copy(x.begin(), x.end(), sender.ActivityAt(0));
    sender.Fire();
    EXPECT_EQ(LastResult(receiver), (std::vector<float>{70.0f, 140.0f}));
    ASSERT_EQ(host.components.size(), 1u);
    EXPECT_EQ(host.components[0].kind, ComponentCall::Kind::Synapse);
    EXPECT_EQ(host.components[0].weightCount, 6);

    synapse.SetExternalAccess(nullptr);
    plan.Record(context, {&sender});
    EXPECT_TRUE(plan.IsUsable());
}

TEST(ExternalAccess, ExtraWeightsOfASynapseGoWithItsConnection)
{
    network::NetContext context;
    Axon sender(context);
    FullSynapse synapse(context);
    Axon receiver(context);
    sender.SetRows(3);
    receiver.SetRows(2);
    ExternalState state;
    state.extraCount = 2;
    // Attached before the connection: the weights are sized once both axons are known.
    synapse.AttachExternalAccess(nullptr, nullptr, nullptr, &state, nullptr);
    EXPECT_EQ(synapse.GetWeightTotal(), 2);
    Connect(&sender, &synapse);
    Connect(&synapse, &receiver);
    EXPECT_EQ(synapse.GetWeightCount(), 6);
    EXPECT_EQ(synapse.GetWeightTotal(), 8);
    EXPECT_EQ(state.extraWeights, synapse.WeightAt(6));
    // Disconnected, the synapse frees its weights; the state no longer points at them.
    synapse.RemoveReceiver(&receiver);
    EXPECT_EQ(synapse.GetWeightTotal(), 0);
    EXPECT_EQ(state.extraWeights, nullptr);

    // A total beyond an int is refused before anything is allocated.
    BiasAxon axon(context);
    axon.SetRows(3);
    ExternalState huge;
    huge.extraCount = std::numeric_limits<int>::max();
    EXPECT_THROW(axon.AttachExternalAccess(nullptr, nullptr, nullptr, &huge, nullptr), std::length_error);
    EXPECT_EQ(axon.GetWeightTotal(), 3);
}

TEST(ExternalAccess, CriterionTakesTheCostFromItsRecordAndSkipsItsError)
{
    network::NetContext context;
    L2Criterion criterion(context);
    criterion.SetRows(2);
    ExemplarDataAccess desired;
    desired.SetCallback(
        [](float* data, int, int, void*) {
            data[0] = 1.0f;
            data[1] = 2.0f;
        },
        nullptr);
    criterion.SetDesiredAccess(&desired);
    Host host;
    host.compute = [](ComponentCall& call) {
        float cost = 0.0f;
        for (int i = 0; i < call.rows * call.columns; ++i) {
            cost += std::fabs(call.desired[i] - call.frame[i]);
            call.frame[i] = 7.0f;
        }
        return cost;
    };
    criterion.AttachExternalAccess(ComputeComponent, nullptr, nullptr, nullptr, &host);

    criterion.ActivityAt(0)[0] = 0.5f;
    criterion.ActivityAt(0)[1] = 4.0f;
    criterion.Fire();
    // |1 - 0.5| + |2 - 4| = 2.5, counted although no cost check or probe asks for it.
    EXPECT_EQ(criterion.GetExemplarCount(), 1);
    EXPECT_EQ(criterion.GetCostSum(), 2.5f);
    EXPECT_EQ(LastResult(criterion), (std::vector<float>{7.0f, 7.0f}));
    ASSERT_EQ(host.components.size(), 1u);
    const ComponentCall& call = host.components[0];
    EXPECT_EQ(call.kind, ComponentCall::Kind::Criterion);
    EXPECT_EQ(call.other, call.frame);
    EXPECT_EQ(call.pass, 0);
    EXPECT_EQ(call.desired, criterion.Desired());
}

TEST(ExternalAccess, DualIsToldItsTwin)
{
    network::NetContext context;
    TanhAxon twin(context);
    twin.SetRows(2);
    twin.SetBeta(2.0f);
    Host twinHost;
    ExternalState twinState;
    twin.AttachExternalAccess(ComputeComponent, Describe, nullptr, &twinState, &twinHost);
    BackTanhAxon dual(context);
    dual.SetForwardTwin(&twin);
    Host host;
    dual.AttachExternalAccess(ComputeComponent, Describe, nullptr, nullptr, &host);
    ASSERT_FALSE(host.shapes.empty());
    EXPECT_EQ(host.shapes.back().twinState, &twinState);
    EXPECT_EQ(host.shapes.back().rows, 2);

    std::fill_n(dual.WeightAt(0), 2, 0.0f);
    dual.ActivityAt(0)[0] = 1.0f;
    dual.Fire();
    ASSERT_EQ(host.components.size(), 1u);
    const ComponentCall& call = host.components[0];
    EXPECT_EQ(call.kind, ComponentCall::Kind::Dual);
    EXPECT_EQ(call.twinState, &twinState);
    EXPECT_EQ(call.beta, 2.0f);
    EXPECT_EQ(call.twinWeights, twin.WeightAt(0));
    EXPECT_EQ(call.twinWeightCount, 2);
    EXPECT_EQ(call.otherRows, 2);
    // The built-in gradient sums were not accumulated.
    EXPECT_EQ(*dual.WeightAt(0), 0.0f);
}

namespace {

// A search's update through its record: w += 2 g over the weights it is given.
void DoubleStep(ExternalState*, network::SearchCall& call, void* user)
{
    HostOf(user).searches.push_back(call);
    for (int j = 0; call.weights && j < call.weightTotal; ++j)
        call.weights[j] += 2.0f * call.gradients[j];
}

// A forward bias axon of 3 weights with its dual holding the gradients.
struct SearchRig {
    SearchRig()
    {
        forward.SetRows(3);
        dual.SetForwardTwin(&forward);
        std::copy(w.begin(), w.end(), forward.WeightAt(0));
        std::copy(g.begin(), g.end(), dual.WeightAt(0));
    }
    network::NetContext context;
    BiasAxon forward{context};
    BackBiasAxon dual{context};
    std::vector<float> w = {1.0f, 2.0f, 3.0f};
    std::vector<float> g = {0.5f, -1.0f, 0.25f};
};

} // namespace

TEST(ExternalAccess, SearchesUpdateThroughTheirRecord)
{
    struct Case {
        network::SearchCall::Kind kind;
        std::function<std::unique_ptr<GradientSearch>(network::NetContext&)> make;
    };
    const Case cases[] = {
        {network::SearchCall::Kind::Step, [](network::NetContext& c) { return std::make_unique<Step>(c); }},
        {network::SearchCall::Kind::Momentum, [](network::NetContext& c) { return std::make_unique<Momentum>(c); }},
        {network::SearchCall::Kind::Quickprop, [](network::NetContext& c) { return std::make_unique<Quickprop>(c); }},
    };
    for (const Case& test : cases) {
        SearchRig rig;
        auto search = test.make(rig.context);
        Host host;
        search->CreateExternalAccess(DoubleStep, Describe, Deliver, nullptr, &host);
        search->SetComponent(&rig.dual);
        ASSERT_FALSE(host.shapes.empty());
        EXPECT_EQ(host.shapes.back().count, 3);
        EXPECT_FALSE(host.shapes.back().individual);
        search->ApplyUpdate(&rig.forward);
        ASSERT_EQ(host.searches.size(), 1u);
        EXPECT_EQ(host.searches[0].kind, test.kind);
        EXPECT_NE(host.searches[0].stepSizes, nullptr);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(*rig.forward.WeightAt(j), rig.w[j] + 2.0f * rig.g[j]);
            EXPECT_EQ(*rig.dual.WeightAt(j), 0.0f);
        }
    }
}

TEST(ExternalAccess, DeltaBarDeltaRecordAdaptsStepSizesBeforeTheMomentumStep)
{
    SearchRig rig;
    DeltaBarDelta search(rig.context);
    Host host;
    search.CreateExternalAccess(
        [](ExternalState*, network::SearchCall& call, void* user) {
            HostOf(user).searches.push_back(call);
            for (int j = 0; j < call.weightTotal; ++j)
                call.stepSizes[j] = 0.5f;
        },
        Describe, Deliver, nullptr, &host);
    search.SetComponent(&rig.dual);
    EXPECT_TRUE(host.shapes.back().individual);
    search.ApplyUpdate(&rig.forward);
    ASSERT_EQ(host.searches.size(), 1u);
    EXPECT_EQ(host.searches[0].weights, nullptr);
    EXPECT_EQ(host.searches[0].kind, network::SearchCall::Kind::DeltaBarDelta);
    for (int j = 0; j < 3; ++j) {
        // No previous update yet: the momentum step is the step size times the gradient.
        EXPECT_EQ(*rig.forward.WeightAt(j), rig.w[j] + 0.5f * rig.g[j]);
        EXPECT_EQ(search.PreviousUpdates()[static_cast<std::size_t>(j)], 0.5f * rig.g[j]);
        EXPECT_EQ(*rig.dual.WeightAt(j), 0.0f);
    }
}

TEST(ExternalAccess, SearchRecordStatesAreHandedBackWhenReplaced)
{
    SearchRig rig;
    Momentum search(rig.context);
    Host host;
    ExternalState first;
    ExternalState second;
    search.CreateExternalAccess(DoubleStep, Describe, Deliver, &first, &host);
    EXPECT_TRUE(host.delivered.empty());
    host.next = &second;
    search.SetComponent(&rig.dual);
    EXPECT_EQ(search.GetExternalState(), &second);
    EXPECT_EQ(host.delivered, std::vector<ExternalState*>{&first});
    // A state still in use is not handed back.
    search.SetWeightCount(3);
    EXPECT_EQ(host.delivered.size(), 1u);
    // A caller's record replaces the own one (the user value stays).
    host.next = nullptr;
    network::SearchAccess record;
    record.describe = Describe;
    record.state = &first;
    search.SetExternalAccess(&record);
    EXPECT_EQ(search.GetExternalState(), &first);
}

TEST(ExternalAccess, UnsupervisedSynapsesLearnThroughTheirRecord)
{
    network::NetContext context;
    Axon sender(context);
    HebbianUnsupervised synapse(context);
    Axon receiver(context);
    sender.SetRows(2);
    receiver.SetRows(2);
    Connect(&sender, &synapse);
    Connect(&synapse, &receiver);
    const std::vector<float> w(synapse.WeightAt(0), synapse.WeightAt(0) + 4);
    Host host;
    synapse.AttachExternalAccess(ComputeComponent, nullptr, nullptr, nullptr, &host);
    sender.ActivityAt(0)[0] = 1.0f;
    sender.ActivityAt(0)[1] = 2.0f;
    sender.Fire();
    // The propagation is the built-in one; the Hebbian rule did not move the weights.
    const std::vector<float> y = LastResult(receiver);
    EXPECT_FLOAT_EQ(y[0], w[0] * 1.0f + w[1] * 2.0f);
    EXPECT_FLOAT_EQ(y[1], w[2] * 1.0f + w[3] * 2.0f);
    EXPECT_EQ(std::vector<float>(synapse.WeightAt(0), synapse.WeightAt(0) + 4), w);
    ASSERT_EQ(host.components.size(), 1u);
    EXPECT_EQ(host.components[0].kind, ComponentCall::Kind::Learn);
    EXPECT_EQ(host.components[0].rate, synapse.GetLearningRate());
    EXPECT_EQ(host.components[0].weights, synapse.WeightAt(0));
}

TEST(ExternalAccess, KohonenMovesItsWinnerThroughItsRecord)
{
    network::NetContext context;
    Axon sender(context);
    Kohonen map(context);
    Axon grid(context);
    sender.SetRows(2);
    grid.SetRows(3);
    grid.SetColumns(3);
    Connect(&sender, &map);
    Connect(&map, &grid);
    // Unit 5 (row 1, column 2) matches the input exactly.
    for (int u = 0; u < 9; ++u) {
        *map.WeightAt(2 * u) = static_cast<float>(u);
        *map.WeightAt(2 * u + 1) = 0.0f;
    }
    map.SetRadius(2);
    Host host;
    map.AttachExternalAccess(ComputeComponent, nullptr, nullptr, nullptr, &host);
    sender.ActivityAt(0)[0] = 5.0f;
    sender.ActivityAt(0)[1] = 0.0f;
    sender.Fire();
    ASSERT_EQ(host.components.size(), 1u);
    const ComponentCall& call = host.components[0];
    EXPECT_EQ(call.kind, ComponentCall::Kind::MoveKohonen);
    EXPECT_EQ(call.winner, 5);
    EXPECT_EQ(call.winnerRow, 1);
    EXPECT_EQ(call.winnerColumn, 2);
    EXPECT_EQ(call.radius, 2);
}

TEST(ExternalAccess, ThresholdControlTestsThroughItsRecord)
{
    network::NetContext context;
    ThresholdControl control(context);
    static int acted = 0;
    acted = 0;
    control.SetAction([](void*, const char*) { ++acted; });
    control.AddReceiver(nullptr, "r");
    float values[2] = {2.0f, -4.0f};
    control.Configure(values, 1, 2);
    control.SetSmoothingBuffer(nullptr);
    control.SetSmoothing(0.0f);
    Host host;
    control.AttachExternalAccess(
        [](ExternalState*, network::ControlCall& call, void* user) {
            HostOf(user).controls.push_back(call);
            // Acts when the smoothed values add up to more than the threshold.
            return call.values[0] + call.values[1] > call.threshold;
        },
        Describe, nullptr, nullptr, &host);
    EXPECT_EQ(host.shapes.back().columns, 2);
    control.Deliver();
    ASSERT_EQ(host.controls.size(), 1u);
    // The values arrive smoothed (absolute values, no smoothing).
    EXPECT_EQ(host.controls[0].values[1], 4.0f);
    EXPECT_EQ(host.controls[0].count, 2);
    EXPECT_EQ(host.controls[0].threshold, 1.0f);
    EXPECT_EQ(acted, 1);
    values[0] = values[1] = 0.25f;
    control.Deliver();
    EXPECT_EQ(acted, 1);
    // The quiet flag silences the record too.
    {
        network::QuietScope quiet(context);
        control.Deliver();
    }
    EXPECT_EQ(host.controls.size(), 2u);
}

TEST(ExternalAccess, SchedulerSchedulesThroughItsRecordAndClamps)
{
    Scheduler scheduler;
    Host host;
    scheduler.AttachExternalAccess(
        [](ExternalState*, network::ScheduleCall& call, void*) {
            for (int i = 0; i < call.count; ++i)
                call.values[i] = call.values[i] * 2.0f * call.factor;
        },
        Describe, Deliver, nullptr, &host);
    float values[2] = {0.25f, 0.75f};
    scheduler.Configure(values, 2, 1);
    EXPECT_EQ(host.shapes.back().count, 2);
    scheduler.OnEpoch(0);
    // 0.25 x 1.8 = 0.45; 0.75 x 1.8 = 1.35 clamped to the maximum 1.
    EXPECT_FLOAT_EQ(values[0], 0.45f);
    EXPECT_EQ(values[1], 1.0f);
    scheduler.OnEpoch(5000);
    EXPECT_FLOAT_EQ(values[0], 0.45f);
}

namespace {

// A host data source: each transfer writes the running record number into every element.
struct Source : ExternalState {
    int next = 0;
    int calls = 0;
};

void FillRecords(ExternalState* state, network::TransferCall& call, void*)
{
    auto* source = static_cast<Source*>(state);
    ++source->calls;
    for (int r = 0; r < call.rows; ++r)
        for (int c = 0; c < call.columns; ++c)
            call.data[r * call.columns + c] = static_cast<float>(source->next + c);
    ++source->next;
}

// Block form: one record per row of the block, numbered on.
void FillBlock(ExternalState* state, network::TransferCall& call, void*)
{
    auto* source = static_cast<Source*>(state);
    ++source->calls;
    for (int r = 0; r < call.rows; ++r, ++source->next)
        for (int c = 0; c < call.columns; ++c)
            call.data[r * call.columns + c] = static_cast<float>(10 * source->next + c);
}

} // namespace

TEST(ExternalAccess, CallbackAccessReadsThroughItsHostAndDescribesEachGeometry)
{
    CallbackDataAccess access;
    Source first;
    Source second;
    Host host;
    access.AttachExternalAccess(FillRecords, Describe, Deliver, &first, &host);
    float data[3] = {};
    access.Configure(data, 1, 3);
    EXPECT_EQ(host.shapes.back().rows, 1);
    EXPECT_EQ(host.shapes.back().columns, 3);
    CountingProbe next;
    access.SetNext(&next);
    access.Deliver();
    access.Deliver();
    EXPECT_EQ((std::vector<float>(data, data + 3)), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(next.m_seen, (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(first.calls, 2);
    EXPECT_FALSE(access.IsBlockAccess());

    // A new geometry may bring a new state; the old one is handed back.
    host.next = &second;
    access.Configure(2, 2);
    EXPECT_EQ(access.GetExternalState(), &second);
    EXPECT_EQ(host.delivered, std::vector<ExternalState*>{&first});
    // Normalising maps what the host wrote by x scale + offset.
    access.SetNormalize(true);
    access.Scale()[1] = 2.0f;
    access.Offset()[1] = 1.0f;
    access.Deliver();
    EXPECT_EQ(*access.ElementAt(0), 0.0f);
    EXPECT_EQ(*access.ElementAt(1), 3.0f);
}

TEST(ExternalAccess, CallbackAccessAsAProbeHandsEachFrameToItsHost)
{
    // Outgoing: the host takes what the view is shown (an axon's activity at every firing).
    network::NetContext context;
    Axon axon(context);
    axon.SetRows(2);
    std::vector<std::vector<float>> taken;
    CallbackDataAccess probe;
    probe.AttachExternalAccess(
        [](ExternalState*, network::TransferCall& call, void* user) {
            static_cast<std::vector<std::vector<float>>*>(user)->emplace_back(call.data,
                                                                              call.data + call.rows * call.columns);
        },
        nullptr, nullptr, nullptr, &taken);
    axon.SetActivityProbe(&probe);
    for (float v : {1.5f, -2.0f}) {
        std::fill_n(axon.ActivityAt(0), 2, v);
        axon.Fire();
    }
    EXPECT_EQ(taken, (std::vector<std::vector<float>>{{1.5f, 1.5f}, {-2.0f, -2.0f}}));
}

TEST(ExternalAccess, BlockAccessHandsOutOneRecordOfEachBlockPerTransfer)
{
    CallbackBlockDataAccess access;
    Source source;
    access.AttachExternalAccess(FillBlock, nullptr, nullptr, &source, nullptr);
    access.SetBlockRecords(3);
    float data[2] = {};
    access.Configure(data, 1, 2);
    EXPECT_TRUE(access.IsBlockAccess());
    std::vector<float> seen;
    for (int i = 0; i < 5; ++i) {
        access.Deliver();
        seen.push_back(data[0]);
        EXPECT_EQ(data[1], data[0] + 1.0f);
    }
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 10.0f, 20.0f, 30.0f, 40.0f}));
    EXPECT_EQ(source.calls, 2);

    // The caller's block is used in place of the own one and starts a new block.
    BufferedDataAccess block;
    access.SetBlock(&block);
    access.Deliver();
    EXPECT_EQ(data[0], 60.0f);
    EXPECT_EQ(block.GetCount(), 6);
    EXPECT_EQ(*block.ElementAt(0), 60.0f);
}
