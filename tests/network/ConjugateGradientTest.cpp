// The scaled conjugate-gradient search on a linear network, whose cost is a quadratic in the
// weights, and the trust-parameter rules of one iteration.

#include "NetTestSupport.h"

#include "network/components/searches/ConjugateGradientSearch.h"
#include "network/components/data/ExemplarDataAccess.h"
#include "network/components/criteria/L2Criterion.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace nettest;

namespace {

// in(3) -> W -> out(1, bias) -> criterion, with its plane and one conjugate-gradient search per
// weighted component; the first search coordinates.
class Regression {
public:
    static constexpr int kInputs = 3;
    static constexpr int kExemplars = 12;

    Regression()
    {
        m_in.SetRows(kInputs);
        m_out.SetRows(1);
        m_criterion.SetRows(1);
        Connect(&m_in, &m_synapse);
        Connect(&m_synapse, &m_out);
        Connect(&m_out, &m_criterion);
        m_criterion.SetBestCostCheckEnabled(true);
        m_criterion.SetDesiredAccess(&m_desiredAccess);
        m_desiredAccess.SetCallback(
            [](float* data, int, int, void* user) { data[0] = *static_cast<const float*>(user); }, &m_desired);
        m_backOut.SetForwardTwin(&m_out);
        m_backCriterion.SetForwardTwin(&m_criterion);
        m_backSynapse.SetForwardTwin(&m_synapse);
        m_backIn.SetForwardTwin(&m_in);
        Connect(&m_backCriterion, &m_backOut);
        Connect(&m_backOut, &m_backSynapse);
        Connect(&m_backSynapse, &m_backIn);
        m_weights.SetComponent(&m_backSynapse);
        m_bias.SetComponent(&m_backOut);
        for (ConjugateGradientSearch* search : {&m_weights, &m_bias})
            search->SetEnabled(true);
        m_weights.SetMemberCount(2);
        m_weights.SetMember(0, &m_weights);
        m_weights.SetMember(1, &m_bias);
        m_weights.SetCriterion(&m_criterion);
        m_weights.SetCostMultiplier(kExemplars); // exemplars x one output channel
        m_weights.Reset();

        const float truth[] = {0.7f, -1.2f, 0.4f};
        for (int x = 0; x < kExemplars; ++x) {
            float target = 0.3f;
            for (int i = 0; i < kInputs; ++i) {
                const float v = std::sin(1.1f * x * (i + 1) + 0.3f * i);
                m_inputs.push_back(v);
                target += truth[i] * v;
            }
            m_targets.push_back(target);
        }
    }

    // One pass: forward and backward over every exemplar, then the epoch cost and the updates.
    float Pass()
    {
        for (int x = 0; x < kExemplars; ++x) {
            for (int i = 0; i < kInputs; ++i)
                *m_in.ActivityAt(i) = m_inputs[static_cast<std::size_t>(x * kInputs + i)];
            m_desired = m_targets[static_cast<std::size_t>(x)];
            m_in.Fire();
            for (BackAxon* dual : std::initializer_list<BackAxon*>{&m_backCriterion, &m_backOut, &m_backIn})
                dual->BeginBackward();
            m_backSynapse.BeginBackward();
            m_backCriterion.Fire();
            for (BackAxon* dual : std::initializer_list<BackAxon*>{&m_backCriterion, &m_backOut, &m_backIn})
                dual->EndBackward();
            m_backSynapse.EndBackward();
        }
        const float cost = m_criterion.ComputeEpochCost(true, true);
        m_weights.ApplyUpdate(&m_synapse);
        m_bias.ApplyUpdate(&m_out);
        return cost;
    }

    network::NetContext m_context;
    Axon m_in{m_context};
    FullSynapse m_synapse{m_context};
    BiasAxon m_out{m_context};
    L2Criterion m_criterion{m_context};
    BackAxon m_backIn{m_context};
    BackFullSynapse m_backSynapse{m_context};
    BackBiasAxon m_backOut{m_context};
    BackCriterion m_backCriterion{m_context};
    ConjugateGradientSearch m_weights{m_context};
    ConjugateGradientSearch m_bias{m_context};
    ExemplarDataAccess m_desiredAccess;
    float m_desired = 0;
    std::vector<float> m_inputs;
    std::vector<float> m_targets;
};

} // namespace

