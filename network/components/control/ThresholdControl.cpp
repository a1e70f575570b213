/*
 * Smooths each delivery into a running buffer and compares that buffer with a threshold that moves
 * whenever the control acts. Test and TestExternal both go through the virtual Smooth, so each
 * call advances the running average by one delivery. Both Configure overloads resize the buffer
 * and refill it with the start value, which drops the history gathered so far.
 */
#include "network/components/control/ThresholdControl.h"

#include "network/components/NetContext.h"

#include <cmath>

float* ThresholdControl::Smooth(const float* values)
{
    if (!m_smoothing)
        return nullptr;
    float* s = m_smoothing->GetData();
    const int n = m_smoothing->GetCount();
    for (int i = 0; i < n && values; ++i) {
        const float v = m_absolute ? std::fabs(values[i]) : values[i];
        // Alpha is the weight of the history: with alpha 0.7 and a stored 1.0, deliveries of 0
        // give 0.7 and then 0.49.
        s[i] = v * (1.0f - m_alpha) + m_alpha * s[i];
    }
    m_smoothing->Deliver();
    return s;
}

bool ThresholdControl::Test(const float* data)
{
    const float* s = Smooth(data);
    const int n = m_smoothing ? m_smoothing->GetCount() : 0;
    if (!s || n == 0)
        return false;
    const float t = m_threshold;
    switch (m_testMode) {
    case kEvery:
        // The comparisons are negated so that a NaN counts as a failure on either side of the
        // threshold.
        for (int i = 0; i < n; ++i)
            if (m_below ? !(s[i] <= t) : !(s[i] >= t))
                return false;
        return true;
    case kAny:
        for (int i = 0; i < n; ++i)
            if (m_below ? s[i] < t : s[i] > t)
                return true;
        return false;
    case kMean: {
        float sum = 0.0f;
        for (int i = 0; i < n; ++i)
            sum += s[i];
        const float mean = sum / static_cast<float>(n);
        return m_below ? mean < t : mean >= t;
    }
    default:
        return false;
    }
}

bool ThresholdControl::TestExternal(const float* data)
{
    network::ControlCall call;
    // Without a smoothing buffer the record is handed null values and a count of 0.
    call.values = Smooth(data);
    call.count = m_smoothing ? m_smoothing->GetCount() : 0;
    call.rows = m_rows;
    call.columns = m_columns;
    call.threshold = m_threshold;
    call.below = m_below;
    call.testMode = m_testMode;
    return TestThroughRecord(call);
}

void ThresholdControl::FetchExternalData()
{
    network::ExternalShape shape;
    shape.rows = m_rows;
    shape.columns = m_columns;
    m_external.Describe(shape);
}

void ThresholdControl::Act()
{
    ControlAccess::Act();
    // The receivers act before the threshold moves. Multiplying 1.0 by a step of 0.9 gives 0.9 and
    // then 0.81; a multiplied step of 1 holds it still.
    m_threshold = m_multiplicative ? m_threshold * m_step : m_threshold + m_step;
    if (m_thresholdProbe)
        m_thresholdProbe->Deliver();
}

void ThresholdControl::SizeSmoothing()
{
    if (!m_smoothing)
        return;
    m_smoothing->Configure(m_rows, m_columns);
    m_smoothing->Fill(m_start);
}

void ThresholdControl::Configure(float* data, int rows, int columns)
{
    ControlAccess::Configure(data, rows, columns);
    SizeSmoothing();
}

void ThresholdControl::Configure(int rows, int columns)
{
    ControlAccess::Configure(rows, columns);
    SizeSmoothing();
}

void ThresholdControl::SetThreshold(float threshold)
{
    // Both are set, so Restart returns to this value and not to one moved by Act.
    m_threshold = m_initialThreshold = threshold;
    if (m_thresholdProbe)
        m_thresholdProbe->Deliver();
}

void ThresholdControl::SetSmoothingStart(float value)
{
    m_start = value;
    if (m_smoothing)
        m_smoothing->Fill(value);
}

void ThresholdControl::SetSmoothingBuffer(BufferedDataAccess* buffer)
{
    if (!buffer) {
        m_ownSmoothing = std::make_unique<BufferedDataAccess>();
        m_smoothing = m_ownSmoothing.get();
    } else if (buffer != m_smoothing) {
        // The test above matters here: handing back the control's own buffer must not delete it.
        m_ownSmoothing.reset();
        m_smoothing = buffer;
    }
    // This also runs when the same buffer is passed again, so the smoothing then starts over.
    SizeSmoothing();
}

void ThresholdControl::SetThresholdProbe(DataAccess* probe)
{
    m_thresholdProbe = probe;
    // The probe views m_threshold itself, so later changes only need a Deliver.
    if (probe)
        probe->Configure(&m_threshold, 1, 1);
}

void ThresholdControl::Restart()
{
    m_threshold = m_initialThreshold;
    if (m_thresholdProbe && m_context) {
        network::QuietScope quiet(*m_context);
        m_thresholdProbe->Deliver();
    }
    if (m_smoothing)
        m_smoothing->Fill(m_start);
}
