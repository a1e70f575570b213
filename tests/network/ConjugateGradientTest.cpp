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
        in.SetRows(kInputs);
        out.SetRows(1);
        criterion.SetRows(1);
        Connect(&in, &synapse);
        Connect(&synapse, &out);
        Connect(&out, &criterion);
        criterion.SetBestCostCheckEnabled(true);
        criterion.SetDesiredAccess(&desiredAccess);
        desiredAccess.SetCallback([](float* data, int, int, void* user) { data[0] = *static_cast<const float*>(user); },
                                  &desired);
        backOut.SetForwardTwin(&out);
        backCriterion.SetForwardTwin(&criterion);
        backSynapse.SetForwardTwin(&synapse);
        backIn.SetForwardTwin(&in);
        Connect(&backCriterion, &backOut);
        Connect(&backOut, &backSynapse);
        Connect(&backSynapse, &backIn);
        weights.SetComponent(&backSynapse);
        bias.SetComponent(&backOut);
        for (ConjugateGradientSearch* search : {&weights, &bias})
            search->SetEnabled(true);
        weights.SetMemberCount(2);
        weights.SetMember(0, &weights);
        weights.SetMember(1, &bias);
        weights.SetCriterion(&criterion);
        weights.SetCostMultiplier(kExemplars); // exemplars x one output channel
        weights.Reset();

        const float truth[] = {0.7f, -1.2f, 0.4f};
        for (int x = 0; x < kExemplars; ++x) {
            float target = 0.3f;
            for (int i = 0; i < kInputs; ++i) {
                const float v = std::sin(1.1f * x * (i + 1) + 0.3f * i);
                inputs.push_back(v);
                target += truth[i] * v;
            }
            targets.push_back(target);
        }
    }

    // One pass: forward and backward over every exemplar, then the epoch cost and the updates.
    float Pass()
    {
        for (int x = 0; x < kExemplars; ++x) {
            for (int i = 0; i < kInputs; ++i)
                *in.ActivityAt(i) = inputs[static_cast<std::size_t>(x * kInputs + i)];
            desired = targets[static_cast<std::size_t>(x)];
            in.Fire();
            for (BackAxon* dual : std::initializer_list<BackAxon*>{&backCriterion, &backOut, &backIn})
                dual->BeginBackward();
            backSynapse.BeginBackward();
            backCriterion.Fire();
            for (BackAxon* dual : std::initializer_list<BackAxon*>{&backCriterion, &backOut, &backIn})
                dual->EndBackward();
            backSynapse.EndBackward();
        }
        const float cost = criterion.ComputeEpochCost(true, true);
        weights.ApplyUpdate(&synapse);
        bias.ApplyUpdate(&out);
        return cost;
    }

    network::NetContext context;
    Axon in{context};
    FullSynapse synapse{context};
    BiasAxon out{context};
    L2Criterion criterion{context};
    BackAxon backIn{context};
    BackFullSynapse backSynapse{context};
    BackBiasAxon backOut{context};
    BackCriterion backCriterion{context};
    ConjugateGradientSearch weights{context};
    ConjugateGradientSearch bias{context};
    ExemplarDataAccess desiredAccess;
    float desired = 0;
    std::vector<float> inputs;
    std::vector<float> targets;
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
        net.weights.BeginIteration(epoch);
        net.Pass(); // at the probe point
        net.weights.CompleteIteration();
        cost = net.Pass(); // at the new point
    }
    EXPECT_GT(start, 0.1f);
    EXPECT_LT(cost, 1e-10f * start);
    EXPECT_NEAR(*net.synapse.WeightAt(1), -1.2f, 1e-3f);
    EXPECT_NEAR(*net.out.WeightAt(0), 0.3f, 1e-3f);
}

TEST(ConjugateGradientSearch, FirstIterationAndTrustRules)
{
    Regression net;
    net.Pass();
    std::vector<float> g(net.backSynapse.WeightAt(0), net.backSynapse.WeightAt(0) + 3);
    g.push_back(*net.backOut.WeightAt(0));
    std::vector<float> w(net.synapse.WeightAt(0), net.synapse.WeightAt(0) + 3);
    w.push_back(*net.out.WeightAt(0));
    double norm = 0;
    for (float v : g)
        norm += double(v) * v;
    norm = std::sqrt(norm);

    // The first iteration takes the gradient as the direction and probes at W0 + sigma_k p.
    net.weights.BeginIteration(1);
    const auto& state = net.weights.GetState();
    EXPECT_NEAR(state.sigmaK, 0.0001 / norm, 1e-12);
    for (int j = 0; j < 3; ++j)
        EXPECT_FLOAT_EQ(*net.synapse.WeightAt(j), static_cast<float>(w[j] + state.sigmaK * g[j]));
    EXPECT_EQ(*net.backSynapse.WeightAt(0), 0.0f); // gradients emptied
    net.Pass();
    net.weights.CompleteIteration();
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
        trial.weights.BeginIteration(1);
        const std::vector<float> probe(trial.synapse.WeightAt(0), trial.synapse.WeightAt(0) + 3);
        trial.Pass();
        trial.weights.CompleteIteration();
        const auto& s = trial.weights.GetState();
        const double lambda = s.lambda;
        // Make the criterion report E = E_old - comparison x mu x alpha / 2, which gives exactly
        // the comparison wanted: one exemplar with that squared error, multiplier 1.
        const double wanted = s.oldCost - c.comparison * s.mu * s.alpha / 2.0;
        ASSERT_GT(wanted, 0.0);
        trial.weights.SetCostMultiplier(1);
        trial.desired = static_cast<float>(std::sqrt(2.0 * wanted));
        *trial.criterion.ActivityAt(0) = 0.0f;
        trial.criterion.Fire();
        trial.criterion.ComputeEpochCost(false, true);
        ASSERT_NEAR(trial.criterion.GetTrainingCost(), wanted, 1e-4 * wanted);
        trial.weights.BeginIteration(2);
        EXPECT_NEAR(s.lambda, lambda * c.lambdaFactor, 1e-12) << c.comparison;
        EXPECT_EQ(s.success, c.restored ? 0 : 1);
        if (c.restored) { // back at W0, probing along the same direction again
            EXPECT_EQ(std::vector<float>(trial.synapse.WeightAt(0), trial.synapse.WeightAt(0) + 3), probe);
        }
    }
}
