/*
 * Moves each weight by step size times summed gradient, then clears the sums for the next round.
 * The step sizes live in one vector, holding a single shared entry or one per weight, and
 * StepSizeAt picks the entry. Update works in place, while UpdateExternal describes the same
 * arrays in a SearchCall, which derived searches extend with their own.
 */
#include "network/components/searches/Step.h"

#include "network/components/data/DataAccess.h"
#include "network/components/NetComponent.h"

#include <algorithm>

Step::Step(network::NetContext& context) : GradientSearch(context)
{
    AllocateStepSizes();
}

void Step::AllocateStepSizes()
{
    // Refills from the base size, so earlier additions and scalings are lost on every resize.
    m_stepSizes.assign(m_individualStepSizes ? static_cast<std::size_t>(m_weightCount) : 1, m_baseStepSize);
    if (m_stepSizeProbe)
        m_stepSizeProbe->Configure(m_stepSizes.data(), static_cast<int>(m_stepSizes.size()), 1);
}

void Step::DeliverStepSizes() const
{
    if (m_stepSizeProbe)
        m_stepSizeProbe->Deliver();
}

void Step::SetWeightCount(int n)
{
    GradientSearch::SetWeightCount(n);
    AllocateStepSizes();
}

void Step::SetIndividualStepSizes(bool on)
{
    m_individualStepSizes = on;
    // The virtual call lets derived searches rebuild their arrays too; in Quickprop it also zeroes
    // the previous gradients.
    SetWeightCount(m_weightCount);
}

void Step::Update(NetComponent* forward)
{
    GradientSearch::Update(forward);
    float* g = Gradients();
    const int m = UpdateCount(forward);
    float* w = m > 0 ? forward->WeightAt(0) : nullptr;
    for (int j = 0; j < m; ++j) {
        // With w 2, change 0.1 and decay rate 0.01, Decayed gives 2 + 0.1 - 0.02 = 2.08.
        w[j] = Decayed(w[j], StepSizeAt(j) * g[j]);
        g[j] = 0.0f;
    }
}

void Step::FetchExternalData()
{
    network::ExternalShape shape;
    shape.count = GradientCount();
    shape.individual = m_individualStepSizes;
    m_external.Describe(shape);
}

network::SearchCall Step::StepCall(NetComponent* forward, network::SearchCall::Kind kind)
{
    m_currentComponent = forward;
    const int m = UpdateCount(forward);
    network::SearchCall call;
    call.kind = kind;
    // The call borrows these pointers, so no array may be resized while it is in use.
    call.weights = m > 0 ? forward->WeightAt(0) : nullptr;
    call.weightTotal = m;
    call.gradients = Gradients();
    call.stepSizes = m_stepSizes.data();
    call.individualStepSizes = m_individualStepSizes;
    return call;
}

void Step::UpdateExternal(NetComponent* forward)
{
    network::SearchCall call = StepCall(forward, network::SearchCall::Kind::Step);
    ComputeThroughRecord(call);
    ClearGradients();
}

void Step::Reset()
{
    // A shared size of 0.1 scaled to 0.05 returns to 0.1 here; individual sizes keep their
    // adjusted values.
    if (!m_individualStepSizes)
        std::fill(m_stepSizes.begin(), m_stepSizes.end(), m_baseStepSize);
    GradientSearch::Reset();
}

void Step::SetStepSize(float value)
{
    m_baseStepSize = value;
    std::fill(m_stepSizes.begin(), m_stepSizes.end(), value);
    DeliverStepSizes();
}

void Step::AddToStepSizes(float x)
{
    for (float& eta : m_stepSizes)
        eta += x;
    DeliverStepSizes();
}

void Step::ScaleStepSizes(float x)
{
    for (float& eta : m_stepSizes)
        eta *= x;
    DeliverStepSizes();
}

void Step::SetStepSizeProbe(DataAccess* probe)
{
    m_stepSizeProbe = probe;
    if (probe)
        probe->Configure(m_stepSizes.data(), static_cast<int>(m_stepSizes.size()), 1);
}
