#include "network/components/searches/Momentum.h"

#include "network/components/data/DataAccess.h"
#include "network/components/ElementLoops.h"
#include "network/components/NetComponent.h"
#include "network/components/NetContext.h"
#include "network/components/data/Stream.h"

#include <algorithm>
#include <bit>
#include <cstdint>

Momentum::Momentum(network::NetContext& context) : Step(context)
{
    m_momentums.assign(1, m_baseMomentum);
    m_previousUpdates.assign(1, 0.0f);
}

void Momentum::SetWeightCount(int n)
{
    Step::SetWeightCount(n);
    m_previousUpdates.assign(static_cast<std::size_t>(m_weightCount), 0.0f);
    if (m_previousUpdateProbe)
        m_previousUpdateProbe->Configure(m_previousUpdates.data(), m_weightCount, 1);
    m_momentums.assign(m_individualMomentums ? static_cast<std::size_t>(m_weightCount) : 1, 0.0f);
    SetMomentum(m_baseMomentum);
    if (m_momentumProbe)
        m_momentumProbe->Configure(m_momentums.data(), static_cast<int>(m_momentums.size()), 1);
}

void Momentum::SetMomentum(float value)
{
    m_baseMomentum = value;
    std::fill(m_momentums.begin(), m_momentums.end(), value);
    DeliverMomentums();
}

void Momentum::SetIndividualMomentums(bool on)
{
    m_individualMomentums = on;
    SetWeightCount(m_weightCount);
}

void Momentum::SetMomentumProbe(DataAccess* probe)
{
    m_momentumProbe = probe;
    if (probe)
        probe->Configure(m_momentums.data(), static_cast<int>(m_momentums.size()), 1);
}

void Momentum::SetPreviousUpdateProbe(DataAccess* probe)
{
    m_previousUpdateProbe = probe;
    if (probe)
        probe->Configure(m_previousUpdates.data(), static_cast<int>(m_previousUpdates.size()), 1);
}

void Momentum::DeliverMomentums() const
{
    if (m_momentumProbe)
        m_momentumProbe->Deliver();
}

void Momentum::AddToMomentums(float x)
{
    for (float& a : m_momentums)
        a += x;
    DeliverMomentums();
}

void Momentum::ScaleMomentums(float x)
{
    for (float& a : m_momentums)
        a *= x;
    DeliverMomentums();
}

