// The component base, axons and synapses: rings, weights, the firing protocol and wiring.

#include "NetTestSupport.h"

#include "network/components/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

using namespace nettest;

// Drives axons, synapses and the generator through small networks wired by hand. Each network gets
// its own NetContext, which carries the random generator and the quiet flag, so networks share no
// state. Inputs are written into an axon's current frame and Fire pushes them on through the
// connections. Firing leaves an axon on a fresh zeroed frame, so a result is read after
// StepFrameBack, and StepFrameForward must follow before the axon receives data again. Recorder
// logs the calls that reach an axon, which makes waiting and firing order visible.
TEST(Random, ClassicSequencePerNetwork)
{
    // The classic generator's sequence from seed 1, its range, and independent state per network.
    network::NetContext a;
    network::NetContext b;
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected)
        EXPECT_EQ(a.random.Next(), value);
    EXPECT_EQ(b.random.Next(), 41);
    // By now a has drawn five numbers and b only one, so equal sequences from here on show that
    // Seed discards the earlier position.
    a.random.Seed(12345);
    b.random.Seed(12345);
    for (int i = 0; i < 1000; ++i) {
        const int v = a.random.Next();
        ASSERT_EQ(v, b.random.Next());
        ASSERT_GE(v, 0);
        ASSERT_LE(v, network::Random::kMax);
    }
}

TEST(NetComponent, RingOfOneFrameCountHasTwoFrames)
{
    network::NetContext context;
    Axon axon(context);
    axon.SetRows(3);
    // The ring holds one frame more than the frame count, so a past result stays readable while
    // the current frame collects new input.
    ASSERT_EQ(axon.GetRingFrames(), 2);
    float* first = axon.ActivityAt(0);
    axon.StepFrameForward();
    float* second = axon.ActivityAt(0);
    // Frames lie back to back in one block: three rows and one column put the next frame 3 floats
    // on.
    EXPECT_EQ(second, first + 3);
    axon.StepFrameForward();
    EXPECT_EQ(axon.ActivityAt(0), first);
    // Stepping back from the first frame wraps to the last one.
    axon.StepFrameBack();
    EXPECT_EQ(axon.ActivityAt(0), second);
}

TEST(NetComponent, WeightCountRandomizationAndLocks)
{
    network::NetContext context;
    BiasAxon axon(context);
    CountingProbe probe;
    axon.SetRows(4);
    axon.SetWeightProbe(&probe);
    // Copied by value, because the forced SetWeightCount below reallocates the weights and a kept
    // pointer would no longer be valid.
    const std::vector<float> before(axon.WeightAt(0), axon.WeightAt(0) + 4);
    for (float w : before) {
        EXPECT_GE(w, -0.5f);
        EXPECT_LE(w, 0.5f);
    }

    axon.SetWeightCount(4, false); // same count, no force: kept
    EXPECT_EQ(std::vector<float>(axon.WeightAt(0), axon.WeightAt(0) + 4), before);
    axon.SetWeightCount(4, true); // forced: reallocated and drawn again
    EXPECT_NE(std::vector<float>(axon.WeightAt(0), axon.WeightAt(0) + 4), before);

    const std::vector<float> current(axon.WeightAt(0), axon.WeightAt(0) + 4);
    axon.SetWeightsLocked(true);
    // Earlier draws may have reached the probe already, so the count restarts to measure this one
    // call.
    probe.m_deliveries = 0;
    axon.RandomizeWeights();
    EXPECT_EQ(std::vector<float>(axon.WeightAt(0), axon.WeightAt(0) + 4), current);
    // The lock protects the values only; the probe still gets its delivery.
    EXPECT_EQ(probe.m_deliveries, 1);

    // Range 0 and an offset give exactly the offset.
    axon.SetWeightsLocked(false);
    axon.SetRandomRange(0.0f);
    // No RandomizeWeights call follows, so the values below come out only if the setter itself
    // draws again.
    axon.SetRandomOffset(0.8f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(*axon.WeightAt(i), 0.8f);
}

TEST(NetComponent, ClearInvalidWeightsKeepsFiniteValues)
{
    network::NetContext context;
    BiasAxon axon(context);
    axon.SetRows(5);
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 2.5f, -1e30f};
    // NaN and both infinities become 0, while -1e30 stays: the rule is finiteness, not magnitude.
    const float expected[] = {0.0f, 0.0f, 0.0f, 2.5f, -1e30f};
    for (int i = 0; i < 5; ++i)
        *axon.WeightAt(i) = values[i];
    axon.ClearInvalidWeights();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(*axon.WeightAt(i), expected[i]);
}