TEST(ConjugateGradientSearch, MinimisesAQuadratic)
{
    Regression net;
    const float start = net.Pass();
    float cost = start;
    // Four weights: conjugate directions reach the minimum in a handful of iterations (a direction
    // built on the stale gradient would stall every other one).
    for (int epoch = 1; epoch <= 8; ++epoch) {
        net.m_weights.BeginIteration(epoch);
        net.Pass(); // at the probe point
        net.m_weights.CompleteIteration();
        cost = net.Pass(); // at the new point
    }
    EXPECT_GT(start, 0.1f);
    EXPECT_LT(cost, 1e-10f * start);
    EXPECT_NEAR(*net.m_synapse.WeightAt(1), -1.2f, 1e-3f);
    EXPECT_NEAR(*net.m_out.WeightAt(0), 0.3f, 1e-3f);
}

TEST(ConjugateGradientSearch, FirstIterationAndTrustRules)
{
    Regression net;
    net.Pass();
    std::vector<float> g(net.m_backSynapse.WeightAt(0), net.m_backSynapse.WeightAt(0) + 3);
    g.push_back(*net.m_backOut.WeightAt(0));
    std::vector<float> w(net.m_synapse.WeightAt(0), net.m_synapse.WeightAt(0) + 3);
    w.push_back(*net.m_out.WeightAt(0));
    double norm = 0;
    for (float v : g)
        norm += double(v) * v;
    norm = std::sqrt(norm);

    // The first iteration takes the gradient as the direction and probes at W0 + sigma_k p.
    net.m_weights.BeginIteration(1);
    const auto& state = net.m_weights.GetState();
    EXPECT_NEAR(state.sigmaK, 0.0001 / norm, 1e-12);
    for (int j = 0; j < 3; ++j)
        EXPECT_FLOAT_EQ(*net.m_synapse.WeightAt(j), static_cast<float>(w[j] + state.sigmaK * g[j]));
    EXPECT_EQ(*net.m_backSynapse.WeightAt(0), 0.0f); // gradients emptied
    net.Pass();
    net.m_weights.CompleteIteration();
    ASSERT_GT(state.alpha, 0.0);

    // Judge the step with chosen costs: 0.8 halves lambda, 0.5 keeps it, a rise quadruples it and
    // puts the start weights back.
    struct Case {
        double comparison;
        double lambdaFactor;
        bool restored;
    };
    for (const Case& c : {Case{0.8, 0.5, false}, Case{0.5, 1.0, false}, Case{-0.3, 4.0, true}}) {
        Regression trial;
        trial.Pass();
        trial.m_weights.BeginIteration(1);
        const std::vector<float> probe(trial.m_synapse.WeightAt(0), trial.m_synapse.WeightAt(0) + 3);
        trial.Pass();
        trial.m_weights.CompleteIteration();
        const auto& s = trial.m_weights.GetState();
        const double lambda = s.lambda;
        // Make the criterion report E = E_old - comparison x mu x alpha / 2, which gives exactly
        // the comparison wanted: one exemplar with that squared error, multiplier 1.
        const double wanted = s.oldCost - c.comparison * s.mu * s.alpha / 2.0;
        ASSERT_GT(wanted, 0.0);
        trial.m_weights.SetCostMultiplier(1);
        trial.m_desired = static_cast<float>(std::sqrt(2.0 * wanted));
        *trial.m_criterion.ActivityAt(0) = 0.0f;
        trial.m_criterion.Fire();
        trial.m_criterion.ComputeEpochCost(false, true);
        ASSERT_NEAR(trial.m_criterion.GetTrainingCost(), wanted, 1e-4 * wanted);
        trial.m_weights.BeginIteration(2);
        EXPECT_NEAR(s.lambda, lambda * c.lambdaFactor, 1e-12) << c.comparison;
        EXPECT_EQ(s.success, c.restored ? 0 : 1);
        if (c.restored) { // back at W0, probing along the same direction again
            EXPECT_EQ(std::vector<float>(trial.m_synapse.WeightAt(0), trial.m_synapse.WeightAt(0) + 3), probe);
        }
    }
}
