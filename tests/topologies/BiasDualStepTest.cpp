// On-line training where the bias axons' duals step their twins' biases as they sum the gradients:
// the very bits of the plain sum followed by the momentum update, for each kind of dual and step,
// and the general path wherever a probe watches the weights.

#include "EngineLibrary.h"

#include "network/components/NetContext.h"
#include "network/components/axons/BackBiasAxon.h"
#include "network/components/axons/BackLinearAxon.h"
#include "network/components/axons/BackTanhAxon.h"
#include "network/components/axons/BiasAxon.h"
#include "network/components/axons/TanhAxon.h"
#include "network/components/data/DataAccess.h"
#include "network/components/searches/Momentum.h"
#include "network/topologies/ExtendedLearningNetwork.h"

#include "StepSearchSetup.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using namespace enginetest;

namespace {

enum class Kind { Bias, Linear, Tanh };

// A twin, its dual and the dual's search; the dual's input frame is set by the caller.
struct Layer {
    network::NetContext context;
    std::unique_ptr<Axon> forward;
    std::unique_ptr<BackBiasAxon> dual;
    Momentum search{context};

    Layer(Kind kind, int n, bool individual, bool decay)
    {
        if (kind == Kind::Bias) {
            forward = std::make_unique<BiasAxon>(context);
            dual = std::make_unique<BackBiasAxon>(context);
        } else {
            forward = std::make_unique<TanhAxon>(context);
            if (kind == Kind::Tanh)
                dual = std::make_unique<BackTanhAxon>(context);
            else
                dual = std::make_unique<BackLinearAxon>(context);
        }
        forward->SetRows(n);
        dual->SetForwardTwin(forward.get());
        for (int k = 0; k < n; ++k) {
            *forward->WeightAt(k) = steptest::StartWeight(k);
            *forward->ActivityAt(k) = 0.9f - 0.23f * static_cast<float>(k % 5);
            *dual->WeightAt(k) = 0.0f;
        }
        steptest::SetUpSearch(search, dual.get(), individual, decay);
    }
};

using steptest::Bits;

} // namespace

TEST(BiasDualStep, SameBitsAsSumThenUpdate)
{
    struct Case {
        Kind kind;
        int n; // the step goes four weights at a time, then one at a time
        bool individual;
        bool decay;
    };
    const Case cases[] = {{Kind::Bias, 6, false, false},
                          {Kind::Tanh, 4, false, true},
                          {Kind::Linear, 3, true, false},
                          {Kind::Tanh, 9, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind) << " n " << c.n << " individual "
                                        << c.individual << " decay " << c.decay);
        Layer plain(c.kind, c.n, c.individual, c.decay);
        Layer stepped(c.kind, c.n, c.individual, c.decay);
        stepped.search.SetStepByDual(true);
        stepped.dual->SetStepSearch(&stepped.search);
        // Several exemplars, so that the previous updates carry momentum; the last sends one bias to
        // infinity, which the update clears and the short completion leaves to the general one.
        for (int round = 0; round < 4; ++round) {
            for (Layer* layer : {&plain, &stepped})
                for (int k = 0; k < c.n; ++k)
                    *layer->dual->ActivityAt(k) = round == 3 && k == 0 ? std::numeric_limits<float>::infinity()
                                                                       : 0.13f * static_cast<float>(k + round) - 0.4f;
            plain.dual->Activate();
            plain.search.ApplyUpdate(plain.forward.get());
            stepped.dual->Activate();
            EXPECT_EQ(stepped.search.CompleteDualStep(stepped.forward.get()), round != 3);
            if (round == 3)
                stepped.search.ApplyUpdate(stepped.forward.get());
            for (int k = 0; k < c.n; ++k) {
                EXPECT_EQ(Bits(*stepped.dual->ActivityAt(k)), Bits(*plain.dual->ActivityAt(k)))
                    << "round " << round << " error " << k;
                EXPECT_EQ(Bits(*stepped.forward->WeightAt(k)), Bits(*plain.forward->WeightAt(k)))
                    << "round " << round << " bias " << k;
                EXPECT_EQ(Bits(stepped.search.PreviousUpdates()[static_cast<std::size_t>(k)]),
                          Bits(plain.search.PreviousUpdates()[static_cast<std::size_t>(k)]))
                    << "round " << round << " previous update " << k;
                EXPECT_EQ(*stepped.dual->WeightAt(k), 0.0f);
            }
        }
        EXPECT_EQ(*stepped.forward->WeightAt(0), 0.0f); // the infinite bias was cleared
    }
}