TEST(NetComponent, SavedPositionAndSharedRings)
{
    network::NetContext context;
    Axon owner(context);
    owner.SetRows(2);
    float* start = owner.ActivityAt(0);
    owner.SaveActivityPosition();
    // In a ring of two frames one step lands on the other frame, so only the restore can bring the
    // start address back.
    owner.StepFrameForward();
    owner.RestoreActivityPosition();
    EXPECT_EQ(owner.ActivityAt(0), start);

    // A lag of 2 on an owner that keeps 1 frame raises it to 3 and views two frames back.
    NetComponent viewer(context);
    viewer.ShareActivityBuffer(&owner, 2);
    EXPECT_EQ(owner.GetFrameCount(), 3);
    EXPECT_EQ(owner.GetRingFrames(), 4);
    EXPECT_FALSE(viewer.OwnsActivity());
    // The viewer never had its rows set; its size of 2 comes from the owner.
    EXPECT_EQ(viewer.GetOutputCount(), 2);
    // The viewer's frame stays put while the owner moves. With the owner at frame p the viewer
    // shows p - 2, and two steps back bring the owner there. A viewer that followed would be at p
    // - 4, which is p again in a ring of 4.
    owner.StepFrameBack();
    owner.StepFrameBack();
    EXPECT_EQ(viewer.ActivityAt(0), owner.ActivityAt(0));
    viewer.ShareActivityBuffer(nullptr, 0);
    EXPECT_EQ(viewer.ActivityAt(0), nullptr);
}

TEST(NetComponent, ClearActivityIsQuietForProbes)
{
    // Samples the quiet flag during the transfer, because the flag is down again by the time
    // ClearActivity returns.
    struct QuietProbe : DataAccess {
        void Transfer() override { quietSeen = m_context && m_context->quiet; }
        bool quietSeen = false;
    };
    network::NetContext context;
    Axon axon(context);
    QuietProbe probe;
    probe.SetContext(&context);
    axon.SetRows(2);
    axon.SetActivityProbe(&probe);
    *axon.ActivityAt(0) = 5.0f;
    axon.ClearActivity();
    EXPECT_TRUE(probe.quietSeen);
    EXPECT_FALSE(context.quiet);
    EXPECT_EQ(*axon.ActivityAt(0), 0.0f);
}

namespace {

// Records the order in which components fire.
class Recorder : public Axon {
public:
    // The log is held by reference so several recorders can share one; it must outlive them all.
    Recorder(network::NetContext& context, std::vector<int>& log, int id) : Axon(context), m_log(log), m_id(id) {}
    void Fire() override
    {
        // Logged before the base call, so the entry precedes those of receivers further down, and
        // a call that merely waits for more inputs is logged too.
        m_log.push_back(m_id);
        Axon::Fire();
    }

private:
    std::vector<int>& m_log;
    int m_id;
};

} // namespace

TEST(Axon, FiringProtocol)
{
    network::NetContext context;
    std::vector<int> log;
    Axon sum(context);
    sum.SetRows(1);
    Recorder first(context, log, 1);
    Recorder second(context, log, 2);
    first.SetRows(1);
    second.SetRows(1);
    Connect(&sum, &first);
    Connect(&sum, &second);
    // Null senders only raise the number of inputs to wait for: sum must be fired three times
    // before it passes anything on.
    for (int i = 0; i < 3; ++i)
        sum.AddInputConnection(nullptr);

    *sum.ActivityAt(0) = 1.5f;
    sum.Fire();
    sum.Fire();
    EXPECT_TRUE(log.empty()); // waits for the third input
    sum.Fire();
    EXPECT_EQ(log, (std::vector<int>{2, 1})); // receivers in reverse order of connection, once each
    EXPECT_EQ(*sum.ActivityAt(0), 0.0f);      // a fresh zeroed frame
    sum.StepFrameBack();
    EXPECT_EQ(*sum.ActivityAt(0), 1.5f); // the result lies one frame back
    // The receiver has fired as well and moved to a fresh frame, so its copy of 1.5 also lies one
    // step back.
    first.StepFrameBack();
    EXPECT_EQ(*first.ActivityAt(0), 1.5f);
}

TEST(Axon, FireWithoutDataPassesOnlyWhenNothingArrived)
{
    network::NetContext context;
    std::vector<int> log;
    Axon sum(context);
    Recorder next(context, log, 1);
    sum.SetRows(1);
    next.SetRows(1);
    Connect(&sum, &next);
    sum.AddInputConnection(nullptr);
    sum.AddInputConnection(nullptr);

    sum.FireWithoutData();
    // The second empty arrival completes the round and the count starts over, so the Fire below
    // opens a new round of two.
    sum.FireWithoutData();
    EXPECT_TRUE(log.empty()); // passed on as empty, not fired
    sum.Fire();
    sum.FireWithoutData(); // one input carried data: the axon fires
    // One entry, from the call that completed the second round. Recorder does not override
    // FireWithoutData, so the empty round left no trace.
    EXPECT_EQ(log, std::vector<int>{1});
}

