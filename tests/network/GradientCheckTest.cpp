// Every backpropagation dual against finite differences of the network cost: a small chain
// in -> S1 -> X -> S2 -> out -> criterion is run over a short sequence, the plane is fired back
// over it, and each dual's gradient sums and the error reaching the input are compared with
// central differences of the summed squared error.

#include "NetTestSupport.h"

#include "network/components/data/ExemplarDataAccess.h"
#include "network/components/criteria/L2Criterion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

using namespace nettest;

namespace {

// Frames per axon, input rows, targets and collected errors are all sized from this count.
constexpr int kSteps = 5;
constexpr int kInputs = 2;
constexpr int kOutputs = 2;

// Holds the target row of the current step. Forward moves the pointer along m_targets, and
// FillDesired reads it through its user argument.
struct Desired {
    const float* row = nullptr;
};

void FillDesired(float* data, int rows, int columns, void* user)
{
    auto* desired = static_cast<Desired*>(user);
    // A null row ends the loop at once and leaves data untouched, so a read before the first
    // Forward step copies nothing.
    for (int i = 0; i < rows * columns && desired->row; ++i)
        data[i] = desired->row[i];
}

// The chain with its plane, built the way the learning network builds it.
class Chain {
public:
    enum class Link { Full, Plain };

    // The order of the set-up matters: sizes come before arrows, arrows before duals, and the
    // targets come last because their width is read from m_out.
    Chain(std::function<std::unique_ptr<Axon>(network::NetContext&)> makeX, int xRows, int taps, Link s2,
          bool recurrent)
    {
        // A fixed seed gives repeatable starting weights, so a failing weight index can be
        // reproduced.
        m_context.random.Seed(7);
        m_in = Add(std::make_unique<Axon>(m_context));
        auto* s1 = Add(std::make_unique<FullSynapse>(m_context));
        m_x = Add(makeX(m_context));
        NetComponent* link = s2 == Link::Full
                                 ? static_cast<NetComponent*>(Add(std::make_unique<FullSynapse>(m_context)))
                                 : static_cast<NetComponent*>(Add(std::make_unique<Synapse>(m_context)));
        m_out = Add(std::make_unique<BiasAxon>(m_context));
        m_criterion = Add(std::make_unique<L2Criterion>(m_context));
        if (recurrent) {
            m_delay = Add(std::make_unique<FullSynapse>(m_context));
            // The recurrent path X -> delay -> X carries activity from one step to the next, and
            // Forward and Backward fire it by hand.
            m_delay->SetFrameCount(1);
        }

        if (auto* memory = dynamic_cast<TDNNAxon*>(m_x))
            memory->SetTaps(taps);
        // The reverse pass reads frames that the forward pass left behind, so each axon must hold
        // the whole sequence: 7 frames for 5 steps.
        for (auto& c : m_components)
            if (auto* axon = dynamic_cast<Axon*>(c.get()))
                axon->SetFrameCount(kSteps + 2);
        m_in->SetRows(kInputs);
        m_x->SetRows(xRows);
        // A plain Synapse has no weight matrix to change the width, so the output axon takes the
        // output count of X. This is read after m_x has its rows, and the criterion then copies
        // the result.
        m_out->SetRows(s2 == Link::Plain ? m_x->GetOutputCount() : kOutputs);
        m_criterion->SetRows(m_out->GetRows());

        Arrow(m_in, s1);
        Arrow(s1, m_x);
        Arrow(m_x, link);
        Arrow(link, m_out);
        Arrow(m_out, m_criterion);
        if (recurrent) {
            Arrow(m_x, m_delay);
            Arrow(m_delay, m_x);
        }
        m_criterion->SetBestCostCheckEnabled(true);
        m_criterion->SetDesiredAccess(&m_desiredAccess);
        // The callback keeps the address of m_desired, so a Chain must stay where it was built.
        // Forward changes only the row inside it.
        m_desiredAccess.SetCallback(FillDesired, &m_desired);

        // The plane: duals linked to their twins, then the arrows reversed.
        for (auto& c : m_components) {
            auto dual = MakeDual(m_context, c.get());
            if (auto* memory = dynamic_cast<BackTDNNAxon*>(dual.get()))
                memory->SetTaps(static_cast<TDNNAxon*>(c.get())->GetTaps());
            // Duals keep two frames before they are connected, so that a lagged dual never makes
            // its sender reallocate under views taken earlier (the networks dimension first too).
            if (auto* axonDual = dynamic_cast<BackAxon*>(dual.get())) {
                axonDual->SetFrameCount(2);
                axonDual->SetForwardTwin(static_cast<Axon*>(c.get()));
            } else
                static_cast<BackSynapse*>(dual.get())->SetForwardTwin(static_cast<Synapse*>(c.get()));
            m_dualOf[c.get()] = dual.get();
            m_duals.push_back(std::move(dual));
        }
        // An arrow a -> b becomes dual(b) -> dual(a), so errors enter at the criterion's dual and
        // end at the dual of m_in. All duals must be in m_dualOf before this loop.
        for (auto [from, to] : m_arrows)
            Connect(m_dualOf[to], m_dualOf[from]);
        for (auto& d : m_duals)
            d->RandomizeWeights();

        // Both sequences are flat, one row per step. For t = 0 and i = 0 the input is 0 and the
        // target is 0.6.
        for (int t = 0; t < kSteps; ++t) {
            for (int i = 0; i < kInputs; ++i)
                m_inputs.push_back(std::sin(1.3f * t + 0.7f * i) * 0.8f);
            for (int i = 0; i < m_out->GetRows(); ++i)
                m_targets.push_back(std::cos(0.9f * t - 0.4f * i) * 0.6f);
        }
    }

