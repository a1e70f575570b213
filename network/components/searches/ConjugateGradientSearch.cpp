/*
 * Moves the weights of the member searches as one vector, with steps sized from a
 * finite-difference estimate of curvature. BeginIteration judges the last step, picks a direction
 * and shifts the weights to a nearby probe point; CompleteIteration measures curvature from the
 * gradient there and sets the new weights. The coordinator's State carries results between the
 * two, while the vectors live in the members. A member takes part once its Update has recorded a
 * forward component, and the coordinator's own weights move only if it is listed as a member.
 */
#include "network/components/searches/ConjugateGradientSearch.h"

#include "network/components/criteria/Criterion.h"
#include "network/components/NetComponent.h"
#include "network/components/NetContext.h"

#include <algorithm>
#include <cmath>

ConjugateGradientSearch::ConjugateGradientSearch(network::NetContext& context) : GradientSearch(context)
{
    SetWeightCount(m_weightCount);
}

ConjugateGradientSearch::~ConjugateGradientSearch() = default;

template <class F> void ConjugateGradientSearch::ForEachWeight(F f)
{
    for (GradientSearch* base : m_members) {
        // Empty slots and searches of another type fail the cast and are skipped. UpdateCount
        // keeps j inside the weights, the gradients and the member's vectors.
        auto* member = dynamic_cast<ConjugateGradientSearch*>(base);
        if (!member || !member->m_currentComponent)
            continue;
        NetComponent* forward = member->m_currentComponent;
        const int n = member->UpdateCount(forward);
        float* w = forward->WeightAt(0);
        float* g = member->Gradients();
        for (int j = 0; j < n; ++j)
            f(w[j], g[j], *member, static_cast<std::size_t>(j));
    }
}

void ConjugateGradientSearch::SetWeightCount(int n)
{
    GradientSearch::SetWeightCount(n);
    // The vectors follow the clamped count, which also bounds UpdateCount. Their old contents are
    // lost, so phase 0 makes the next BeginIteration start from the plain gradient.
    const auto m = static_cast<std::size_t>(m_weightCount);
    m_spare.assign(m, 0.0f);
    m_start.assign(m, 0.0f);
    m_direction.assign(m, 0.0);
    m_steepest.assign(m, 0.0);
    m_secondOrder.assign(m, 0.0);
    if (m_enabled && m_state)
        m_state->phase = 0;
}

void ConjugateGradientSearch::Freshen()
{
    // An existing State is overwritten in place, because BeginIteration holds a reference to it
    // across this call.
    if (m_state)
        *m_state = State();
    else
        m_state = std::make_unique<State>();
    auto zero = [](ConjugateGradientSearch& s) {
        std::fill(s.m_direction.begin(), s.m_direction.end(), 0.0);
        std::fill(s.m_steepest.begin(), s.m_steepest.end(), 0.0);
        std::fill(s.m_secondOrder.begin(), s.m_secondOrder.end(), 0.0);
    };
    zero(*this);
    for (GradientSearch* base : m_members)
        if (auto* member = dynamic_cast<ConjugateGradientSearch*>(base))
            zero(*member);
}

void ConjugateGradientSearch::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    if (enabled && !m_state)
        Freshen();
}

double ConjugateGradientSearch::ScaledCost() const
{
    const double cost = m_criterion ? m_criterion->GetTrainingCost() : 0.0;
    return cost * m_costMultiplier;
}

void ConjugateGradientSearch::EmptyGradients()
{
    // The base version is named because this class's own Reset would also discard the search
    // state.
    GradientSearch::Reset();
    for (GradientSearch* base : m_members)
        if (base && base != this) {
            float* g = base->GetComponent() ? base->GetComponent()->WeightAt(0) : nullptr;
            if (g)
                std::fill(g, g + base->GetComponent()->GetWeightTotal(), 0.0f);
        }
}