TEST(BiasDualStep, DeclinesWhatItCannotStepWhole)
{
    Layer layer(Kind::Bias, 4, false, false);
    const std::vector<float> c(4, 0.5f);
    // Not switched on, then fewer gradients than the search's weights: nothing is touched.
    EXPECT_FALSE(layer.search.StepWithAddedGradients(layer.forward.get(), c.data(), 4));
    layer.search.SetStepByDual(true);
    EXPECT_FALSE(layer.search.StepWithAddedGradients(layer.forward.get(), c.data(), 3));
    EXPECT_EQ(layer.search.PreviousUpdates(), std::vector<float>(4, 0.0f));
    EXPECT_FALSE(layer.search.CompleteDualStep(layer.forward.get()));
    // Once stepped, a second pass before the update is left to the plain sum.
    EXPECT_TRUE(layer.search.StepWithAddedGradients(layer.forward.get(), c.data(), 4));
    EXPECT_FALSE(layer.search.StepWithAddedGradients(layer.forward.get(), c.data(), 4));
    // A probe on the previous updates waits for the update's delivery: the general update gives it.
    class CountingProbe : public DataAccess {
    public:
        void Transfer() override { ++m_deliveries; }
        int m_deliveries = 0;
    } probe;
    layer.search.SetPreviousUpdateProbe(&probe);
    EXPECT_FALSE(layer.search.CompleteDualStep(layer.forward.get()));
    layer.search.ApplyUpdate(layer.forward.get());
    EXPECT_EQ(probe.m_deliveries, 1);
    layer.search.SetPreviousUpdateProbe(nullptr);
}

namespace {

// A probe that watches without a word.
class SilentProbe : public DataAccess {
public:
    void Transfer() override {}
};

enum class Watch { Nothing, DualWeights, ForwardWeights };

struct Trained {
    std::vector<float> costs;
    std::string weights;
    std::vector<float> responses;
};

// Seeded on-line training; the probes send every search with a watched dual or twin down the
// general path.
Trained Train(std::uint16_t code, Watch watch, const std::string& path)
{
    const auto* topology = network::FindTopology(code);
    ExtendedLearningNetwork net(*topology);
    EXPECT_EQ(net.Init(), 0);
    net.SeedRandom(9);
    net.Reset();
    net.SetUpdateMethod(0);
    std::vector<NetComponent*> watched;
    for (const auto& component : topology->components) {
        if (!net.Gradient(component.name))
            continue;
        watched.push_back(watch == Watch::DualWeights ? net.Dual(component.name)
                                                      : net.ForwardComponent(component.name));
    }
    SilentProbe probe;
    if (watch != Watch::Nothing)
        for (NetComponent* component : watched)
            component->SetWeightProbe(&probe);
    const int epochs = 3;
    const int samples = 32;
    const SineData data = MakeSine(samples, net.InputCount(), net.OutputCount());
    EXPECT_EQ(net.Train(epochs, samples, data.inputs.data(), data.desired.data(), 0, nullptr, nullptr), 0);
    if (watch != Watch::Nothing)
        for (NetComponent* component : watched)
            component->SetWeightProbe(nullptr);
    Trained result;
    result.costs.resize(epochs);
    net.GetCostData(result.costs.data());
    result.responses.resize(static_cast<std::size_t>(8 * net.OutputCount()));
    EXPECT_EQ(net.GetResponse(8, data.inputs.data(), result.responses.data()), 0);
    EXPECT_EQ(net.SaveWeights(path.c_str()), 0);
    result.weights = ReadText(path);
    return result;
}

class BiasDualStepNetwork : public ::testing::TestWithParam<std::uint16_t> {};

} // namespace

TEST_P(BiasDualStepNetwork, WatchedWeightsTakeTheGeneralPathWithTheSameResults)
{
    TempDir dir;
    const Trained fused = Train(GetParam(), Watch::Nothing, dir.File("fused.pqw"));
    for (Watch watch : {Watch::DualWeights, Watch::ForwardWeights}) {
        SCOPED_TRACE(static_cast<int>(watch));
        const Trained general = Train(GetParam(), watch, dir.File("general.pqw"));
        EXPECT_TRUE(SameBits(fused.costs, general.costs));
        EXPECT_EQ(fused.weights, general.weights);
        EXPECT_TRUE(SameBits(fused.responses, general.responses));
    }
}

INSTANTIATE_TEST_SUITE_P(Families, BiasDualStepNetwork, ::testing::ValuesIn(kFamilyCodes),
                         [](const auto& info) { return CodeName(info.param); });
