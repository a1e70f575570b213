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

constexpr int kSteps = 5;
constexpr int kInputs = 2;
constexpr int kOutputs = 2;

struct Desired {
    const float* row = nullptr;
};

void FillDesired(float* data, int rows, int columns, void* user)
{
    auto* desired = static_cast<Desired*>(user);
    for (int i = 0; i < rows * columns && desired->row; ++i)
        data[i] = desired->row[i];
}

// The chain with its plane, built the way the learning network builds it.
class Chain {
public:
    enum class Link { Full, Plain };

    Chain(std::function<std::unique_ptr<Axon>(network::NetContext&)> makeX, int xRows, int taps, Link s2,
          bool recurrent)
    {
        context.random.Seed(7);
        in = Add(std::make_unique<Axon>(context));
        auto* s1 = Add(std::make_unique<FullSynapse>(context));
        x = Add(makeX(context));
        NetComponent* link = s2 == Link::Full ? static_cast<NetComponent*>(Add(std::make_unique<FullSynapse>(context)))
                                              : static_cast<NetComponent*>(Add(std::make_unique<Synapse>(context)));
        out = Add(std::make_unique<BiasAxon>(context));
        criterion = Add(std::make_unique<L2Criterion>(context));
        if (recurrent) {
            delay = Add(std::make_unique<FullSynapse>(context));
            delay->SetFrameCount(1);
        }

        if (auto* memory = dynamic_cast<TDNNAxon*>(x))
            memory->SetTaps(taps);
        for (auto& c : components)
            if (auto* axon = dynamic_cast<Axon*>(c.get()))
                axon->SetFrameCount(kSteps + 2);
        in->SetRows(kInputs);
        x->SetRows(xRows);
        out->SetRows(s2 == Link::Plain ? x->GetOutputCount() : kOutputs);
        criterion->SetRows(out->GetRows());

        Arrow(in, s1);
        Arrow(s1, x);
        Arrow(x, link);
        Arrow(link, out);
        Arrow(out, criterion);
        if (recurrent) {
            Arrow(x, delay);
            Arrow(delay, x);
        }
        criterion->SetBestCostCheckEnabled(true);
        criterion->SetDesiredAccess(&desiredAccess);
        desiredAccess.SetCallback(FillDesired, &desired);

        // The plane: duals linked to their twins, then the arrows reversed.
        for (auto& c : components) {
            auto dual = MakeDual(context, c.get());
            if (auto* memory = dynamic_cast<BackTDNNAxon*>(dual.get()))
                memory->SetTaps(static_cast<TDNNAxon*>(c.get())->GetTaps());
            // Duals keep two frames before they are connected, so that a lagged dual never makes
            // its sender reallocate under views taken earlier (the networks dimension first too).
            if (auto* axonDual = dynamic_cast<BackAxon*>(dual.get())) {
                axonDual->SetFrameCount(2);
                axonDual->SetForwardTwin(static_cast<Axon*>(c.get()));
            } else
                static_cast<BackSynapse*>(dual.get())->SetForwardTwin(static_cast<Synapse*>(c.get()));
            dualOf[c.get()] = dual.get();
            duals.push_back(std::move(dual));
        }
        for (auto [from, to] : arrows)
            Connect(dualOf[to], dualOf[from]);
        for (auto& d : duals)
            d->RandomizeWeights();

        for (int t = 0; t < kSteps; ++t) {
            for (int i = 0; i < kInputs; ++i)
                inputs.push_back(std::sin(1.3f * t + 0.7f * i) * 0.8f);
            for (int i = 0; i < out->GetRows(); ++i)
                targets.push_back(std::cos(0.9f * t - 0.4f * i) * 0.6f);
        }
    }

    // The summed squared error over the sequence from cleared activity, in double precision.
    double Cost()
    {
        Forward();
        return m_cost;
    }

    // Forward over the sequence, then the plane back over it; collects the input errors.
    void Backward()
    {
        for (auto& d : duals) {
            d->ClearActivity();
            std::fill(d->WeightAt(0), d->WeightAt(0) + d->GetWeightTotal(), 0.0f);
        }
        Forward();
        for (auto& d : duals) {
            if (auto* a = dynamic_cast<BackAxon*>(d.get()))
                a->BeginBackward();
            else
                static_cast<BackSynapse*>(d.get())->BeginBackward();
        }
        inputErrors.assign(static_cast<std::size_t>(kSteps * kInputs), 0.0f);
        auto* inDual = static_cast<Axon*>(dualOf[in]);
        for (int t = kSteps - 1; t >= 0; --t) {
            if (delay)
                dualOf[delay]->Fire();
            dualOf[criterion]->Fire();
            inDual->StepFrameBack();
            for (int i = 0; i < kInputs; ++i)
                inputErrors[static_cast<std::size_t>(t * kInputs + i)] = *inDual->ActivityAt(i);
            inDual->StepFrameForward();
        }
        for (auto& d : duals) {
            if (auto* a = dynamic_cast<BackAxon*>(d.get()))
                a->EndBackward();
            else
                static_cast<BackSynapse*>(d.get())->EndBackward();
        }
    }

