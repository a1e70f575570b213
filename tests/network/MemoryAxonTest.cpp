// Activations of the axons, and the memory axons' taps against reference filters computed here
// independently in double precision.

#include "NetTestSupport.h"

#include "network/components/axons/GaussianAxon.h"
#include "network/components/axons/MultiplyAxon.h"
#include "network/components/axons/SoftMaxAxon.h"
#include "network/components/axons/WinnerTakeAllAxon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace nettest;

namespace {

// Feeds a sequence into an axon and returns the frame computed at each step.
std::vector<std::vector<float>> Feed(Axon& axon, const std::vector<std::vector<float>>& inputs)
{
    std::vector<std::vector<float>> outputs;
    for (const auto& x : inputs) {
        for (std::size_t j = 0; j < x.size(); ++j)
            *axon.ActivityAt(static_cast<int>(j)) = x[j];
        // Fire leaves the axon standing at the next frame, so the result is read one frame back
        // and the position is then restored. Without the step forward the next input would be
        // written over the frame just computed.
        axon.Fire();
        axon.StepFrameBack();
        outputs.emplace_back(axon.ActivityAt(0), axon.ActivityAt(0) + axon.GetOutputCount());
        axon.StepFrameForward();
    }
    return outputs;
}

std::vector<std::vector<float>> Sequence(int steps, int channels)
{
    std::vector<std::vector<float>> inputs(static_cast<std::size_t>(steps));
    // The phase of 1.7 and the offset of 0.1 per channel keep the channels different, so a value
    // stored under the wrong channel shows up in a comparison.
    for (int t = 0; t < steps; ++t)
        for (int j = 0; j < channels; ++j)
            inputs[static_cast<std::size_t>(t)].push_back(std::sin(0.9f * t + 1.7f * j) + 0.1f * j);
    return inputs;
}

// Reference filters over the whole history: taps[t][k][j].
using Taps = std::vector<std::vector<std::vector<double>>>;

Taps DelayLine(const std::vector<std::vector<float>>& x, int taps)
{
    const std::size_t n = x[0].size();
    Taps y(x.size(), std::vector<std::vector<double>>(static_cast<std::size_t>(taps), std::vector<double>(n, 0.0)));
    // Tap k at step t is the input of step t - k, and 0 while the sequence is younger than that:
    // tap 2 at step 1 is 0. Testing t >= k first keeps the unsigned t - k from wrapping round.
    for (std::size_t t = 0; t < x.size(); ++t)
        for (int k = 0; k < taps; ++k)
            for (std::size_t j = 0; j < n; ++j)
                y[t][static_cast<std::size_t>(k)][j] = t >= static_cast<std::size_t>(k) ? x[t - k][j] : 0.0;
    return y;
}

Taps GammaFilter(const std::vector<std::vector<float>>& x, int taps, const std::vector<double>& mu)
{
    const std::size_t n = x[0].size();
    const std::size_t K = static_cast<std::size_t>(taps);
    Taps y(x.size(), std::vector<std::vector<double>>(K, std::vector<double>(n, 0.0)));
    for (std::size_t t = 0; t < x.size(); ++t)
        for (std::size_t j = 0; j < n; ++j) {
            y[t][0][j] = x[t][j];
            for (std::size_t k = 1; k < K; ++k) {
                // Both terms come from step t - 1. A mu of 1 drops the second term and leaves a
                // pure delay; a mu of 1.6 gives it the factor -0.6, so the memory alternates in
                // sign as it fades.
                const double previousLower = t ? y[t - 1][k - 1][j] : 0.0;
                const double previousSame = t ? y[t - 1][k][j] : 0.0;
                y[t][k][j] = mu[j] * previousLower + (1.0 - mu[j]) * previousSame;
            }
        }
    return y;
}

Taps LaguerreFilter(const std::vector<std::vector<float>>& x, int taps, const std::vector<double>& mu)
{
    const std::size_t n = x[0].size();
    const std::size_t K = static_cast<std::size_t>(taps);
    Taps y(x.size(), std::vector<std::vector<double>>(K, std::vector<double>(n, 0.0)));
    for (std::size_t t = 0; t < x.size(); ++t)
        for (std::size_t j = 0; j < n; ++j) {
            const double u = mu[j];
            // Tap 0 is already recursive here, unlike the gamma filter's. The root scales the
            // input, about 0.866 for u = 0.5, and needs u between -1 and 1 to stay real.
            y[t][0][j] = std::sqrt(1.0 - u * u) * x[t][j] + u * (t ? y[t - 1][0][j] : 0.0);
            // The taps must be computed in rising order, because tap k subtracts u times tap k - 1
            // of the same step. With u = 0 what is left is the lower tap one step ago, a plain
            // delay.
            for (std::size_t k = 1; k < K; ++k) {
                const double previousSame = t ? y[t - 1][k][j] : 0.0;
                const double previousLower = t ? y[t - 1][k - 1][j] : 0.0;
                y[t][k][j] = u * previousSame + previousLower - u * y[t][k - 1][j];
            }
        }
    return y;
}

} // namespace