namespace {

// The momentum step over m weights; the step size and decay choices are made once per update
// rather than per weight. The weights, the gradient sums and the previous updates are separate
// arrays. Answers how many new weights are infinite or NaN (all exponent bits set), counted here
// where each weight is written anyway rather than in a second pass over them. Four weights go
// at a time in a loop written out, so that the few weights of a small layer do not pay the
// vectoriser's set-up and remainders at every update; each weight gets the operations of the
// plain loop. With Add, added[j] first joins g[j] as the dual's own sum would have joined it.
// Without FourAtATime every weight goes one at a time, which suits a bias layer's few weights
// whose sums its dual has only just written (measured faster there than reading them four at once).
template <bool Individual, bool Decay, bool Add = false, bool FourAtATime = true>
int MomentumSteps(float* __restrict w, float* __restrict g, float* __restrict previous, const float* __restrict eta,
                  float alpha, float decayRate, int m, const float* __restrict added = nullptr)
{
    using network::Float4;
    using network::Load4;
    using network::Store4;
    using Int4 = std::int32_t __attribute__((vector_size(16)));
    constexpr std::int32_t kExponent = 0x7f800000;
    Int4 nonFiniteLanes{};
    int j = 0;
    for (; FourAtATime && j + 4 <= m; j += 4) {
        const Float4 step = Individual ? Load4(eta + j) : network::Broadcast4(eta[0]);
        const Float4 gradient = Add ? Load4(g + j) + Load4(added + j) : Load4(g + j);
        const Float4 change = alpha * Load4(previous + j) + step * gradient;
        Store4(previous + j, change);
        const Float4 old = Load4(w + j);
        const Float4 updated = Decay ? old + change - decayRate * old : old + change;
        Store4(w + j, updated);
        Store4(g + j, Float4{});
        // A lane that compares true is -1.
        nonFiniteLanes += (std::bit_cast<Int4>(updated) & kExponent) == kExponent;
    }
    int nonFinite = -(nonFiniteLanes[0] + nonFiniteLanes[1] + nonFiniteLanes[2] + nonFiniteLanes[3]);
    for (; j < m; ++j) {
        const float gradient = Add ? g[j] + added[j] : g[j];
        const float change = alpha * previous[j] + eta[Individual ? j : 0] * gradient;
        previous[j] = change;
        const float updated = Decay ? w[j] + change - decayRate * w[j] : w[j] + change;
        w[j] = updated;
        g[j] = 0.0f;
        nonFinite += (std::bit_cast<std::uint32_t>(updated) & 0x7f800000u) == 0x7f800000u;
    }
    return nonFinite;
}

// AddBackwardProducts with each visited weight stepped as MomentumSteps steps it, right after
// its old value has joined the backward sum. Each weight is read and written once, so stepping it
// before the other products are summed changes nothing they read. Two columns left over go two
// rows at a time in one register, as a small layer's last columns would otherwise go one weight
// at a time. Without Accumulated every gradient sum is known to be +0: 0 + x y is added all the
// same (the sum's bits), but the sums are neither read nor written back.
template <bool Individual, bool Decay, bool Accumulated = true>
int BackwardSteps(float* __restrict r, float* __restrict g, float* __restrict w, float* __restrict previous,
                  const float* __restrict eta, float alpha, float decayRate, const float* __restrict x,
                  const float* __restrict y, int rows, int columns)
{
    using network::Float4;
    using network::Load4;
    using network::Store4;
    using Int4 = std::int32_t __attribute__((vector_size(16)));
    constexpr std::int32_t kExponent = 0x7f800000;
    Int4 nonFiniteLanes{};
    int nonFinite = 0;
    // The weights at at .. at + 3 (in whatever rows and columns), their backward products
    // product = old * xj; answers the stepped weights.
    auto step4 = [&](auto load, auto store, Float4 xj, Float4 yi, Float4& product) {
        const Float4 old = load(w);
        product = old * xj;
        const Float4 gradient = (Accumulated ? load(g) : Float4{}) + xj * yi;
        const Float4 stepSize = Individual ? load(eta) : network::Broadcast4(eta[0]);
        const Float4 change = alpha * load(previous) + stepSize * gradient;
        store(previous, change);
        const Float4 updated = Decay ? old + change - decayRate * old : old + change;
        store(w, updated);
        if constexpr (Accumulated)
            store(g, Float4{});
        nonFiniteLanes += (std::bit_cast<Int4>(updated) & kExponent) == kExponent;
    };
    auto step1 = [&](std::ptrdiff_t at, float xj, float yi, float& a) {
        const float old = w[at];
        a += old * xj;
        const float gradient = (Accumulated ? g[at] : 0.0f) + xj * yi;
        const float change = alpha * previous[at] + eta[Individual ? at : 0] * gradient;
        previous[at] = change;
        const float updated = Decay ? old + change - decayRate * old : old + change;
        w[at] = updated;
        if constexpr (Accumulated)
            g[at] = 0.0f;
        nonFinite += (std::bit_cast<std::uint32_t>(updated) & 0x7f800000u) == 0x7f800000u;
    };
    int i = 0;
    for (; i + 4 <= columns; i += 4) {
        Float4 a = Load4(r + i);
        const Float4 yi = Load4(y + i);
        for (int j = 0; j < rows; ++j) {
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(j) * columns + i;
            Float4 product;
            step4([at](const float* p) { return Load4(p + at); }, [at](float* p, Float4 v) { Store4(p + at, v); },
                  network::Broadcast4(x[j]), yi, product);
            a += product;
        }
        Store4(r + i, a);
    }
    if (i + 2 <= columns) {
        // Lanes: columns i and i + 1 of row j, then of row j + 1.
        Float4 a{r[i], r[i + 1], 0.0f, 0.0f};
        const Float4 yi{y[i], y[i + 1], y[i], y[i + 1]};
        int j = 0;
        for (; j + 2 <= rows; j += 2) {
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(j) * columns + i;
            const std::ptrdiff_t next = at + columns;
            Float4 product;
            step4([at, next](const float* p) { return network::Load2x2(p + at, p + next); },
                  [at, next](float* p, Float4 v) { network::Store2x2(p + at, p + next, v); },
                  Float4{x[j], x[j], x[j + 1], x[j + 1]}, yi, product);
            a += network::LowPair(product);
            a += network::HighPair(product);
        }
        float a0 = a[0];
        float a1 = a[1];
        if (j < rows) {
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(j) * columns + i;
            step1(at, x[j], y[i], a0);
            step1(at + 1, x[j], y[i + 1], a1);
        }
        r[i] = a0;
        r[i + 1] = a1;
        i += 2;
    }
    nonFinite -= nonFiniteLanes[0] + nonFiniteLanes[1] + nonFiniteLanes[2] + nonFiniteLanes[3];
    for (; i < columns; ++i) {
        float a = r[i];
        for (int j = 0; j < rows; ++j)
            step1(static_cast<std::ptrdiff_t>(j) * columns + i, x[j], y[i], a);
        r[i] = a;
    }
    return nonFinite;
}

} // namespace

