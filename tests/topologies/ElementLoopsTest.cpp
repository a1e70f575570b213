// The vectorised weight loops against the plain loops they stand for, bit for bit, for every
// small shape: the row and column counts that leave one, two or three rows or columns over after
// the groups of four, a weight stride wider than the row, and negative zeros, whose sign a careless
// broadcast loses.

#include "network/components/ElementLoops.h"
#include "StepSearchSetup.h"
#include "network/components/NetContext.h"
#include "network/components/searches/Momentum.h"
#include "network/components/synapses/BackFullSynapse.h"
#include "network/components/synapses/FullSynapse.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace {

using steptest::Bits;

// Values of mixed signs and magnitudes, so that the order of additions shows in the rounding.
float Value(int k, int salt)
{
    // For the non-negative k and salt used here m runs from 0 to 12; an odd m gives a negative
    // value. With k 0 and salt 1, m is 3 and the value is -(0.37 * 3) / 1 = -1.11.
    const int m = (k * 7 + salt * 3) % 13;
    // Dividing by 1, 2 or 3 leaves fractions that a float cannot hold exactly, so sums taken in
    // another order tend to differ in their last bits.
    return (m % 2 ? -1.0f : 1.0f) * (0.37f * static_cast<float>(m) + 0.013f * static_cast<float>(k % 5)) /
           static_cast<float>(1 + m % 3);
}

// The salt has no effect when negativeZeros is set: the whole vector is then -0.
std::vector<float> Values(int n, int salt, bool negativeZeros)
{
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        v[static_cast<std::size_t>(k)] = negativeZeros ? -0.0f : Value(k, salt);
    return v;
}

// Compares bit patterns because == takes -0 and +0 for equal. The size check guards the indexing
// below; when it fails it leaves only this helper, and the calling test goes on.
void ExpectSameBits(const std::vector<float>& got, const std::vector<float>& want, const char* what)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k)
        EXPECT_EQ(Bits(got[k]), Bits(want[k])) << what << " " << k;
}

struct Shape {
    int rows;
    int columns;
    // -0 plus a positive weight times -0 stays -0, but a single +0 among the terms turns the sum
    // into +0.
    bool negativeZeros; // inputs and sums all -0 with positive weights: every sum must stay -0
};

// Sides of 1 to 9 cover zero, one and two groups of four with each possible remainder: 9 is two
// groups and one over, 3 is no group and three over.
std::vector<Shape> Shapes()
{
    std::vector<Shape> shapes;
    for (int rows = 1; rows <= 9; ++rows)
        for (int columns = 1; columns <= 9; ++columns)
            shapes.push_back({rows, columns, false});
    shapes.push_back({6, 2, true});
    shapes.push_back({2, 8, true});
    shapes.push_back({7, 6, true});
    return shapes;
}

// n may exceed rows times columns, since a padded matrix also needs weights for its gaps.
std::vector<float> Weights(const Shape& s, int n)
{
    std::vector<float> w = Values(n, 1, false);
    // Makes the weights strictly positive: -1.11 becomes 1.11, and a value of exactly 0, as at k
    // 20, becomes 0.5. A negative weight times -0 would give +0 and spoil the expected sign.
    if (s.negativeZeros)
        for (float& v : w)
            v = v < 0.0f ? -v : v + 0.5f;
    return w;
}

} // namespace

TEST(ElementLoops, MatrixProductAsPlainLoop)
{
    for (const Shape& s : Shapes()) {
        for (const int padding : {0, 3}) {
            SCOPED_TRACE(testing::Message()
                         << s.rows << "x" << s.columns << " padding " << padding << " zeros " << s.negativeZeros);
            // With 3 columns and padding 3 the second row starts at index 6. The gaps hold
            // ordinary values, so stepping by the column count instead would pick up wrong
            // weights.
            const int stride = s.columns + padding;
            const std::vector<float> w = Weights(s, s.rows * stride);
            const std::vector<float> x = Values(s.columns, 2, s.negativeZeros);
            std::vector<float> want = Values(s.rows, 3, s.negativeZeros);
            // Copied before the plain loop runs, so that both start from the same sums; these are
            // not zero, which shows that the product is added and not assigned.
            std::vector<float> got = want;
            for (int j = 0; j < s.rows; ++j)
                for (int i = 0; i < s.columns; ++i)
                    want[static_cast<std::size_t>(j)] +=
                        w[static_cast<std::size_t>(j * stride + i)] * x[static_cast<std::size_t>(i)];
            network::AddMatrixProduct(got.data(), w.data(), x.data(), s.rows, s.columns, stride);
            ExpectSameBits(got, want, "sum");
        }
    }
}