void ConjugateGradientSearch::BeginIteration(int epoch)
{
    if (!m_state || m_state->suspended) {
        EmptyGradients();
        return;
    }
    State& s = *m_state;
    s.epoch = epoch;
    s.cost = ScaledCost();

    auto restartWith = [&](bool perturb) {
        const int storedEpoch = s.epoch;
        Freshen();
        s.epoch = storedEpoch;
        s.success = 1;
        s.phase = 1;
        s.restartCount = 0;
        s.cost = ScaledCost();
        ForEachWeight([&](float& w, float& g, ConjugateGradientSearch& m, std::size_t j) {
            ++s.restartCount;
            if (perturb) {
                // This direction ignores the gradient: its components are 0.01, 0.02, 0.03 and so
                // on over the whole vector. With u from 0 to 1, a weight of 2 moves by at most
                // 0.01.
                m.m_direction[j] = m.m_steepest[j] = s.restartCount * 0.01;
                const float u = static_cast<float>(m_context.random.Next()) / 32767.0f;
                w = w + (u - 0.5f) * w * 0.01f;
            } else {
                m.m_direction[j] = m.m_steepest[j] = g;
            }
        });
    };

    if (s.phase == 0) {
        restartWith(false);
    } else if (s.lambda > 1e6) {
        // Trust has collapsed: start over from slightly perturbed weights.
        restartWith(true);
    } else {
        double pr = 0.0;
        ForEachWeight([&](float&, float&, ConjugateGradientSearch& m, std::size_t j) {
            pr += m.m_direction[j] * m.m_steepest[j];
        });
        // Ratio of the actual drop in cost to the drop the quadratic model predicted, pr * alpha /
        // 2. Costs of 10 then 9 with pr = 4 and alpha = 0.5 give 2 * 1 / 4 / 0.5 = 1, a perfect
        // prediction, so lambda is halved below.
        const double comparison = 2.0 * (s.oldCost - s.cost) / pr / s.alpha;
        if (comparison >= 0.0) {
            s.lambdaBar = 0.0;
            // restartCount is the number of weights: with 10 of them, epochs 10, 20 and 30 go back
            // to the plain gradient.
            if (s.restartCount != 0 && s.epoch % s.restartCount != 0) {
                double gg = 0.0;
                double gr = 0.0;
                ForEachWeight([&](float&, float& g, ConjugateGradientSearch& m, std::size_t j) {
                    gg += static_cast<double>(g) * g;
                    gr += g * m.m_steepest[j];
                });
                const double beta = (gg - gr) / s.mu;
                // The new direction builds on the new steepest-descent direction.
                ForEachWeight([&](float&, float& g, ConjugateGradientSearch& m, std::size_t j) {
                    m.m_steepest[j] = g;
                    m.m_direction[j] = beta * m.m_direction[j] + m.m_steepest[j];
                });
            } else {
                s.restartCount = 0;
                ForEachWeight([&](float&, float& g, ConjugateGradientSearch& m, std::size_t j) {
                    ++s.restartCount;
                    m.m_direction[j] = m.m_steepest[j] = g;
                });
            }
            if (comparison >= 0.75)
                s.lambda = s.lambda / 2.0;
            s.success = 1;
        } else {
            // lambdaBar keeps the lambda already contained in delta, so that CompleteIteration
            // adds just the increase: 0.01 becomes 0.04 below, and 0.03 * P is added there.
            s.lambdaBar = s.lambda;
            s.success = 0;
            ForEachWeight([&](float& w, float&, ConjugateGradientSearch& m, std::size_t j) { w = m.m_start[j]; });
        }
        // A ratio of 0.1 also lands here: the step is kept, but lambda grows. From 0.25 up to 0.75
        // lambda stays as it is.
        if (comparison < 0.25)
            s.lambda = 4.0 * s.lambda;
    }
    if (s.success) {
        double pp = 0.0;
        ForEachWeight([&](float&, float&, ConjugateGradientSearch& m, std::size_t j) {
            pp += m.m_direction[j] * m.m_direction[j];
        });
        // The probe lies sigma away from the start, however long the direction is. After a failed
        // step both values stay, as neither start nor direction has changed.
        s.sigmaK = s.sigma / std::sqrt(pp);
        s.oldCost = s.cost;
    }
    ForEachWeight([&](float& w, float&, ConjugateGradientSearch& m, std::size_t j) {
        m.m_start[j] = w;
        w = static_cast<float>(m.m_start[j] + s.sigmaK * m.m_direction[j]);
    });
    EmptyGradients();
}