void Momentum::MomentumUpdate(NetComponent* forward)
{
    GradientSearch::Update(forward);
    float* g = Gradients();
    const int m = std::min(UpdateCount(forward), static_cast<int>(m_previousUpdates.size()));
    if (m > 0) {
        float* w = forward->WeightAt(0);
        float* previous = m_previousUpdates.data();
        const float* eta = m_stepSizes.data();
        const float alpha = m_momentums[0];
        const int nonFinite = WithStepKind(m, [&](auto individual, auto decay) {
            return MomentumSteps<individual, decay>(w, g, previous, eta, alpha, m_decayRate, m);
        });
        // Every weight was written and all are finite: the check after the update can skip its scan.
        m_leftFinite = nonFinite == 0 && m == forward->GetWeightTotal();
    }
    DeliverPreviousUpdates();
}

Momentum::PreparedSteps Momentum::StepArrays(NetComponent* forward, int rows, int columns)
{
    // An external record updates in place of the built-in rule, so the dual may not step for it.
    if (!m_stepByDual || !forward || rows < 1 || columns < 0 || m_external.IsSet())
        return {};
    const int m = std::min(UpdateCount(forward), static_cast<int>(m_previousUpdates.size()));
    const long long n = columns > 0 ? static_cast<long long>(rows) * columns : rows;
    if (n != m)
        return {};
    return {forward,
            Gradients(),
            forward->WeightAt(0),
            m_previousUpdates.data(),
            rows,
            columns,
            m,
            m == forward->GetWeightTotal() && !m_gradient->GetWeightProbe() && !m_gradient->GetExtraWeightProbe() &&
                !forward->GetWeightProbe() && !forward->GetExtraWeightProbe(),
            false};
}

int Momentum::BackwardStep(const PreparedSteps& p, float* r, const float* x, const float* y)
{
    const float* eta = m_stepSizes.data();
    const float alpha = m_momentums[0];
    return WithStepKind(p.m, [&](auto individual, auto decay) {
        if (p.zeroSums)
            return BackwardSteps<individual, decay, false>(r, p.g, p.w, p.previous, eta, alpha, m_decayRate, x, y,
                                                           p.rows, p.columns);
        return BackwardSteps<individual, decay>(r, p.g, p.w, p.previous, eta, alpha, m_decayRate, x, y, p.rows,
                                                p.columns);
    });
}

int Momentum::AddedStep(const PreparedSteps& p, const float* added)
{
    const float* eta = m_stepSizes.data();
    const float alpha = m_momentums[0];
    return WithStepKind(p.m, [&](auto individual, auto decay) {
        return MomentumSteps<individual, decay, true, false>(p.w, p.g, p.previous, eta, alpha, m_decayRate, p.m, added);
    });
}