TEST(ElementLoops, BackwardProductsAsPlainLoop)
{
    for (const Shape& s : Shapes()) {
        SCOPED_TRACE(testing::Message() << s.rows << "x" << s.columns << " zeros " << s.negativeZeros);
        const int n = s.rows * s.columns;
        const std::vector<float> w = Weights(s, n);
        const std::vector<float> x = Values(s.rows, 2, s.negativeZeros);
        const std::vector<float> y = Values(s.columns, 4, false);
        std::vector<float> wantR = Values(s.columns, 3, s.negativeZeros);
        std::vector<float> wantG = Values(n, 5, false);
        std::vector<float> gotR = wantR;
        std::vector<float> gotG = wantG;
        for (int i = 0; i < s.columns; ++i)
            for (int j = 0; j < s.rows; ++j) {
                // Weights and gradients lie row by row without padding. The sum of a column takes
                // its rows from 0 upwards, and that order decides its rounding.
                const std::size_t at = static_cast<std::size_t>(j * s.columns + i);
                wantR[static_cast<std::size_t>(i)] += w[at] * x[static_cast<std::size_t>(j)];
                wantG[at] += x[static_cast<std::size_t>(j)] * y[static_cast<std::size_t>(i)];
            }
        network::AddBackwardProducts(gotR.data(), gotG.data(), w.data(), x.data(), y.data(), s.rows, s.columns);
        ExpectSameBits(gotR, wantR, "backward sum");
        ExpectSameBits(gotG, wantG, "gradient");
    }
}

// A momentum step taken in the backward pass against the plain backward sum followed by the plain
// momentum step of each weight, over a few exemplars so that the previous updates count.
TEST(ElementLoops, StepWithBackwardAsPlainLoops)
{
    constexpr float kStep = 0.03f;
    constexpr float kMomentum = 0.7f;
    constexpr float kDecay = 0.01f;
    for (const Shape& s : Shapes()) {
        for (const bool individual : {false, true}) {
            for (const bool decay : {false, true}) {
                SCOPED_TRACE(testing::Message() << s.rows << "x" << s.columns << " zeros " << s.negativeZeros
                                                << " individual " << individual << " decay " << decay);
                const int n = s.rows * s.columns;
                // Built anew for each combination, so that the search's previous updates start at
                // zero as the expected ones do.
                network::NetContext context;
                FullSynapse forward(context);
                BackFullSynapse dual(context);
                Momentum search(context);
                forward.SetWeightCount(n, true);
                dual.SetWeightCount(n, true);
                search.SetComponent(&dual);
                // The expected values ignore this setting: with one step size given for the whole
                // matrix, both kinds must yield the same bits.
                search.SetIndividualStepSizes(individual);
                search.SetStepSize(kStep);
                search.SetMomentum(kMomentum);
                search.SetWeightDecay(decay);
                search.SetDecayRate(kDecay);
                // StepWithBackward declines until this is switched on.
                search.SetStepByDual(true);
                // Holds the starting weights first, then the expected weights as the rounds go on.
                std::vector<float> w = Weights(s, n);
                std::vector<float> previous(static_cast<std::size_t>(n), 0.0f);
                for (int k = 0; k < n; ++k)
                    *forward.WeightAt(k) = w[static_cast<std::size_t>(k)];
                for (int round = 0; round < 3; ++round) {
                    const std::vector<float> x = Values(s.rows, 2 + round, s.negativeZeros);
                    const std::vector<float> y = Values(s.columns, 4 + round, false);
                    // Gradients already waiting in the dual, which the step must add to its own
                    // products; they are loaded again each round because the update leaves them at
                    // zero.
                    std::vector<float> g = Values(n, 5 + round, false);
                    for (int k = 0; k < n; ++k)
                        *dual.WeightAt(k) = g[static_cast<std::size_t>(k)];
                    std::vector<float> wantR = Values(s.columns, 3, s.negativeZeros);
                    std::vector<float> gotR = wantR;
                    for (int i = 0; i < s.columns; ++i)
                        for (int j = 0; j < s.rows; ++j) {
                            const std::size_t at = static_cast<std::size_t>(j * s.columns + i);
                            const float xj = x[static_cast<std::size_t>(j)];
                            // The backward sum and the decay both use the weight from before the
                            // step.
                            const float old = w[at];
                            wantR[static_cast<std::size_t>(i)] += old * xj;
                            const float gradient = g[at] + xj * y[static_cast<std::size_t>(i)];
                            // With no previous update and a gradient of 2 the change is 0.03 * 2 =
                            // 0.06; the same gradient a round later gives 0.7 * 0.06 + 0.06 =
                            // 0.102.
                            const float change = kMomentum * previous[at] + kStep * gradient;
                            // Kept without the decay, which therefore never enters the momentum.
                            previous[at] = change;
                            // A weight of 1 with a change of 0.06 becomes 1.06, or 1.05 with
                            // decay. Grouping the terms differently could alter the last bit.
                            w[at] = decay ? old + change - kDecay * old : old + change;
                        }
                    ASSERT_TRUE(search.StepWithBackward(&forward, gotR.data(), x.data(), y.data(), s.rows, s.columns));
                    // Completes the step; without it the next round's StepWithBackward would
                    // decline.
                    search.ApplyUpdate(&forward);
                    ExpectSameBits(gotR, wantR, "backward sum");
                    std::vector<float> gotW(static_cast<std::size_t>(n));
                    for (int k = 0; k < n; ++k) {
                        gotW[static_cast<std::size_t>(k)] = *forward.WeightAt(k);
                        EXPECT_EQ(*dual.WeightAt(k), 0.0f) << "gradient " << k;
                    }
                    ExpectSameBits(gotW, w, "weight");
                    ExpectSameBits(search.PreviousUpdates(), previous, "previous update");
                }
            }
        }
    }
}
