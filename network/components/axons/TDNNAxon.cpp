/*
 * Moves the delay line on by one tap per step: the memory component shows the previous output
 * frame, and Activate copies its tap k - 1 into the current tap k. Tap 0 is not written there. Any
 * change of taps or input count recomputes the output count and reallocates, which also attaches
 * the memory to the ring again. Position changes go to the memory as well as to the axon, so that
 * the lag is kept.
 */
#include "network/components/axons/TDNNAxon.h"

#include "network/components/data/DataAccess.h"
#include "network/components/data/Stream.h"
#include "network/components/SizeProduct.h"

#include <algorithm>

TDNNAxon::TDNNAxon(network::NetContext& context) : Axon(context), m_memory(std::make_unique<NetComponent>(context))
{
    // Two frames: the current one and the one the memory views.
    m_frameCount = kDelay + 1;
}

TDNNAxon::~TDNNAxon()
{
    // The view is detached while the ring's owner still exists.
    m_memory->ShareActivityBuffer(nullptr, 0);
}

void TDNNAxon::SetTaps(int n)
{
    // Zero leaves the taps as they are, while a negative count becomes 1.
    if (n == 0 || n == m_taps)
        return;
    // The product is formed before any member changes, so a throw from it would leave the axon as
    // it was.
    const int outputs = network::SizeProduct(m_inputCount, std::max(n, 1));
    m_taps = std::max(n, 1);
    m_outputCount = outputs;
    ReallocateActivity();
}

void TDNNAxon::Activate()
{
    const int n = m_inputCount;
    const float* m = m_memory->ActivityAt(0);
    // With 2 inputs and 3 taps, elements 2 and 3 take the previous elements 0 and 1, and elements
    // 4 and 5 take the previous 2 and 3.
    for (int k = 1; k < m_taps; ++k)
        for (int j = 0; j < n; ++j)
            m_current[k * n + j] = m[(k - 1) * n + j];
}

void TDNNAxon::ReallocateActivity()
{
    m_frameCount = std::max(m_frameCount, kDelay + 1);
    Axon::ReallocateActivity();
    // Attached after the allocation, since the ring may be a new one.
    m_memory->ShareActivityBuffer(this, kDelay);
}

void TDNNAxon::ReadWeights(network::Stream& file, std::uint16_t version)
{
    const int taps = ReadTaps(file);
    const Shape shape = ReadShape(file, taps);
    // Taps and size change together: the outputs are only ever the checked product.
    if (taps != m_taps || shape.rows != m_rows || shape.columns != m_columns) {
        m_taps = taps;
        m_rows = shape.rows;
        m_columns = shape.columns;
        // SetInputCount multiplies by m_taps, so the new taps must already be stored.
        SetInputCount(shape.rows * shape.columns);
    }
    // Taps and shape have been read by now, so this goes to NetComponent's reader and not to
    // Axon's.
    NetComponent::ReadWeights(file, version);
}

void TDNNAxon::WriteWeights(network::Stream& file)
{
    // The taps come first because ReadWeights reads them first.
    file.WriteInt(m_taps, "\n");
    Axon::WriteWeights(file);
}

void TDNNAxon::ReadParameters(network::Stream& file, std::uint16_t version)
{
    if (version > 123)
        ReadValues(file, m_memory->ActivityAt(0), m_outputCount);
}

void TDNNAxon::WriteParameters(network::Stream& file)
{
    WriteValues(file, m_memory->ActivityAt(0), m_memory->ActivityAt(0) ? m_outputCount : 0);
}

void TDNNAxon::NotifyActivityProbe()
{
    // The probe gets one row per tap, with the layer's own rows and columns flattened into its
    // columns.
    if (m_activityProbe)
        m_activityProbe->Configure(m_current, m_taps, m_rows * m_columns);
}

void TDNNAxon::SetInputCount(int n)
{
    const int outputs = network::SizeProduct(n, m_taps);
    m_inputCount = n;
    m_outputCount = outputs;
    ReallocateActivity();
}

void TDNNAxon::SetFrameCount(int n)
{
    // At the minimum of 2 frames a request for 1 returns here; from 5 frames, a request for 1 is
    // raised to 2 by ReallocateActivity.
    if ((m_frameCount == kDelay + 1 && n <= m_frameCount) || n == m_frameCount)
        return;
    m_frameCount = n;
    ReallocateActivity();
}

void TDNNAxon::ResetMemory()
{
    m_memory->ClearActivity();
}

void TDNNAxon::SaveActivityPosition()
{
    m_memory->SaveActivityPosition();
    Axon::SaveActivityPosition();
}

void TDNNAxon::RestoreActivityPosition()
{
    m_memory->RestoreActivityPosition();
    Axon::RestoreActivityPosition();
}

void TDNNAxon::StepActivityBack()
{
    m_memory->StepActivityBack();
    Axon::StepActivityBack();
}

void TDNNAxon::StepActivityForward()
{
    m_memory->StepActivityForward();
    Axon::StepActivityForward();
}