    // The summed squared error over the sequence from cleared activity, in double precision.
    double Cost()
    {
        // The result depends on the current weights and m_inputs alone, since Forward clears the
        // axons first. That lets the test change one value and call this again.
        Forward();
        return m_cost;
    }

    // Forward over the sequence, then the plane back over it; collects the input errors.
    void Backward()
    {
        // The weights of a dual serve as its gradient sums, so the random values from construction
        // must be zeroed before anything accumulates.
        for (auto& d : m_duals) {
            d->ClearActivity();
            std::fill(d->WeightAt(0), d->WeightAt(0) + d->GetWeightTotal(), 0.0f);
        }
        // The duals need the activity of the full sequence, so the forward run comes before
        // BeginBackward.
        Forward();
        for (auto& d : m_duals) {
            if (auto* a = dynamic_cast<BackAxon*>(d.get()))
                a->BeginBackward();
            else
                static_cast<BackSynapse*>(d.get())->BeginBackward();
        }
        m_inputErrors.assign(static_cast<std::size_t>(kSteps * kInputs), 0.0f);
        auto* inDual = static_cast<Axon*>(m_dualOf[m_in]);
        // Steps run from 4 down to 0. The delay's dual fires first, so that the dual of X receives
        // the error of step t + 1 before it fires for step t.
        for (int t = kSteps - 1; t >= 0; --t) {
            if (m_delay)
                m_dualOf[m_delay]->Fire();
            m_dualOf[m_criterion]->Fire();
            // Firing has already moved the axon to its next frame. Stepping back exposes the error
            // just computed, and stepping forward again restores the position for the next pass of
            // the loop.
            inDual->StepFrameBack();
            for (int i = 0; i < kInputs; ++i)
                m_inputErrors[static_cast<std::size_t>(t * kInputs + i)] = *inDual->ActivityAt(i);
            inDual->StepFrameForward();
        }
        // Each BeginBackward is closed here, before the test goes on to run Cost forward again.
        for (auto& d : m_duals) {
            if (auto* a = dynamic_cast<BackAxon*>(d.get()))
                a->EndBackward();
            else
                static_cast<BackSynapse*>(d.get())->EndBackward();
        }
    }

