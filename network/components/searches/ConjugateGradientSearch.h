#pragma once

#include "network/components/searches/GradientSearch.h"

#include <memory>
#include <vector>

// A scaled conjugate-gradient search: one search, the coordinator, treats the weights of all its
// member searches (each attached, like any gradient search, to a forward component and its dual)
// as a single vector and moves it along conjugate directions, with a trust parameter lambda in
// place of a line search. Each iteration needs two gradient evaluations, so the caller alternates
// passes over the data with BeginIteration and CompleteIteration:
//   pass at the current weights; BeginIteration (moves to a probe point);
//   pass at the probe point; CompleteIteration (moves to the new point);
//   the next pass runs there, its ApplyUpdate calls reaching Update (which records each member's
//   forward component and lets the coordinator judge the step); then BeginIteration again.
// The cost E is the criterion's training cost times the cost multiplier. The gradients are sums
// over the pass, so E must be the summed cost too: set the multiplier to the number of exemplars
// of a pass times the criterion's output channels (with one channel, the exemplar count).
class ConjugateGradientSearch : public GradientSearch {
public:
    // The coordinator's shared state.
    struct State {
        double lambda = 0.01;
        double lambdaBar = 0.0;
        double cost = 0.0;
        double oldCost = 1e10;
        double sigma = 0.0001;
        double sigmaK = 0.0;
        double alpha = 0.0;
        double mu = 0.0;
        double delta = 0.0;
        int success = 0;
        int phase = 0;
        int linePending = 0;
        int suspended = 0;
        int setAside = 0;
        int restartCount = 0;
        int epoch = 0;
    };

    explicit ConjugateGradientSearch(network::NetContext& context);
    ~ConjugateGradientSearch() override;

    void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_enabled; }
    void SetCostMultiplier(int multiplier) { m_costMultiplier = multiplier; }
    int GetCostMultiplier() const { return m_costMultiplier; }
    void BeginIteration(int epoch);
    void CompleteIteration();
    // Keeps the trial weights aside and puts the start weights back (Prepare returns them).
    void SetAsideTrialWeights();
    bool HasState() const { return m_state != nullptr; }
    const State& GetState() const { return *m_state; }

    void SetWeightCount(int n) override;
    void Prepare() override;
    void Restart() override;
    void Reset() override;
    void Update(NetComponent* forward) override;
    const char* GetTypeName() const override { return "ConjugateGradientSearch"; }

private:
    // Calls f(w, g, member, j) for every weight of every member, in member order.
    template <class F> void ForEachWeight(F f);
    // A fresh state with p, r and s zeroed.
    void Freshen();
    double ScaledCost() const;
    void EmptyGradients();

    bool m_enabled = false;
    int m_costMultiplier = 0;
    std::vector<float> m_spare;
    std::vector<float> m_start;
    std::vector<double> m_direction;
    std::vector<double> m_steepest;
    std::vector<double> m_secondOrder;
    std::unique_ptr<State> m_state;
};
