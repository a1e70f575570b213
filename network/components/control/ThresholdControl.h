#pragma once

#include "network/components/control/ControlAccess.h"

#include <memory>

// A control that smooths the values it is delivered (s = v (1 - alpha) + alpha s, on absolute
// values by default) and tests them against a threshold: every value, any value or their mean,
// at or above it (or below it). Each time the condition holds and the receivers have been acted
// on, the threshold moves by its step (multiplied or added). The smoothing buffer must be set up
// (SetSmoothingBuffer) before the first delivery.
class ThresholdControl : public ControlAccess {
public:
    enum TestMode { kEvery = 0, kAny = 1, kMean = 2 };

    explicit ThresholdControl(network::NetContext& context) : ControlAccess(context) {}

    // The smoothed values (the smoothing buffer's array).
    virtual float* Smooth(const float* values);

    bool Test(const float* data) override;
    // The record's test on the smoothed values, with the shape, threshold, below flag and mode.
    bool TestExternal(const float* data) override;
    // Tells the record the rows and columns.
    void FetchExternalData() override;
    void Act() override;
    void Configure(float* data, int rows, int columns) override;
    void Configure(int rows, int columns) override;

    void SetThreshold(float threshold);
    float GetThreshold() const { return m_threshold; }
    void SetThresholdStep(float step) { m_step = step; }
    void SetMultiplicativeStep(bool on) { m_multiplicative = on; }
    void SetTestMode(int mode) { m_testMode = mode; }
    void SetBelow(bool below) { m_below = below; }
    void SetSmoothing(float alpha) { m_alpha = alpha; }
    void SetAbsoluteValue(bool on) { m_absolute = on; }
    void SetSmoothingStart(float value);
    // A different buffer replaces the current one (an own one is deleted); none creates an own
    // one. The buffer is then sized to this control and filled with the start value.
    void SetSmoothingBuffer(BufferedDataAccess* buffer);
    BufferedDataAccess* SmoothingBuffer() const { return m_smoothing; }
    void SetThresholdProbe(DataAccess* probe);
    // Threshold back to its initial value (notified quietly), smoothing restarted.
    void Restart();

protected:
    void SizeSmoothing();

    float m_threshold = 1.0f;
    float m_initialThreshold = 0.0f;
    float m_step = 1.0f;
    bool m_multiplicative = true;
    int m_testMode = kEvery;
    bool m_below = false;
    float m_alpha = 0.7f;
    float m_start = 1.0f;
    bool m_absolute = true;
    std::unique_ptr<BufferedDataAccess> m_ownSmoothing;
    BufferedDataAccess* m_smoothing = nullptr;
    DataAccess* m_thresholdProbe = nullptr;
};
