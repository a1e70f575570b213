// A full synapse's dual that steps the weights in its backward pass gives the very bits of the
// plain backward step followed by the momentum update, for each kind of step, and declines a
// matrix that is not all of the search's weights.

#include "network/components/synapses/BackFullSynapse.h"
#include "network/components/ElementLoops.h"
#include "network/components/synapses/FullSynapse.h"
#include "network/components/searches/Momentum.h"
#include "network/components/NetContext.h"

#include "StepSearchSetup.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

struct Pair {
    network::NetContext context;
    FullSynapse forward{context};
    BackFullSynapse dual{context};
    Momentum search{context};

    Pair(int rows, int columns, bool individual, bool decay)
    {
        const int n = rows * columns;
        forward.SetWeightCount(n, true);
        dual.SetWeightCount(n, true);
        for (int k = 0; k < n; ++k) {
            *forward.WeightAt(k) = steptest::StartWeight(k);
            *dual.WeightAt(k) = 0.0f;
        }
        steptest::SetUpSearch(search, &dual, individual, decay);
    }
};

using steptest::Bits;

} // namespace

TEST(DualStep, SameBitsAsBackwardThenUpdate)
{
    struct Case {
        int rows;
        int columns; // the backward sum goes four columns at a time, then one at a time
        bool individual;
        bool decay;
    };
    const Case cases[] = {{4, 8, false, false}, {6, 2, false, true}, {3, 5, true, false}, {5, 7, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << "x" << c.columns << " individual " << c.individual << " decay "
                                        << c.decay);
        Pair plain(c.rows, c.columns, c.individual, c.decay);
        Pair stepped(c.rows, c.columns, c.individual, c.decay);
        stepped.search.SetStepByDual(true);
        // The same steps checked once as a training pass starts.
        Pair prepared(c.rows, c.columns, c.individual, c.decay);
        prepared.search.SetStepByDual(true);
        ASSERT_TRUE(prepared.search.PrepareDualSteps(&prepared.forward, c.rows, c.columns));
        std::vector<float> x(static_cast<std::size_t>(c.rows));
        std::vector<float> y(static_cast<std::size_t>(c.columns));
        // Several exemplars, so that the previous updates carry momentum; the last sends one weight
        // to infinity, which the update clears.
        for (int round = 0; round < 4; ++round) {
            for (int j = 0; j < c.rows; ++j)
                x[static_cast<std::size_t>(j)] = 0.13f * static_cast<float>(j + round) - 0.4f;
            for (int i = 0; i < c.columns; ++i)
                y[static_cast<std::size_t>(i)] = 0.8f - 0.21f * static_cast<float>(i * (round + 1) % 5);
            if (round == 3)
                x[0] = std::numeric_limits<float>::infinity();
            std::vector<float> rPlain(static_cast<std::size_t>(c.columns), 0.25f);
            std::vector<float> rStepped = rPlain;
            std::vector<float> rPrepared = rPlain;
            network::AddBackwardProducts(rPlain.data(), plain.dual.WeightAt(0), plain.forward.WeightAt(0), x.data(),
                                         y.data(), c.rows, c.columns);
            plain.search.ApplyUpdate(&plain.forward);
            ASSERT_TRUE(stepped.search.StepWithBackward(&stepped.forward, rStepped.data(), x.data(), y.data(), c.rows,
                                                        c.columns));
            stepped.search.ApplyUpdate(&stepped.forward);
            ASSERT_TRUE(prepared.search.StepPrepared(rPrepared.data(), x.data(), y.data()));
            prepared.search.ApplyUpdate(&prepared.forward);
            EXPECT_EQ(rPrepared, rStepped);
            for (int k = 0; k < c.rows * c.columns; ++k)
                EXPECT_EQ(Bits(*prepared.forward.WeightAt(k)), Bits(*stepped.forward.WeightAt(k)));
            EXPECT_EQ(prepared.search.PreviousUpdates(), stepped.search.PreviousUpdates());
            for (int i = 0; i < c.columns; ++i)
                EXPECT_EQ(Bits(rStepped[static_cast<std::size_t>(i)]), Bits(rPlain[static_cast<std::size_t>(i)]))
                    << "round " << round << " error " << i;
            for (int k = 0; k < c.rows * c.columns; ++k) {
                EXPECT_EQ(Bits(*stepped.forward.WeightAt(k)), Bits(*plain.forward.WeightAt(k)))
                    << "round " << round << " weight " << k;
                EXPECT_EQ(Bits(stepped.search.PreviousUpdates()[static_cast<std::size_t>(k)]),
                          Bits(plain.search.PreviousUpdates()[static_cast<std::size_t>(k)]))
                    << "round " << round << " previous update " << k;
                EXPECT_EQ(*stepped.dual.WeightAt(k), 0.0f);
            }
        }
        EXPECT_EQ(*stepped.forward.WeightAt(0), 0.0f); // the infinite weight was cleared
    }
}