    // Members are destroyed in reverse order, so the context outlives the components built on it,
    // and the duals go before their forward twins.
    network::NetContext m_context;
    std::vector<std::unique_ptr<NetComponent>> m_components;
    std::vector<std::unique_ptr<NetComponent>> m_duals;
    std::map<NetComponent*, NetComponent*> m_dualOf;
    std::vector<std::pair<NetComponent*, NetComponent*>> m_arrows;
    Axon* m_in = nullptr;
    Axon* m_x = nullptr;
    BiasAxon* m_out = nullptr;
    L2Criterion* m_criterion = nullptr;
    FullSynapse* m_delay = nullptr;
    ExemplarDataAccess m_desiredAccess;
    Desired m_desired;
    std::vector<float> m_inputs;
    std::vector<float> m_targets;
    std::vector<float> m_inputErrors;

private:
    template <class T> T* Add(std::unique_ptr<T> component)
    {
        T* raw = component.get();
        m_components.push_back(std::move(component));
        return raw;
    }

    void Arrow(NetComponent* from, NetComponent* to)
    {
        Connect(from, to);
        m_arrows.emplace_back(from, to);
    }

    void Forward()
    {
        // Without this, activity from the previous run would leak into delays and memories, and
        // two Cost calls with equal weights could differ.
        for (auto& c : m_components)
            if (c->IsAxonKind())
                c->ClearActivity();
        m_cost = 0.0;
        const int outputs = m_out->GetRows();
        for (int t = 0; t < kSteps; ++t) {
            for (int i = 0; i < kInputs; ++i)
                *m_in->ActivityAt(i) = m_inputs[static_cast<std::size_t>(t * kInputs + i)];
            // The row must be set before m_in fires, because that one call runs the chain down to
            // the criterion, which asks for its targets.
            m_desired.row = &m_targets[static_cast<std::size_t>(t * outputs)];
            // Fired before the input so that X gets the activity of the previous step; at t = 0
            // that activity is cleared.
            if (m_delay)
                m_delay->Fire();
            m_in->Fire();
            m_out->StepFrameBack();
            for (int i = 0; i < outputs; ++i) {
                // The cost is summed here in double, because a change of 1e-3 in one weight moves
                // it too little for float sums. With the factor 0.5, the negative slope with
                // respect to the output is exactly e.
                const double e = static_cast<double>(m_desired.row[i]) - *m_out->ActivityAt(i);
                m_cost += 0.5 * e * e;
            }
            m_out->StepFrameForward();
        }
    }

    double m_cost = 0.0;
};

struct Case {
    const char* name;
    std::function<std::unique_ptr<Axon>(network::NetContext&)> makeX;
    int taps;
    Chain::Link link;
    bool recurrent;
    // May be empty, in which case X keeps the parameters it got when it was built and sized.
    std::function<void(Axon&)> setParameters;
};

template <class T> std::function<std::unique_ptr<Axon>(network::NetContext&)> Make()
{
    return [](network::NetContext& context) { return std::make_unique<T>(context); };
}

void SetAll(Axon& axon, std::initializer_list<float> values)
{
    // Surplus values are dropped and weights beyond the list keep their value: an axon with two
    // weights takes only the first two of three.
    int i = 0;
    for (float v : values)
        if (i < axon.GetWeightCount())
            *axon.WeightAt(i++) = v;
}

void ExpectNear(double analytic, double numeric, const std::string& what)
{
    // The absolute part keeps slopes near zero from demanding exact equality. For a numeric value
    // of 0.5 the allowance is 0.002 + 0.01 = 0.012.
    EXPECT_NEAR(analytic, numeric, 2e-3 + 2e-2 * std::fabs(numeric)) << what;
}

} // namespace