TEST(MemoryAxon, TappedDelayLineHoldsThePastInputs)
{
    network::NetContext context;
    TDNNAxon axon(context);
    axon.SetTaps(3);
    axon.SetRows(2);
    ASSERT_EQ(axon.GetOutputCount(), 6);
    // Tap 0 holds the newest frame and the channels stay together within a tap, so after the third
    // step the output reads {5, 6}, then {3, 4}, then {1, 2}.
    const auto out = Feed(axon, {{1, 2}, {3, 4}, {5, 6}});
    EXPECT_EQ(out[2], (std::vector<float>{5, 6, 3, 4, 1, 2}));
}

TEST(MemoryAxon, TapsMatchReferenceFilters)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TDNNAxon>(network::NetContext&)> make;
        std::vector<double> mu;
        std::function<Taps(const std::vector<std::vector<float>>&, int, const std::vector<double>&)> reference;
    };
    const Case cases[] = {
        {"TDNNAxon",
         [](network::NetContext& c) { return std::make_unique<TDNNAxon>(c); },
         {},
         [](const auto& x, int taps, const auto&) { return DelayLine(x, taps); }},
        {"GammaAxon",
         [](network::NetContext& c) { return std::make_unique<GammaAxon>(c); },
         {0.3, 1.0, 1.6},
         GammaFilter},
        {"LaguarreAxon",
         [](network::NetContext& c) { return std::make_unique<LaguarreAxon>(c); },
         {0.5, 0.0, -0.8},
         LaguerreFilter},
    };
    const int taps = 4;
    const auto x = Sequence(12, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        network::NetContext context;
        auto axon = c.make(context);
        axon->SetTaps(taps);
        axon->SetRows(3);
        for (std::size_t j = 0; j < c.mu.size(); ++j)
            *axon->WeightAt(static_cast<int>(j)) = static_cast<float>(c.mu[j]);
        const auto out = Feed(*axon, x);
        const Taps expected = c.reference(x, taps, c.mu);
        // Outputs are laid out tap by tap: tap 2 of channel 1 is at 2 * 3 + 1 = 7. The tolerance
        // allows for float arithmetic in the axon against the double reference.
        for (std::size_t t = 0; t < x.size(); ++t)
            for (int k = 0; k < taps; ++k)
                for (int j = 0; j < 3; ++j)
                    ASSERT_NEAR(out[t][static_cast<std::size_t>(k * 3 + j)],
                                expected[t][static_cast<std::size_t>(k)][static_cast<std::size_t>(j)], 2e-5)
                        << "t " << t << " tap " << k << " channel " << j;
    }
}

TEST(MemoryAxon, StartValuesMakePlainDelayLines)
{
    // Gamma starts at mu = 1 and Laguerre at mu = 0: both then equal the tapped delay line exactly.
    const auto x = Sequence(8, 2);
    network::NetContext context;
    TDNNAxon plain(context);
    GammaAxon gamma(context);
    LaguarreAxon laguerre(context);
    for (TDNNAxon* axon :
         {static_cast<TDNNAxon*>(&plain), static_cast<TDNNAxon*>(&gamma), static_cast<TDNNAxon*>(&laguerre)}) {
        axon->SetTaps(3);
        axon->SetRows(2);
    }
    EXPECT_EQ(*gamma.WeightAt(0), 1.0f);
    EXPECT_EQ(*laguerre.WeightAt(1), 0.0f);
    const auto expected = Feed(plain, x);
    // Exact comparison is possible because the extra terms vanish instead of rounding: gamma
    // multiplies its old value by 1 - 1 = 0, and Laguerre scales its input by the root of 1.
    EXPECT_EQ(Feed(gamma, x), expected);
    EXPECT_EQ(Feed(laguerre, x), expected);
}