TEST(DualStep, DeclinesWhatItCannotStepWhole)
{
    Pair pair(3, 4, false, false);
    std::vector<float> r(4, 0.0f);
    const std::vector<float> x(3, 0.5f);
    const std::vector<float> y(4, 0.5f);
    // Not switched on, then a matrix smaller than the search's weights: nothing is touched.
    EXPECT_FALSE(pair.search.StepWithBackward(&pair.forward, r.data(), x.data(), y.data(), 3, 4));
    pair.search.SetStepByDual(true);
    EXPECT_FALSE(pair.search.StepWithBackward(&pair.forward, r.data(), x.data(), y.data(), 2, 4));
    EXPECT_EQ(r, std::vector<float>(4, 0.0f));
    EXPECT_EQ(pair.search.PreviousUpdates(), std::vector<float>(12, 0.0f));
    // Once stepped, a second backward pass before the update is left to the plain step.
    EXPECT_TRUE(pair.search.StepWithBackward(&pair.forward, r.data(), x.data(), y.data(), 3, 4));
    EXPECT_FALSE(pair.search.StepWithBackward(&pair.forward, r.data(), x.data(), y.data(), 3, 4));
}

TEST(DualStep, PreparedStepsHoldForOnePassOnly)
{
    Pair pair(3, 4, false, false);
    std::vector<float> r(4, 0.0f);
    const std::vector<float> x(3, 0.5f);
    const std::vector<float> y(4, 0.5f);
    // Nothing is prepared before stepping is switched on, nor for a shape that is not every weight.
    EXPECT_FALSE(pair.search.PrepareDualSteps(&pair.forward, 3, 4));
    EXPECT_FALSE(pair.search.StepPrepared(r.data(), x.data(), y.data()));
    pair.search.SetStepByDual(true);
    EXPECT_FALSE(pair.search.PrepareDualSteps(&pair.forward, 2, 4));
    EXPECT_FALSE(pair.search.StepPrepared(r.data(), x.data(), y.data()));
    // A backward step prepared is not an added-gradients step, and steps once per update.
    ASSERT_TRUE(pair.search.PrepareDualSteps(&pair.forward, 3, 4));
    EXPECT_FALSE(pair.search.StepPreparedAdded(x.data()));
    EXPECT_TRUE(pair.search.StepPrepared(r.data(), x.data(), y.data()));
    EXPECT_FALSE(pair.search.StepPrepared(r.data(), x.data(), y.data()));
    pair.search.ApplyUpdate(&pair.forward);
    EXPECT_TRUE(pair.search.StepPrepared(r.data(), x.data(), y.data()));
    pair.search.ApplyUpdate(&pair.forward);
    // Switching stepping off or on again ends the pass's preparation: nothing more is added.
    const std::vector<float> afterTwoSteps = r;
    pair.search.SetStepByDual(true);
    EXPECT_FALSE(pair.search.StepPrepared(r.data(), x.data(), y.data()));
    EXPECT_EQ(r, afterTwoSteps);
}

TEST(DualStep, PreparedStepsReadSumsLeftByASecondFiring)
{
    // A second backward firing before the update is left to the plain products, whose sums wait
    // for the next step: the prepared steps, which skip sums known to be zero, must read them then.
    Pair prepared(3, 4, false, false);
    Pair plain(3, 4, false, false);
    prepared.search.SetStepByDual(true);
    plain.search.SetStepByDual(true);
    ASSERT_TRUE(prepared.search.PrepareDualSteps(&prepared.forward, 3, 4));
    const std::vector<float> x{0.5f, -0.25f, 0.75f};
    const std::vector<float> y{0.3f, -0.6f, 0.9f, 0.1f};
    std::vector<float> r(4, 0.0f);
    for (Pair* pair : {&prepared, &plain}) {
        const bool isPrepared = pair == &prepared;
        auto step = [&] {
            return isPrepared ? pair->search.StepPrepared(r.data(), x.data(), y.data())
                              : pair->search.StepWithBackward(&pair->forward, r.data(), x.data(), y.data(), 3, 4);
        };
        ASSERT_TRUE(step());
        ASSERT_FALSE(step());
        network::AddBackwardProducts(r.data(), pair->dual.WeightAt(0), pair->forward.WeightAt(0), x.data(), y.data(), 3,
                                     4);
        pair->search.ApplyUpdate(&pair->forward);
        ASSERT_TRUE(step());
        pair->search.ApplyUpdate(&pair->forward);
    }
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(Bits(*prepared.forward.WeightAt(k)), Bits(*plain.forward.WeightAt(k))) << k;
        EXPECT_EQ(*prepared.dual.WeightAt(k), 0.0f) << k;
    }
}