TEST(Axon, DimensionsAndReceiverLimit)
{
    network::NetContext context;
    Axon fresh(context);
    fresh.SetRows(0);
    EXPECT_EQ(fresh.GetRows(), 0);
    Axon axon(context);
    axon.SetRows(5);
    axon.SetRows(0);
    // Zero rows are accepted on an axon that was never sized, but raised to 1 on one that was.
    EXPECT_EQ(axon.GetRows(), 1);
    axon.SetColumns(3);
    // One row times three columns.
    EXPECT_EQ(axon.GetInputCount(), 3);
    EXPECT_EQ(axon.GetOutputCount(), 3);

    std::vector<std::unique_ptr<Axon>> receivers;
    for (int i = 0; i < Axon::kMaxReceivers; ++i) {
        receivers.push_back(std::make_unique<Axon>(context));
        axon.AddReceiver(receivers.back().get());
    }
    Axon extra(context);
    // The loop filled every slot without a throw; the limit itself is allowed and only the next
    // receiver is refused.
    EXPECT_THROW(axon.AddReceiver(&extra), std::length_error);
}

TEST(Network, HandWiredForwardPass)
{
    // in(2) -> W1 -> tanh(2) -> W2 -> bias(1), every weight set by hand.
    network::NetContext context;
    Axon in(context);
    FullSynapse s1(context);
    TanhAxon hidden(context);
    FullSynapse s2(context);
    BiasAxon out(context);
    in.SetRows(2);
    hidden.SetRows(2);
    out.SetRows(1);
    Connect(&in, &s1);
    Connect(&s1, &hidden);
    Connect(&hidden, &s2);
    Connect(&s2, &out);
    // Connect sizes the weights from the rows on both sides, 2 x 2 and 2 x 1, so the rows must be
    // set before wiring.
    ASSERT_EQ(s1.GetWeightCount(), 4);
    ASSERT_EQ(s2.GetWeightCount(), 2);

    // Weights are grouped by receiver: the first two feed hidden element 0 and the last two feed
    // element 1.
    const float w1[] = {0.5f, -0.25f, 0.75f, 0.125f};
    const float b1[] = {0.1f, -0.2f};
    const float w2[] = {1.5f, -0.5f};
    const float b2 = 0.3f;
    std::copy(w1, w1 + 4, s1.WeightAt(0));
    std::copy(b1, b1 + 2, hidden.WeightAt(0));
    std::copy(w2, w2 + 2, s2.WeightAt(0));
    *out.WeightAt(0) = b2;

    const float samples[][2] = {{1.0f, 2.0f}, {-0.5f, 0.25f}, {0.0f, 0.0f}};
    for (const auto& x : samples) {
        *in.ActivityAt(0) = x[0];
        *in.ActivityAt(1) = x[1];
        in.Fire();
        // The same pass computed in double. For the input {0, 0} only the biases count: 1.5
        // tanh(0.1) - 0.5 tanh(-0.2) + 0.3 is about 0.548.
        const double h0 = std::tanh(0.5 * x[0] - 0.25 * x[1] + 0.1);
        const double h1 = std::tanh(0.75 * x[0] + 0.125 * x[1] - 0.2);
        const double y = 1.5 * h0 - 0.5 * h1 + 0.3;
        out.StepFrameBack();
        EXPECT_NEAR(*out.ActivityAt(0), y, 1e-6);
        // Returns to the zeroed frame; otherwise the next sample would be added onto the result
        // just read.
        out.StepFrameForward();
    }
}