    network::NetContext context;
    std::vector<std::unique_ptr<NetComponent>> components;
    std::vector<std::unique_ptr<NetComponent>> duals;
    std::map<NetComponent*, NetComponent*> dualOf;
    std::vector<std::pair<NetComponent*, NetComponent*>> arrows;
    Axon* in = nullptr;
    Axon* x = nullptr;
    BiasAxon* out = nullptr;
    L2Criterion* criterion = nullptr;
    FullSynapse* delay = nullptr;
    ExemplarDataAccess desiredAccess;
    Desired desired;
    std::vector<float> inputs;
    std::vector<float> targets;
    std::vector<float> inputErrors;

private:
    template <class T> T* Add(std::unique_ptr<T> component)
    {
        T* raw = component.get();
        components.push_back(std::move(component));
        return raw;
    }

    void Arrow(NetComponent* from, NetComponent* to)
    {
        Connect(from, to);
        arrows.emplace_back(from, to);
    }

    void Forward()
    {
        for (auto& c : components)
            if (c->IsAxonKind())
                c->ClearActivity();
        m_cost = 0.0;
        const int outputs = out->GetRows();
        for (int t = 0; t < kSteps; ++t) {
            for (int i = 0; i < kInputs; ++i)
                *in->ActivityAt(i) = inputs[static_cast<std::size_t>(t * kInputs + i)];
            desired.row = &targets[static_cast<std::size_t>(t * outputs)];
            if (delay)
                delay->Fire();
            in->Fire();
            out->StepFrameBack();
            for (int i = 0; i < outputs; ++i) {
                const double e = static_cast<double>(desired.row[i]) - *out->ActivityAt(i);
                m_cost += 0.5 * e * e;
            }
            out->StepFrameForward();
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
    std::function<void(Axon&)> setParameters;
};

template <class T> std::function<std::unique_ptr<Axon>(network::NetContext&)> Make()
{
    return [](network::NetContext& context) { return std::make_unique<T>(context); };
}

void SetAll(Axon& axon, std::initializer_list<float> values)
{
    int i = 0;
    for (float v : values)
        if (i < axon.GetWeightCount())
            *axon.WeightAt(i++) = v;
}

void ExpectNear(double analytic, double numeric, const std::string& what)
{
    EXPECT_NEAR(analytic, numeric, 2e-3 + 2e-2 * std::fabs(numeric)) << what;
}

} // namespace

TEST(GradientCheck, EveryDualMatchesFiniteDifferences)
{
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
        if (c.setParameters)
            c.setParameters(*chain.x);
        chain.Backward();

        // Every weighted forward component: its dual's sums are the negative cost gradient.
        for (auto& component : chain.components) {
            NetComponent* dual = chain.dualOf[component.get()];
            if (dual->GetWeightTotal() == 0)
                continue;
            ASSERT_EQ(dual->GetWeightTotal(), component->GetWeightTotal()) << component->GetTypeName();
            for (int j = 0; j < component->GetWeightTotal(); ++j) {
                float& w = *component->WeightAt(j);
                const float keep = w;
                const float up = keep + 1e-3f;
                const float down = keep - 1e-3f;
                w = up;
                const double costUp = chain.Cost();
                w = down;
                const double costDown = chain.Cost();
                w = keep;
                const double numeric = -(costUp - costDown) / (static_cast<double>(up) - down);
                ExpectNear(*dual->WeightAt(j), numeric,
                           std::string(component->GetTypeName()) + " weight " + std::to_string(j));
            }
        }
        // The error that reaches the input is the negative gradient with respect to each input.
        for (std::size_t k = 0; k < chain.inputs.size(); ++k) {
            float& v = chain.inputs[k];
            const float keep = v;
            v = keep + 1e-3f;
            const double costUp = chain.Cost();
            v = keep - 1e-3f;
            const double costDown = chain.Cost();
            const double numeric = -(costUp - costDown) / (static_cast<double>(keep + 1e-3f) - (keep - 1e-3f));
            v = keep;
            ExpectNear(chain.inputErrors[k], numeric, "input " + std::to_string(k));
        }
    }
}
