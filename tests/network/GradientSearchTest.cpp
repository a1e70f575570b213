// Gradient searches: the update rules on a forward component and its dual.

#include "NetTestSupport.h"

#include "network/components/searches/ColumnStep.h"
#include "network/components/searches/DeltaBarDelta.h"
#include "network/components/synapses/ModulatedFullSynapse.h"
#include "network/components/searches/Momentum.h"
#include "network/components/searches/Quickprop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace nettest;

namespace {

// A forward bias axon with its dual, the pair a search works on.
struct Pair {
    explicit Pair(int n)
    {
        // Sizing comes first because it determines the weights that are filled next. Starting from
        // zero lets the tests read a weight as the sum of its updates.
        forward.SetRows(n);
        std::fill(forward.WeightAt(0), forward.WeightAt(0) + n, 0.0f);
        dual.SetForwardTwin(&forward);
    }
    // Writes straight into the dual's accumulator, in place of a backward pass. The list must not
    // be longer than n, and it has to be given again before each update.
    void Gradient(std::initializer_list<float> g) { std::copy(g.begin(), g.end(), dual.WeightAt(0)); }
    std::vector<float> Weights() const
    {
        return std::vector<float>(forward.WeightAt(0), forward.WeightAt(0) + forward.GetWeightCount());
    }

    // Declared first because both axons are constructed from it.
    network::NetContext context;
    BiasAxon forward{context};
    BackBiasAxon dual{context};
};

} // namespace

TEST(Momentum, ChangesAccumulateWithTheFirstMomentum)
{
    for (bool individual : {false, true}) {
        Pair pair(2);
        Momentum search(pair.context);
        search.SetIndividualMomentums(individual);
        // A search is attached to the dual, where the gradients are, while ApplyUpdate is handed
        // the forward component whose weights change.
        search.SetComponent(&pair.dual);
        search.SetMomentum(0.7f);
        search.SetStepSize(0.1f);
        if (individual)
            search.ScaleMomentums(1.0f); // entries all 0.7: only the first is read anyway
        // Each change is 0.1 x gradient + 0.7 x the previous change: 0.1, then 0.1 + 0.07 = 0.17,
        // then 0.1 + 0.119 = 0.219.
        const double expected[] = {0.1, 0.17, 0.219, 0.2533};
        float before = 0.0f;
        for (double change : expected) {
            pair.Gradient({1.0f, 1.0f});
            search.ApplyUpdate(&pair.forward);
            EXPECT_NEAR(pair.Weights()[0] - before, change, 1e-6);
            EXPECT_EQ(*pair.dual.WeightAt(0), 0.0f); // the accumulator is emptied
            before = pair.Weights()[0];
        }
        search.Reset();
        EXPECT_EQ(search.PreviousUpdates()[0], 0.0f);
    }
}

TEST(Step, DecayAndInvalidWeights)
{
    Pair pair(2);
    Step search(pair.context);
    search.SetComponent(&pair.dual);
    search.SetStepSize(0.5f);
    search.SetWeightDecay(true);
    search.SetDecayRate(0.1f);
    pair.forward.WeightAt(0)[0] = 1.0f;
    pair.Gradient({2.0f, std::numeric_limits<float>::infinity()});
    search.ApplyUpdate(&pair.forward);
    // The step adds 0.5 x 2 = 1 and the decay takes 0.1 x the old weight of 1, giving 1.9. The
    // decay is not scaled by the step size, which would take only 0.05.
    EXPECT_FLOAT_EQ(pair.Weights()[0], 1.0f + 1.0f - 0.1f);
    EXPECT_EQ(pair.Weights()[1], 0.0f); // non-finite results are cleared
}

TEST(DeltaBarDelta, StepSizesFollowTheSmoothedGradient)
{
    Pair pair(2);
    DeltaBarDelta search(pair.context);
    search.SetComponent(&pair.dual);
    search.SetStepSize(0.1f);
    // With no momentum a weight change is just step size x gradient, so 0.1 x 1 gives the 0.1
    // expected below.
    search.SetMomentum(0.0f);
    search.Reset();
    pair.Gradient({1.0f, -2.0f});
    search.ApplyUpdate(&pair.forward);
    // delta bar was 0: step sizes unchanged, delta bar = 0.5 g.
    EXPECT_EQ(search.StepSizes()[0], 0.1f);
    EXPECT_EQ(search.StepSizes()[1], 0.1f);
    EXPECT_EQ(search.PreviousGradients()[0], 0.5f);
    EXPECT_EQ(search.PreviousGradients()[1], -1.0f);
    EXPECT_FLOAT_EQ(pair.Weights()[0], 0.1f);
    // Same sign again grows by kappa; a turn shrinks by phi.
    pair.Gradient({1.0f, 2.0f});
    // The sign test uses the average from before this gradient: 0.5 against 1 agrees, -1 against 2
    // does not. Folding the gradient in first would turn the second average to 0.5 and hide the
    // reversal.
    search.ApplyUpdate(&pair.forward);
    EXPECT_FLOAT_EQ(search.StepSizes()[0], 0.11f);
    EXPECT_FLOAT_EQ(search.StepSizes()[1], 0.09f);
}