TEST(GradientCheck, EveryDualMatchesFiniteDifferences)
{
    // TanhAxon appears with a full link, a plain link and the delay loop, so a failure in just one
    // of them points at the link or the recurrence. Tapped axons use three taps.
    const Case cases[] = {
        {"Axon", Make<Axon>(), 1, Chain::Link::Full, false, nullptr},
        {"BiasAxon", Make<BiasAxon>(), 1, Chain::Link::Full, false, nullptr},
        {"LinearAxon", Make<LinearAxon>(), 1, Chain::Link::Full, false, nullptr},
        {"TanhAxon", Make<TanhAxon>(), 1, Chain::Link::Full, false, nullptr},
        {"TanhAxon+Synapse", Make<TanhAxon>(), 1, Chain::Link::Plain, false, nullptr},
        {"TanhAxon+delay", Make<TanhAxon>(), 1, Chain::Link::Full, true, nullptr},
        {"ContextAxon", Make<ContextAxon>(), 1, Chain::Link::Full, false,
         [](Axon& a) {
             SetAll(a, {0.6f, 0.3f, 0.8f});
         }},
        {"IntegratorAxon", Make<IntegratorAxon>(), 1, Chain::Link::Full, false,
         [](Axon& a) {
             SetAll(a, {0.6f, 0.3f, 0.8f});
         }},
        {"TDNNAxon", Make<TDNNAxon>(), 3, Chain::Link::Full, false, nullptr},
        {"GammaAxon", Make<GammaAxon>(), 3, Chain::Link::Full, false,
         [](Axon& a) {
             SetAll(a, {0.6f, 1.3f, 0.4f});
         }},
        {"LaguarreAxon", Make<LaguarreAxon>(), 3, Chain::Link::Full, false,
         [](Axon& a) {
             SetAll(a, {0.5f, -0.3f, 0.7f});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain(c.makeX, 3, c.taps, c.link, c.recurrent);
        // Parameters go in before Backward, so the analytic and numeric sides see the same
        // weights.
        if (c.setParameters)
            c.setParameters(*chain.m_x);
        // Runs once per case; the sums and input errors it leaves are then compared across many
        // Cost calls, which only run forward.
        chain.Backward();

        // Every weighted forward component: its dual's sums are the negative cost gradient.
        for (auto& component : chain.m_components) {
            NetComponent* dual = chain.m_dualOf[component.get()];
            if (dual->GetWeightTotal() == 0)
                continue;
            // Sum j is compared with weight j, so the counts must agree. A mismatch leaves the
            // test function, and later cases do not run.
            ASSERT_EQ(dual->GetWeightTotal(), component->GetWeightTotal()) << component->GetTypeName();
            for (int j = 0; j < component->GetWeightTotal(); ++j) {
                float& w = *component->WeightAt(j);
                const float keep = w;
                // Both points are stored as floats so that the divisor below is the step really
                // taken after rounding, not a nominal 2e-3.
                const float up = keep + 1e-3f;
                const float down = keep - 1e-3f;
                w = up;
                const double costUp = chain.Cost();
                w = down;
                const double costDown = chain.Cost();
                // Restored before the comparison, so that every later difference is taken around
                // the same point.
                w = keep;
                // The minus sign matches the duals, which accumulate target minus output. With
                // target 1 and output w = 0.5, the costs are 0.1245005 and 0.1255005, and the
                // result is 0.5 = 1 - 0.5.
                const double numeric = -(costUp - costDown) / (static_cast<double>(up) - down);
                ExpectNear(*dual->WeightAt(j), numeric,
                           std::string(component->GetTypeName()) + " weight " + std::to_string(j));
            }
        }
        // The error that reaches the input is the negative gradient with respect to each input.
        for (std::size_t k = 0; k < chain.m_inputs.size(); ++k) {
            float& v = chain.m_inputs[k];
            const float keep = v;
            v = keep + 1e-3f;
            const double costUp = chain.Cost();
            v = keep - 1e-3f;
            const double costDown = chain.Cost();
            const double numeric = -(costUp - costDown) / (static_cast<double>(keep + 1e-3f) - (keep - 1e-3f));
            v = keep;
            ExpectNear(chain.m_inputErrors[k], numeric, "input " + std::to_string(k));
        }
    }
}
