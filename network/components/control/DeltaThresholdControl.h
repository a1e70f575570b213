#pragma once

#include "network/components/control/ThresholdControl.h"

#include <vector>

// A threshold control on the changes of the values between deliveries rather than the values.
class DeltaThresholdControl : public ThresholdControl {
public:
    explicit DeltaThresholdControl(network::NetContext& context) : ThresholdControl(context) {}

    float* Smooth(const float* values) override;
    void Configure(float* data, int rows, int columns) override;
    void Configure(int rows, int columns) override;

private:
    void SizeDifferences();

    std::vector<float> m_previous;
    std::vector<float> m_differences;
};
