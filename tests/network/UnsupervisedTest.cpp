// Unsupervised synapses: prototypes, Hebbian and competitive learning, the conscience, and a
// self-organising map that orders itself.

#include "NetTestSupport.h"

#include "network/components/data/BufferedDataAccess.h"
#include "network/components/synapses/ConscienceCompetitive.h"
#include "network/components/control/ExponentialScheduler.h"
#include "network/components/synapses/HebbianUnsupervised.h"
#include "network/components/control/LinearScheduler.h"
#include "network/components/synapses/PrototypeUnsupervised.h"
#include "network/components/synapses/SquareKohonen.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace nettest;

namespace {

// sender(D) -> synapse -> receiver(R x C).
template <class T> struct Rig {
    Rig(int inputs, int rows, int columns = 1)
    {
        sender.SetRows(inputs);
        receiver.SetRows(rows);
        receiver.SetColumns(columns);
        Connect(&sender, &synapse);
        Connect(&synapse, &receiver);
    }
    // Fires one exemplar; answers the receiver's frame.
    std::vector<float> Exemplar(std::vector<float> x)
    {
        std::copy(x.begin(), x.end(), sender.ActivityAt(0));
        sender.Fire();
        receiver.StepFrameBack();
        std::vector<float> y(receiver.ActivityAt(0), receiver.ActivityAt(0) + receiver.GetOutputCount());
        receiver.StepFrameForward();
        return y;
    }
    void SetRow(int i, std::vector<float> w) { std::copy(w.begin(), w.end(), synapse.WeightAt(i * sender.GetRows())); }
    std::vector<float> RowOf(int i)
    {
        const int d = sender.GetRows();
        return std::vector<float>(synapse.WeightAt(i * d), synapse.WeightAt(i * d) + d);
    }

    network::NetContext context;
    Axon sender{context};
    T synapse{context};
    Axon receiver{context};
};

} // namespace

TEST(Unsupervised, PrototypesAreTheFirstExemplarsOfAnEpoch)
{
    Rig<PrototypeUnsupervised> rig(2, 3);
    rig.synapse.ClearActivity();
    const std::vector<std::vector<float>> xs = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}};
    for (const auto& x : xs)
        rig.Exemplar(x);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rig.RowOf(i), xs[static_cast<std::size_t>(i)]);
    // Distances to the prototypes.
    const auto y = rig.Exemplar({1, 2});
    EXPECT_FLOAT_EQ(y[0], 0.0f);
    EXPECT_FLOAT_EQ(y[1], static_cast<float>(std::sqrt(8.0)));
    rig.synapse.EndEpoch();
    rig.Exemplar({0, 0});
    EXPECT_EQ(rig.RowOf(0), xs[0]); // nothing more is recorded until the next clear
    rig.synapse.ClearActivity();
    rig.Exemplar({0, 0});
    EXPECT_EQ(rig.RowOf(0), (std::vector<float>{0, 0}));
}

TEST(Unsupervised, HebbianFollowsTheReceiverOutput)
{
    Rig<HebbianUnsupervised> rig(2, 1);
    rig.SetRow(0, {0.5f, 0.25f});
    rig.synapse.SetLearningRate(0.1f);
    const auto y = rig.Exemplar({2, 4}); // y = 2
    EXPECT_FLOAT_EQ(y[0], 2.0f);
    EXPECT_FLOAT_EQ(*rig.synapse.WeightAt(0), 0.5f + 0.1f * 2 * 2);
    EXPECT_FLOAT_EQ(*rig.synapse.WeightAt(1), 0.25f + 0.1f * 2 * 4);
}

TEST(Competitive, WinnerSearchAndMoves)
{
    // Equal distances: the lower index wins; the standard rule moves it towards the input.
    Rig<StandardCompetitive> rig(2, 2);
    rig.SetRow(0, {0, 1});
    rig.SetRow(1, {1, 0});
    rig.synapse.SetLearningRate(0.5f);
    const auto y = rig.Exemplar({0, 0});
    EXPECT_FLOAT_EQ(y[0], 1.0f);
    EXPECT_EQ(rig.synapse.GetWinner(), 0);
    EXPECT_EQ(rig.RowOf(0), (std::vector<float>{0, 0.5f}));
    EXPECT_EQ(rig.RowOf(1), (std::vector<float>{1, 0}));

    // With an own target of 0.4 at the winner it is pushed away instead.
    BufferedDataAccess target;
    rig.synapse.SetTargetAccess(&target);
    rig.synapse.SetUseTarget(true);
    struct Fixed : DataAccess {
        void Transfer() override { m_data[0] = 0.4f; }
    } fill;
    target.SetNext(&fill);
    rig.synapse.SetTargetAccess(&target);
    rig.Exemplar({0, 0});
    EXPECT_EQ(rig.RowOf(0), (std::vector<float>{0, 0.75f}));
}

