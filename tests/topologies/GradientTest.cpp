// The backpropagation plane of every family computes the gradient of the cost: the gradient sums
// that one exemplar leaves in the duals match central differences of the cost.

#include "EngineLibrary.h"

#include "network/components/NetComponent.h"
#include "network/topologies/LearningNetwork.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace enginetest;

namespace {

// The exemplar is checked from a cleared network, the state in which back-propagation through the
// samples of an exemplar is exact (later exemplars start from memories whose own dependence on the
// weights the plane truncates, by design). A weight file restores that state for every evaluation.
constexpr int kWarmExemplars = 0;

class Gradients : public ::testing::TestWithParam<std::uint16_t> {
protected:
    // Cost of the checked exemplar from the saved state, as the criterion sums it: 0.5 (d - y)^2.
    double ExemplarCost(LearningNetwork& net, NetComponent* perturbed, int weight, float value)
    {
        EXPECT_EQ(net.LoadWeights(m_state.c_str()), 0);
        if (perturbed)
            *perturbed->WeightAt(weight) = value;
        const int outputs = net.OutputCount();
        std::vector<float> response(static_cast<std::size_t>(m_samples * outputs));
        net.GetResponse(m_samples, m_data.inputs.data() + static_cast<std::ptrdiff_t>(m_first) * net.InputCount(),
                        response.data());
        double cost = 0.0;
        for (std::size_t i = 0; i < response.size(); ++i) {
            const double e =
                static_cast<double>(m_data.desired[static_cast<std::size_t>(m_first * outputs) + i]) - response[i];
            cost += 0.5 * e * e;
        }
        return cost;
    }

    TempDir m_dir;
    std::string m_state;
    SineData m_data;
    int m_samples = 1;
    int m_first = 0;
};

} // namespace

TEST_P(Gradients, MatchCentralDifferencesOfTheCost)
{
    const auto* topology = network::FindTopology(GetParam());
    ASSERT_NE(topology, nullptr);
    LearningNetwork net(*topology);
    ASSERT_EQ(net.Init(), 0);
    net.SeedRandom(3);
    net.Reset();
    // Raw data in and out: no normalization enters the comparison.
    net.RemoveInputNormalization();
    net.RemoveOutputNormalization();
    m_samples = topology->dynamic ? 4 : 1;
    m_first = kWarmExemplars * m_samples;
    m_data = MakeSine(m_first + m_samples, net.InputCount(), net.OutputCount());
    for (const auto& component : topology->components)
        net.ForwardComponent(component.name)->ClearActivity();
    m_state = m_dir.File("state.pqw");
    ASSERT_EQ(net.SaveWeights(m_state.c_str()), 0);

    ASSERT_EQ(net.LoadWeights(m_state.c_str()), 0);
    net.AccumulateExemplarGradient(kWarmExemplars, m_data.inputs.data(), m_data.desired.data());
    std::vector<std::vector<float>> analytic;
    for (const auto& entry : topology->stepSizes) {
        NetComponent* dual = net.Dual(topology->components[static_cast<std::size_t>(entry.component)].name);
        analytic.emplace_back(dual->WeightAt(0), dual->WeightAt(0) + dual->GetWeightTotal());
    }

    int checked = 0;
    int nonzero = 0;
    for (std::size_t k = 0; k < topology->stepSizes.size(); ++k) {
        const std::string& name = topology->components[static_cast<std::size_t>(topology->stepSizes[k].component)].name;
        NetComponent* forward = net.ForwardComponent(name);
        const int count = std::min(forward->GetWeightTotal(), static_cast<int>(analytic[k].size()));
        ASSERT_GT(count, 0) << name;
        for (int j : {0, count / 2, count - 1}) {
            const float original = *forward->WeightAt(j);
            const float h = 1e-2f;
            const double plus = ExemplarCost(net, forward, j, original + h);
            const double minus = ExemplarCost(net, forward, j, original - h);
            *forward->WeightAt(j) = original;
            // The sums hold the descent direction, minus the cost's derivative.
            const double numeric = -(plus - minus) / (2.0 * static_cast<double>(h));
            const double value = analytic[k][static_cast<std::size_t>(j)];
            EXPECT_NEAR(value, numeric, 2e-3 + 3e-2 * std::fabs(numeric))
                << std::hex << GetParam() << std::dec << " " << name << " weight " << j;
            ++checked;
            nonzero += std::fabs(numeric) > 1e-3;
        }
    }
    EXPECT_EQ(checked, 3 * static_cast<int>(topology->stepSizes.size()));
    EXPECT_GT(nonzero, checked / 2);
}

INSTANTIATE_TEST_SUITE_P(Families, Gradients, ::testing::ValuesIn(kFamilyCodes),
                         [](const auto& info) { return CodeName(info.param); });