bool Momentum::StepWithBackward(NetComponent* forward, float* r, const float* x, const float* y, int rows, int columns)
{
    if (m_dualStepped)
        return false;
    const PreparedSteps p = StepArrays(forward, rows, columns);
    if (!p.forward || p.columns < 1)
        return false;
    NoteStep(p, BackwardStep(p, r, x, y));
    return true;
}

bool Momentum::StepWithAddedGradients(NetComponent* forward, const float* added, int n)
{
    if (m_dualStepped || !added)
        return false;
    const PreparedSteps p = StepArrays(forward, n, 0);
    if (!p.forward)
        return false;
    NoteStep(p, AddedStep(p, added));
    return true;
}

bool Momentum::PrepareDualSteps(NetComponent* forward, int rows, int columns)
{
    m_prepared = StepArrays(forward, rows, columns);
    if (!m_prepared.forward)
        return false;
    const float* g = m_prepared.g;
    m_prepared.zeroSums =
        std::all_of(g, g + m_prepared.m, [](float v) { return std::bit_cast<std::uint32_t>(v) == 0; });
    return true;
}

bool Momentum::StepPrepared(float* r, const float* x, const float* y)
{
    if (!m_prepared.forward || m_prepared.columns < 1)
        return false;
    if (m_dualStepped) {
        // A second backward firing before the update: the plain products add to the sums.
        m_prepared.zeroSums = false;
        return false;
    }
    NoteStep(m_prepared, BackwardStep(m_prepared, r, x, y));
    return true;
}

bool Momentum::StepPreparedAdded(const float* added)
{
    if (!m_prepared.forward || m_prepared.columns != 0 || m_dualStepped)
        return false;
    NoteStep(m_prepared, AddedStep(m_prepared, added));
    return true;
}

void Momentum::UpdateExternal(NetComponent* forward)
{
    network::SearchCall call = StepCall(forward, network::SearchCall::Kind::Momentum);
    call.momentum = m_momentums[0];
    call.previousUpdates = m_previousUpdates.data();
    ComputeThroughRecord(call);
    ClearGradients();
    DeliverPreviousUpdates();
}

void Momentum::UpdateExternalAccess()
{
    Step::UpdateExternalAccess();
    if (m_external.IsSet()) {
        m_prepared = {};
        m_dualStepped = false;
    }
}

void Momentum::Update(NetComponent* forward)
{
    if (m_dualStepped) {
        // The dual has stepped the weights already; what is left of the update is its record.
        m_dualStepped = false;
        GradientSearch::Update(forward);
        m_leftFinite = m_dualNonFinite == 0 && forward && m_dualStepCount == forward->GetWeightTotal();
        DeliverPreviousUpdates();
        return;
    }
    MomentumUpdate(forward);
}

void Momentum::Reset()
{
    std::fill(m_previousUpdates.begin(), m_previousUpdates.end(), 0.0f);
    {
        network::QuietScope quiet(m_context);
        DeliverPreviousUpdates();
    }
    std::fill(m_momentums.begin(), m_momentums.end(), m_baseMomentum);
    Step::Reset();
}

void Momentum::ReadArray(network::Stream& file, std::vector<float>& values) const
{
    const int n = file.ReadInt();
    const int limit = std::min(GradientCount(), static_cast<int>(values.size()));
    for (int i = 0; i < n; ++i) {
        const float value = file.ReadFloat();
        if (i < limit)
            values[static_cast<std::size_t>(i)] = value;
    }
}

void Momentum::WriteArray(network::Stream& file, const std::vector<float>& values) const
{
    const int n = std::min(GradientCount(), static_cast<int>(values.size()));
    file.WriteInt(GradientCount(), " ");
    for (int i = 0; i < GradientCount(); ++i)
        file.WriteReal(i < n ? values[static_cast<std::size_t>(i)] : 0.0f, " ");
}

void Momentum::ReadParameters(network::Stream& file, std::uint16_t version)
{
    if (version >= 124)
        ReadArray(file, m_previousUpdates);
}

void Momentum::WriteParameters(network::Stream& file)
{
    WriteArray(file, m_previousUpdates);
    file.Write("\n\n");
}