void ConjugateGradientSearch::CompleteIteration()
{
    if (m_state && m_state->phase == 1 && !m_state->suspended) {
        State& s = *m_state;
        s.cost = ScaledCost();
        if (s.success) {
            s.delta = 0.0;
            ForEachWeight([&](float&, float& g, ConjugateGradientSearch& m, std::size_t j) {
                // The gradients hold descent directions, so the old one minus the probe's, over
                // sigmaK, estimates the curvature matrix times the direction. A failed step reuses
                // the earlier estimate.
                m.m_secondOrder[j] = (m.m_steepest[j] - g) / s.sigmaK;
                s.delta += m.m_direction[j] * m.m_secondOrder[j];
            });
        }
        double pp = 0.0;
        ForEachWeight([&](float&, float&, ConjugateGradientSearch& m, std::size_t j) {
            pp += m.m_direction[j] * m.m_direction[j];
        });
        const double root = std::sqrt(pp);
        const double P = root * root;
        s.mu = 0.0;
        ForEachWeight([&](float&, float&, ConjugateGradientSearch& m, std::size_t j) {
            m.m_secondOrder[j] += (s.lambda - s.lambdaBar) * m.m_direction[j];
            s.mu += m.m_direction[j] * m.m_steepest[j];
        });
        s.delta += (s.lambda - s.lambdaBar) * P;
        if (!(s.delta >= 0.0)) {
            // Not positive definite here: raise lambda until it is.
            const double raise = s.lambda - 2.0 * s.delta / P;
            ForEachWeight([&](float&, float&, ConjugateGradientSearch& m, std::size_t j) {
                m.m_secondOrder[j] += raise * m.m_direction[j];
            });
            // With lambda = 1, P = 2 and delta = -1, raise is 2, lambdaBar is 3 and delta becomes
            // 2 + 1 = 3, which equals -1 + raise * P. The order matters: lambdaBar needs the old
            // delta, and delta the old lambda.
            s.lambdaBar = 2.0 * (s.lambda - s.delta / P);
            s.delta = s.lambda * P - s.delta;
            s.lambda = s.lambdaBar;
        }
        s.alpha = s.mu / s.delta;
        ForEachWeight([&](float& w, float&, ConjugateGradientSearch& m, std::size_t j) {
            w = static_cast<float>(m.m_start[j] + s.alpha * m.m_direction[j]);
        });
        s.linePending = 1;
    }
    EmptyGradients();
    // After Restart, one Begin and Complete pair does no more than empty the gradients; the next
    // BeginIteration then starts from phase 0.
    if (m_state)
        m_state->suspended = 0;
}

void ConjugateGradientSearch::Update(NetComponent* forward)
{
    GradientSearch::Update(forward);
    // A search without members stops here, having recorded its forward component. The coordinator
    // goes on once per completed step, as linePending is cleared at the end.
    if (!m_enabled || !m_state || !m_state->linePending || m_members.empty())
        return;
    double c = 0.0;
    if (m_criterion) {
        m_criterion->ComputeEpochCost(false, false);
        c = ScaledCost();
    }
    // A NaN would fail the comparison with oldCost and so pass as progress; a huge cost does not.
    if (c < 0.0 || std::isnan(c))
        c = 1e10;
    if (c >= m_state->oldCost && m_criterion)
        m_criterion->UseBestValues();
    m_state->linePending = 0;
}

void ConjugateGradientSearch::SetAsideTrialWeights()
{
    if (!m_state)
        return;
    ForEachWeight([&](float& w, float&, ConjugateGradientSearch& m, std::size_t j) {
        // Calls must alternate with Prepare, since a second one in a row would store the start
        // weights over the trial weights.
        m.m_spare[j] = w;
        w = m.m_start[j];
    });
    m_state->setAside = 1;
}

void ConjugateGradientSearch::Prepare()
{
    if (!m_state) {
        Freshen();
        return;
    }
    if (m_state->setAside) {
        ForEachWeight([&](float& w, float&, ConjugateGradientSearch& m, std::size_t j) { w = m.m_spare[j]; });
        m_state->setAside = 0;
    }
}

void ConjugateGradientSearch::Reset()
{
    GradientSearch::Reset();
    if (m_enabled && m_state)
        Freshen();
}

void ConjugateGradientSearch::Restart()
{
    if (m_enabled && m_state) {
        // Freshen clears suspended, so the flag has to be set after it.
        Freshen();
        m_state->suspended = 1;
    }
}