TEST(Synapse, ShapesConnectionOrderAndLag)
{
    network::NetContext context;
    Axon sender(context);
    Axon receiver(context);
    sender.SetRows(3);
    receiver.SetRows(2);

    // Receiver first, sender second: the second call sizes the weights.
    FullSynapse full(context);
    full.AddReceiver(&receiver);
    EXPECT_EQ(full.GetWeightCount(), 0);
    full.AddInputConnection(&sender);
    ASSERT_EQ(full.GetWeightCount(), 6);
    // Clears the random draw so a single weight carries the signal. Its index is receiver x
    // senders + sender, here 1 x 3 + 0 = 3.
    std::fill(full.WeightAt(0), full.WeightAt(0) + 6, 0.0f);
    *full.WeightAt(3) = 1.0f; // sender element 0 -> receiver element 1
    *sender.ActivityAt(0) = 4.0f;
    // Propagate adds into the receiver's current frame without firing it, so the result is read
    // without stepping back.
    full.Propagate();
    EXPECT_EQ(*receiver.ActivityAt(0), 0.0f);
    EXPECT_EQ(*receiver.ActivityAt(1), 4.0f);

    // Disconnecting drops the view and the weights; reconnecting restores both, drawn again.
    full.RemoveInputConnection(&sender);
    EXPECT_EQ(full.GetWeightCount(), 0);
    EXPECT_EQ(full.ActivityAt(0), nullptr);
    full.AddInputConnection(&sender);
    EXPECT_EQ(full.GetWeightCount(), 6);
    EXPECT_EQ(full.ActivityAt(0), sender.ActivityAt(0));

    // A synapse with frame count 2 delivers the sender's output of two steps earlier.
    network::NetContext lagContext;
    Axon source(lagContext);
    Axon sink(lagContext);
    source.SetRows(1);
    sink.SetRows(1);
    Synapse lagged(lagContext);
    lagged.SetFrameCount(2);
    Connect(&source, &lagged);
    Connect(&lagged, &sink);
    EXPECT_EQ(source.GetReceiverCount(), 0); // its owner fires it
    // A lag of 2 needs the current frame and the two before it.
    EXPECT_GE(source.GetFrameCount(), 3);
    std::vector<float> delivered;
    for (int t = 1; t <= 5; ++t) {
        // Fires before the source gets this step's value, so the view two frames back holds t - 2:
        // step 3 delivers 1, and steps 1 and 2 deliver the initial zeros.
        lagged.Fire();
        sink.StepFrameBack();
        delivered.push_back(*sink.ActivityAt(0));
        sink.StepFrameForward();
        *source.ActivityAt(0) = static_cast<float>(t);
        source.Fire();
    }
    EXPECT_EQ(delivered, (std::vector<float>{0, 0, 1, 2, 3}));
}

TEST(Synapse, TwoSynapsesIntoOneReceiverFireItOnce)
{
    network::NetContext context;
    std::vector<int> log;
    Axon a(context);
    Axon b(context);
    Recorder target(context, log, 7);
    a.SetRows(1);
    b.SetRows(1);
    target.SetRows(1);
    Synapse sa(context);
    Synapse sb(context);
    Connect(&a, &sa);
    Connect(&sa, &target);
    Connect(&b, &sb);
    Connect(&sb, &target);
    *a.ActivityAt(0) = 2.0f;
    *b.ActivityAt(0) = 3.0f;
    // Target receives 2 but waits for its second input; b then adds 3 and completes the round,
    // giving 5.
    a.Fire();
    b.Fire();
    target.StepFrameBack();
    EXPECT_EQ(*target.ActivityAt(0), 5.0f);
    EXPECT_EQ(log.size(), 2u); // called by both synapses
    EXPECT_EQ(target.GetInputConnectionCount(), 2);
}

TEST(Network, SeededNetworksOnTwoThreadsRepeatTheirRuns)
{
    // Each network draws from its own generator: runs on two threads at once give exactly what
    // each gives alone.
    auto run = [](std::uint32_t seed) {
        network::NetContext context;
        context.random.Seed(seed);
        Axon in(context);
        FullSynapse synapse(context);
        TanhAxon out(context);
        in.SetRows(4);
        out.SetRows(3);
        Connect(&in, &synapse);
        Connect(&synapse, &out);
        std::vector<float> outputs;
        for (int step = 0; step < 2000; ++step) {
            // Weights and inputs draw from the same generator, so a single draw taken by another
            // network would shift everything after it.
            synapse.RandomizeWeights();
            for (int i = 0; i < 4; ++i)
                *in.ActivityAt(i) = static_cast<float>(context.random.Next()) / 32767.0f;
            in.Fire();
            out.StepFrameBack();
            // Copied out at once, since the ring reuses the frame in later steps.
            outputs.insert(outputs.end(), out.ActivityAt(0), out.ActivityAt(0) + 3);
            out.StepFrameForward();
        }
        return outputs;
    };
    const auto aloneA = run(11);
    const auto aloneB = run(12);
    std::vector<float> a;
    std::vector<float> b;
    std::thread first([&] { a = run(11); });
    std::thread second([&] { b = run(12); });
    // Each thread writes only its own vector, and the joins must come before either is read.
    first.join();
    second.join();
    EXPECT_EQ(a, aloneA);
    EXPECT_EQ(b, aloneB);
    // Guards against outputs that ignore the seed, which would make the two comparisons above pass
    // trivially.
    EXPECT_NE(aloneA, aloneB);
}