TEST(Quickprop, FirstUpdateIsAPlainStepThenTheGrowthTestApplies)
{
    Pair pair(3);
    Quickprop search(pair.context);
    search.SetComponent(&pair.dual);
    search.SetStepSize(0.5f);
    search.SetMomentum(1.75f);
    search.Reset();
    pair.Gradient({2.0f, -1.0f, 0.0f});
    search.ApplyUpdate(&pair.forward);
    EXPECT_EQ(search.Momentums()[0], -1.0f); // g / (0 - g)
    // There is no previous change yet, so each weight moves by 0.5 x gradient. These products are
    // exact in float, which allows the plain equality.
    EXPECT_EQ(pair.Weights(), (std::vector<float>{1.0f, -0.5f, 0.0f}));
    EXPECT_TRUE(std::isnan(search.Momentums()[2])); // 0 / 0: the weight stays
    EXPECT_EQ(search.PreviousGradients()[0], 2.0f);

    // Equal gradients: the factor is bounded by the maximum growth; a reversal stops the weight.
    pair.Gradient({2.0f, 1.0f, 0.0f});
    search.ApplyUpdate(&pair.forward);
    // The raw factor is 2 / (2 - 2), a division by zero, so the bound decides.
    EXPECT_EQ(search.Momentums()[0], 1.75f);
    // The test value is 2 x 2 + 1.75 x 1 = 5.75, not negative, so the step of 0.5 x 2 takes the
    // weight from 1 to 2.
    EXPECT_EQ(pair.Weights()[0], 2.0f);
    EXPECT_EQ(pair.Weights()[1], -0.5f); // g' g + a delta = -1 + (1/-2)(-0.5) < 0
}

TEST(ColumnStep, OnlyStartedSearchesChangeWeights)
{
    network::NetContext context;
    Axon sender(context);
    Axon receiver(context);
    ModulatedFullSynapse synapse(context);
    BackFullSynapse dual(context);
    sender.SetRows(2);
    receiver.SetRows(2);
    Connect(&sender, &synapse);
    Connect(&synapse, &receiver);
    dual.SetForwardTwin(&synapse);
    // The dual gets its own pair of axons, so that it is connected as a 2 x 2 matrix like its twin
    // before four entries are written to it.
    Axon dualSender(context);
    Axon dualReceiver(context);
    dualSender.SetRows(2);
    dualReceiver.SetRows(2);
    Connect(&dualSender, &dual);
    Connect(&dual, &dualReceiver);
    std::fill(synapse.WeightAt(0), synapse.WeightAt(0) + 4, 0.5f);
    std::fill(synapse.Modulation(), synapse.Modulation() + 4, 2.0f);

    ColumnStep search(context);
    search.SetComponent(&dual);
    search.SetStepSize(0.1f);
    std::fill(dual.WeightAt(0), dual.WeightAt(0) + 4, 0.5f);
    // Before Start the call still empties the accumulator, which is why the gradient is filled
    // again further down.
    search.ApplyUpdate(&synapse);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(*synapse.WeightAt(i), 0.5f);
        EXPECT_EQ(*dual.WeightAt(i), 0.0f);
    }
    search.Start();
    std::fill(dual.WeightAt(0), dual.WeightAt(0) + 4, 0.5f);
    search.ApplyUpdate(&synapse); // column 0: weights 0 and 2 grow by (1 - 0.5) x 0.1
    EXPECT_FLOAT_EQ(*synapse.WeightAt(0), 0.55f);
    EXPECT_EQ(*synapse.WeightAt(1), 0.5f);
    EXPECT_FLOAT_EQ(*synapse.WeightAt(2), 0.55f);
    // The second part is the change of weight 0, 0.05, times its modulation of 2, for a total of
    // 0.2.
    EXPECT_FLOAT_EQ(synapse.Terms()[0], 0.1f + 0.05f * 2.0f);
    // An applied update moves on to the next column, and the idle call before Start did not count.
    EXPECT_EQ(search.GetColumn(), 1);
}