TEST(Competitive, MeanDistanceAndNeighbourMap)
{
    Rig<Competitive> rig(1, 2, 2);
    CountingProbe mean;
    CountingProbe map;
    rig.synapse.SetMeanDistanceProbe(&mean);
    rig.synapse.SetNeighbourMapProbe(&map);
    ASSERT_EQ(map.GetRows(), 3);
    ASSERT_EQ(map.GetColumns(), 3);
    rig.synapse.EndEpoch();
    EXPECT_EQ(mean.m_seen, std::vector<float>{0}); // an epoch without exemplars
    // Units (0,0)=0, (0,1)=1, (1,0)=3, (1,1)=7 on a one-dimensional input.
    rig.SetRow(0, {0});
    rig.SetRow(1, {1});
    rig.SetRow(2, {3});
    rig.SetRow(3, {7});
    rig.Exemplar({2});
    rig.Exemplar({6});
    rig.synapse.EndEpoch();
    EXPECT_EQ(mean.m_seen, std::vector<float>{1});
    const float diagonal = (7 + 2) / 2.828f;
    const std::vector<float> expected = {(1 + 3) / 2.0f, 1, (1 + 6) / 2.0f, 3, diagonal, 6,
                                         (3 + 4) / 2.0f, 4, (6 + 4) / 2.0f};
    ASSERT_EQ(map.m_seen.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(map.m_seen[i], expected[i]) << i;

    Rig<Competitive> single(1, 1);
    CountingProbe tiny;
    single.synapse.SetNeighbourMapProbe(&tiny);
    EXPECT_EQ(tiny.GetCount(), 1);
}

TEST(Competitive, ConscienceStartsFairAndRemembersWins)
{
    Rig<ConscienceCompetitive> rig(1, 3);
    rig.synapse.ClearActivity();
    rig.SetRow(0, {0});
    rig.SetRow(1, {5});
    rig.SetRow(2, {9});
    rig.synapse.SetLearningRate(0.0f);
    const auto y = rig.Exemplar({4.5f});
    EXPECT_EQ(y, (std::vector<float>{4.5f, 0.5f, 4.5f})); // biases 0 on the first exemplar
    EXPECT_EQ(rig.synapse.GetWinner(), 1);
    const float third = 1.0f / 3.0f;
    const float decayed = third - 0.01f * third;
    EXPECT_FLOAT_EQ(*rig.synapse.Frequencies()->ElementAt(0), decayed);
    EXPECT_FLOAT_EQ(*rig.synapse.Frequencies()->ElementAt(1), decayed + 0.01f);
    // The winner's bias now handicaps it by gamma (M f - 1).
    EXPECT_EQ(*rig.synapse.Biases()->ElementAt(1), 0.0f);
    rig.Exemplar({4.5f});
    EXPECT_GT(*rig.synapse.Biases()->ElementAt(1), 0.0f);
    EXPECT_LT(*rig.synapse.Biases()->ElementAt(0), 0.0f);
}

TEST(Kohonen, MapOrdersItselfOnASmallGrid)
{
    // A 4 x 4 map of a uniform square, its radius shrinking from 3 to 0 and its rate annealed.
    Rig<network::SquareKohonen> rig(2, 4, 4);
    rig.context.random.Seed(2024);
    rig.synapse.SetRandomOffset(0.5f);
    rig.synapse.SetRandomRange(0.05f); // a tangle of units near the centre
    rig.synapse.SetRadius(3);
    rig.synapse.SetLearningRate(0.5f);
    LinearScheduler radius;
    radius.SetFactor(-0.05f);
    radius.SetMaximum(3.0f);
    rig.synapse.SetRadiusProbe(&radius);
    ExponentialScheduler rate;
    rate.SetFactor(0.93f);
    rig.synapse.SetLearningRateProbe(&rate);
    network::Random samples(7);
    for (int epoch = 0; epoch < 60; ++epoch) {
        for (int k = 0; k < 60; ++k)
            rig.Exemplar({samples.Next() / 32767.0f, samples.Next() / 32767.0f});
        rig.synapse.EndEpoch();
        radius.OnEpoch(epoch);
        rate.OnEpoch(epoch);
    }
    EXPECT_LT(rig.synapse.GetRadius(), 1.0f); // a neighbourhood of the winner alone at the end

    // Ordered: one input component grows strictly along the rows of the grid and the other along
    // its columns (in either direction and either assignment).
    auto weight = [&](int r, int c, int k) { return rig.RowOf(r * 4 + c)[static_cast<std::size_t>(k)]; };
    auto monotone = [&](int k, bool alongColumns) {
        int sign = 0;
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b + 1 < 4; ++b) {
                const float d =
                    alongColumns ? weight(a, b + 1, k) - weight(a, b, k) : weight(b + 1, a, k) - weight(b, a, k);
                const int s = d > 0 ? 1 : (d < 0 ? -1 : 0);
                if (s == 0 || (sign && s != sign))
                    return false;
                sign = s;
            }
        return true;
    };
    EXPECT_TRUE((monotone(0, true) && monotone(1, false)) || (monotone(0, false) && monotone(1, true)));
    // And it spans the square.
    float low = 1;
    float high = 0;
    for (int u = 0; u < 16; ++u) {
        low = std::min(low, rig.RowOf(u)[0]);
        high = std::max(high, rig.RowOf(u)[0]);
    }
    EXPECT_LT(low, 0.25f);
    EXPECT_GT(high, 0.75f);
}

TEST(Kohonen, NeighbourhoodAndPlane)
{
    Rig<Kohonen> rig(2, 3, 4);
    rig.synapse.SetRadius(1);
    for (int u = 0; u < 12; ++u)
        rig.SetRow(u, {static_cast<float>(u), -static_cast<float>(u)});
    rig.synapse.SetLearningRate(0.0f);
    rig.Exemplar({11, -11});
    EXPECT_EQ(rig.synapse.GetWinner(), 11);
    EXPECT_EQ(rig.synapse.GetWinnerRow(), 2);
    EXPECT_EQ(rig.synapse.GetWinnerColumn(), 3);
    CountingProbe plane;
    rig.synapse.SetPlaneProbe(&plane);
    rig.synapse.SetPlaneIndex(1);
    ASSERT_EQ(plane.m_seen.size(), 12u);
    EXPECT_EQ(plane.m_seen[5], -5.0f);
    rig.synapse.SetRadius(-3);
    EXPECT_LT(rig.synapse.GetRadius(), 1.0f); // a neighbourhood of the winner alone at the end
}
