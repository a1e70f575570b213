/*
 * Feeds each element's previous output back through its own gain, reading the past frame from a
 * memory component that shares the axon's ring. Reallocation attaches that view once the ring is
 * in place. Position changes are applied to the memory and to the axon alike, so that the two stay
 * one step apart.
 */
#include "network/components/axons/ContextAxon.h"

#include "network/components/data/Stream.h"

#include <algorithm>

ContextAxon::ContextAxon(network::NetContext& context)
    : LinearAxon(context), m_memory(std::make_unique<NetComponent>(context))
{
    // 0.5 is the midpoint of the range 0.01 to 0.99 that ClearInvalidWeights allows.
    m_randomOffset = 0.5f;
}

ContextAxon::~ContextAxon()
{
    // Detaches the view while the axon whose ring it shares still exists.
    m_memory->ShareActivityBuffer(nullptr, 0);
}

void ContextAxon::Activate()
{
    const float* w = m_weights.data();
    const float* m = m_memory->ActivityAt(0);
    // With beta 1, gain 0.5, input 1 and memory 2 the output is 1 + 0.5 x 2 = 2.
    for (int i = 0; i < m_outputCount; ++i)
        m_current[i] = m_beta * (m_current[i] + w[i] * m[i]);
}

void ContextAxon::ReallocateActivity()
{
    // The memory views the previous frame, so the ring keeps at least delay + 1 frames.
    m_frameCount = std::max(m_frameCount, kDelay + 1);
    LinearAxon::ReallocateActivity();
    ClearInvalidWeights();
    // Attached last, because the call above may have replaced the ring.
    m_memory->ShareActivityBuffer(this, kDelay);
}

void ContextAxon::ClearInvalidWeights()
{
    for (float& w : OwnWeights()) {
        // A gain of 1.2 becomes 0.99; the negated test below also catches NaN, which becomes 0.01.
        if (w > 0.99f)
            w = 0.99f;
        else if (!(w >= 0.01f))
            w = 0.01f;
    }
    LinearAxon::ClearInvalidWeights();
}

void ContextAxon::ResetMemory()
{
    m_memory->ClearActivity();
}

void ContextAxon::SaveActivityPosition()
{
    m_memory->SaveActivityPosition();
    LinearAxon::SaveActivityPosition();
}

void ContextAxon::RestoreActivityPosition()
{
    m_memory->RestoreActivityPosition();
    LinearAxon::RestoreActivityPosition();
}

void ContextAxon::StepActivityBack()
{
    m_memory->StepActivityBack();
    LinearAxon::StepActivityBack();
}

void ContextAxon::StepActivityForward()
{
    m_memory->StepActivityForward();
    LinearAxon::StepActivityForward();
}

void ContextAxon::ReadParameters(network::Stream& file, std::uint16_t version)
{
    if (version > 123)
        ReadValues(file, m_memory->ActivityAt(0), m_outputCount);
}

void ContextAxon::WriteParameters(network::Stream& file)
{
    // Without a memory frame the count passed is 0.
    WriteValues(file, m_memory->ActivityAt(0), m_memory->ActivityAt(0) ? m_outputCount : 0);
}