TEST(MemoryAxon, ContextAndIntegratorFollowTheirRecursions)
{
    const auto x = Sequence(10, 2);
    const float gains[] = {0.3f, 0.9f};
    network::NetContext context;
    ContextAxon contextAxon(context);
    IntegratorAxon integrator(context);
    for (ContextAxon* axon : {&contextAxon, static_cast<ContextAxon*>(&integrator)}) {
        axon->SetRows(2);
        std::copy(gains, gains + 2, axon->WeightAt(0));
    }
    const auto c = Feed(contextAxon, x);
    const auto i = Feed(integrator, x);
    double yc[2] = {0, 0};
    double yi[2] = {0, 0};
    for (std::size_t t = 0; t < x.size(); ++t)
        for (int j = 0; j < 2; ++j) {
            // The right-hand yc and yi are still those of the previous step. For a constant input
            // the context settles at 1 / (1 - gain) times it, 10 for a gain of 0.9, while the
            // integrator settles at the input itself.
            yc[j] = x[t][j] + gains[j] * yc[j];
            yi[j] = (1 - gains[j]) * x[t][j] + gains[j] * yi[j];
            EXPECT_NEAR(c[t][j], yc[j], 1e-5);
            EXPECT_NEAR(i[t][j], yi[j], 1e-5);
        }
}

TEST(MemoryAxon, ParameterLimits)
{
    network::NetContext context;
    GammaAxon gamma(context);
    LaguarreAxon laguerre(context);
    ContextAxon contextAxon(context);
    const float nan = std::nanf("");
    struct Case {
        Axon* axon;
        float in[3];
        float out[3];
    };
    // Values outside the range move to the nearer limit, so 2.5 becomes 1.9 for gamma. NaN must
    // end at the lower limit; every comparison with it is false, so testing for too small or too
    // large would let it through.
    const Case cases[] = {
        {&gamma, {2.5f, 0.05f, nan}, {1.9f, 0.1f, 0.1f}},
        {&laguerre, {1.0f, -1.5f, nan}, {0.99f, -0.99f, -0.99f}},
        {&contextAxon, {1.2f, 0.0f, nan}, {0.99f, 0.01f, 0.01f}},
    };
    for (const Case& c : cases) {
        c.axon->SetRows(3);
        std::copy(c.in, c.in + 3, c.axon->WeightAt(0));
        c.axon->ClearInvalidWeights();
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(*c.axon->WeightAt(k), c.out[k]) << c.axon->GetTypeName() << " " << k;
    }
}

TEST(Axons, Activations)
{
    network::NetContext context;
    struct Case {
        std::function<std::unique_ptr<Axon>()> make;
        std::vector<float> weights;
        std::vector<float> x;
        std::vector<float> y;
    };
    const double e1 = std::exp(1.0);
    // Bias gives 1 + 0.5 = 1.5. Tanh adds its weight first, so -0.5 + 0.5 gives 0. Multiply pairs
    // the first half of its inputs with the second, 2 * 4 and 3 * 5. The winner that gets 1 is the
    // smallest input, -2, and of the two equal ones the lower index.
    const Case cases[] = {
        {[&] { return std::make_unique<BiasAxon>(context); }, {0.5f, -1}, {1, 2}, {1.5f, 1}},
        {[&] {
             auto a = std::make_unique<LinearAxon>(context);
             // Beta scales the input and not the weight: 2 * 1 + 0.5 = 2.5 and 2 * 2 - 1 = 3.
             a->SetBeta(2);
             return a;
         },
         {0.5f, -1},
         {1, 2},
         {2.5f, 3}},
        {[&] { return std::make_unique<TanhAxon>(context); },
         {0, 0.5f},
         {0.25f, -0.5f},
         {static_cast<float>(std::tanh(0.25)), 0}},
        {[&] { return std::make_unique<MultiplyAxon>(context); }, {}, {2, 3, 4, 5}, {8, 15}},
        {[&] { return std::make_unique<SoftMaxAxon>(context); },
         {},
         {0, 1},
         {static_cast<float>(1 / (1 + e1)), static_cast<float>(e1 / (1 + e1))}},
        {[&] { return std::make_unique<WinnerTakeAllAxon>(context); }, {}, {0.3f, -2, 4, -2}, {0, 1, 0, 0}},
        {[&] {
             auto a = std::make_unique<GaussianAxon>(context);
             // Both sums of input and weight are 0, so the two units respond equally, and
             // normalising to a total of 1 gives 0.5 each.
             a->SetNormalize(true);
             return a;
         },
         {0, -1},
         {0, 1},
         {0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        auto axon = c.make();
        axon->SetRows(static_cast<int>(c.x.size()));
        SCOPED_TRACE(axon->GetTypeName());
        // The output count can differ from the rows: multiply turns 4 rows into 2 outputs. The
        // test stops here on a mismatch, because the loop below indexes the frame by y.
        ASSERT_EQ(axon->GetOutputCount(), static_cast<int>(c.y.size()));
        if (!c.weights.empty())
            std::copy(c.weights.begin(), c.weights.end(), axon->WeightAt(0));
        const auto out = Feed(*axon, {c.x});
        for (std::size_t i = 0; i < c.y.size(); ++i)
            EXPECT_NEAR(out[0][i], c.y[i], 1e-6) << i;
    }
}
