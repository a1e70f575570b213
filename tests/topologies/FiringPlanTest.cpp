// Replaying a recorded firing order gives the very bits of walking the network, in every family,
// and the network walks again as soon as the replay would miss something (a probe, new wiring).

#include "EngineLibrary.h"

#include "network/components/NetComponent.h"
#include "network/components/data/DataAccess.h"
#include "network/topologies/ExtendedLearningNetwork.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace enginetest;

namespace {

// A probe that only counts its deliveries.
class CountingProbe : public DataAccess {
public:
    void Transfer() override { ++m_deliveries; }
    int m_deliveries = 0;
};

struct TrainedWithReplays {
    std::vector<float> costs;
    std::string weights;
    std::vector<float> responses;
    bool forwardReplayed = false;
    bool backwardReplayed = false;
};

// Seeded on-line training and responses; a probe on the hidden layer makes the network walk.
TrainedWithReplays Train(std::uint16_t code, bool probed, const std::string& path)
{
    const auto* topology = network::FindTopology(code);
    ExtendedLearningNetwork net(*topology);
    EXPECT_EQ(net.Init(), 0);
    net.SeedRandom(5);
    net.Reset();
    net.SetUpdateMethod(0);
    CountingProbe probe;
    NetComponent* hidden = net.ForwardComponent(topology->components[1].name);
    if (probed)
        hidden->SetActivityProbe(&probe);
    const int epochs = 3;
    const int samples = 32;
    const SineData data = MakeSine(samples, net.InputCount(), net.OutputCount());
    EXPECT_EQ(net.Train(epochs, samples, data.inputs.data(), data.desired.data(), 0, nullptr, nullptr), 0);
    TrainedWithReplays result;
    result.forwardReplayed = net.ReplaysForwardFiring();
    result.backwardReplayed = net.ReplaysBackwardFiring();
    result.costs.resize(epochs);
    net.GetCostData(result.costs.data());
    result.responses.resize(static_cast<std::size_t>(8 * net.OutputCount()));
    EXPECT_EQ(net.GetResponse(8, data.inputs.data(), result.responses.data()), 0);
    if (probed) {
        EXPECT_GT(probe.m_deliveries, 0); // the walk kept the probe informed
        hidden->SetActivityProbe(nullptr);
    }
    EXPECT_EQ(net.SaveWeights(path.c_str()), 0);
    result.weights = ReadText(path);
    return result;
}

class FiringPlan : public ::testing::TestWithParam<std::uint16_t> {};

} // namespace

TEST_P(FiringPlan, ReplayMatchesTheWalkBitForBit)
{
    TempDir dir;
    const TrainedWithReplays replayed = Train(GetParam(), false, dir.File("replayed.pqw"));
    const TrainedWithReplays walked = Train(GetParam(), true, dir.File("walked.pqw"));
    EXPECT_TRUE(replayed.forwardReplayed);
    EXPECT_TRUE(replayed.backwardReplayed);
    EXPECT_FALSE(walked.forwardReplayed);
    EXPECT_TRUE(SameBits(replayed.costs, walked.costs));
    EXPECT_EQ(replayed.weights, walked.weights);
    EXPECT_TRUE(SameBits(replayed.responses, walked.responses));
}

INSTANTIATE_TEST_SUITE_P(Families, FiringPlan, ::testing::ValuesIn(kFamilyCodes),
                         [](const auto& info) { return CodeName(info.param); });

TEST(FiringPlanWiring, NewWiringAndProbesAreFollowed)
{
    // A resize rewires the synapses and a probe needs the walk: the replay follows both.
    const auto* topology = network::FindTopology(0x0210);
    ExtendedLearningNetwork net(*topology);
    ASSERT_EQ(net.Init(), 0);
    net.SeedRandom(1);
    net.Reset();
    std::vector<float> in(static_cast<std::size_t>(net.InputCount()), 0.5f);
    std::vector<float> replayed(static_cast<std::size_t>(net.OutputCount()));
    std::vector<float> walked(replayed.size());
    ASSERT_EQ(net.GetResponse(1, in.data(), replayed.data()), 0);
    ASSERT_TRUE(net.ReplaysForwardFiring());
    ASSERT_EQ(net.SetNumberOfHiddenLayerPEs(1, 7), 0);
    ASSERT_EQ(net.GetResponse(1, in.data(), replayed.data()), 0);
    EXPECT_TRUE(net.ReplaysForwardFiring());

    NetComponent* hidden = net.ForwardComponent(topology->components[1].name);
    CountingProbe probe;
    hidden->SetActivityProbe(&probe);
    ASSERT_EQ(net.GetResponse(1, in.data(), walked.data()), 0);
    EXPECT_FALSE(net.ReplaysForwardFiring());
    EXPECT_EQ(probe.m_deliveries, 1);
    EXPECT_TRUE(SameBits(replayed, walked));
    hidden->SetActivityProbe(nullptr);
    ASSERT_EQ(net.GetResponse(1, in.data(), replayed.data()), 0);
    EXPECT_TRUE(net.ReplaysForwardFiring());
    EXPECT_TRUE(SameBits(replayed, walked));
}
