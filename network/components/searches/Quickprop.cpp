/*
 * Steps each weight by step size times gradient, or gives it a zero change when a bounded growth
 * factor and the last update say it would turn back. Update does this in place, while
 * UpdateExternal passes the same arrays through a SearchCall. Both rely on the gradients and
 * updates kept from the previous call, so resizing, Reset and the weight file handle that history
 * too.
 */
#include "network/components/searches/Quickprop.h"

#include "network/components/data/DataAccess.h"
#include "network/components/NetComponent.h"
#include "network/components/NetContext.h"
#include "network/components/data/Stream.h"

#include <algorithm>

Quickprop::Quickprop(network::NetContext& context) : Momentum(context)
{
    m_individualMomentums = true;
    // Sized again now that the flag is set, because Update writes a growth factor for each weight.
    SetWeightCount(m_weightCount);
}

void Quickprop::SetMomentum(float value)
{
    m_baseMomentum = value;
}

void Quickprop::SetWeightCount(int n)
{
    Momentum::SetWeightCount(n);
    // Even an unchanged count zeroes the history, and the storage may move, so the probe is
    // pointed at it again.
    m_previousGradients.assign(static_cast<std::size_t>(m_weightCount), 0.0f);
    if (m_previousGradientProbe)
        m_previousGradientProbe->Configure(m_previousGradients.data(), m_weightCount, 1);
}

void Quickprop::SetPreviousGradientProbe(DataAccess* probe)
{
    m_previousGradientProbe = probe;
    if (probe)
        probe->Configure(m_previousGradients.data(), static_cast<int>(m_previousGradients.size()), 1);
}

void Quickprop::DeliverPreviousGradients() const
{
    if (m_previousGradientProbe)
        m_previousGradientProbe->Deliver();
}

void Quickprop::Update(NetComponent* forward)
{
    // Goes past Momentum::Update, whose own step would otherwise move the weights as well.
    GradientSearch::Update(forward);
    float* g = Gradients();
    const int m = UpdateCount(forward);
    float* w = m > 0 ? forward->WeightAt(0) : nullptr;
    const float limit = m_baseMomentum;
    for (int j = 0; j < m; ++j) {
        float& a = m_momentums[m_individualMomentums ? static_cast<std::size_t>(j) : 0];
        float& delta = m_previousUpdates[static_cast<std::size_t>(j)];
        float& previous = m_previousGradients[static_cast<std::size_t>(j)];
        // Equal gradients divide by zero: an infinite factor is bounded below, an undefined one
        // fails the test and stops the weight.
        a = g[j] / (previous - g[j]);
        if (a > limit)
            a = limit;
        else if (a < -limit)
            a = -limit;
        // With limit 0.5, previous -0.1, g 0.2 and delta -0.01, a is -0.67, bounded to -0.5; the
        // sum -0.02 + 0.005 is negative, so delta becomes 0. With previous and delta both 0 the
        // sum is 0 and the plain step is taken.
        if (previous * g[j] + a * delta >= 0.0f)
            delta = StepSizeAt(j) * g[j];
        else
            delta = 0.0f;
        // Decay stays out of delta, so a stopped weight still decays.
        w[j] = Decayed(w[j], delta);
        previous = g[j];
    }
    {
        network::QuietScope quiet(m_context);
        DeliverPreviousUpdates();
        DeliverPreviousGradients();
    }
    float* all = Gradients();
    std::fill(all, all + GradientCount(), 0.0f);
    DeliverGradients();
}

void Quickprop::UpdateExternal(NetComponent* forward)
{
    network::SearchCall call = StepCall(forward, network::SearchCall::Kind::Quickprop);
    call.previousUpdates = m_previousUpdates.data();
    call.momentums = m_momentums.data();
    call.individualMomentums = m_individualMomentums;
    call.maximumGrowth = m_baseMomentum;
    call.previousGradients = m_previousGradients.data();
    ComputeThroughRecord(call);
    ClearGradients();
    {
        network::QuietScope quiet(m_context);
        DeliverPreviousUpdates();
        DeliverPreviousGradients();
    }
    DeliverGradients();
}

void Quickprop::Reset()
{
    std::fill(m_previousGradients.begin(), m_previousGradients.end(), 0.0f);
    {
        network::QuietScope quiet(m_context);
        DeliverPreviousGradients();
    }
    Momentum::Reset();
}

void Quickprop::ReadParameters(network::Stream& file, std::uint16_t version)
{
    // Must mirror WriteParameters: this array comes before Momentum's section. Older files leave
    // the current values alone.
    if (version >= 124)
        ReadArray(file, m_previousGradients);
    Momentum::ReadParameters(file, version);
}

void Quickprop::WriteParameters(network::Stream& file)
{
    WriteArray(file, m_previousGradients);
    file.Write("\n");
    Momentum::WriteParameters(file);
}
