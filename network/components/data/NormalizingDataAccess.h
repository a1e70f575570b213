#pragma once

#include "network/components/data/BufferedDataAccess.h"

#include <vector>

// A buffered view with per-channel scale and offset coefficients, mapping values between raw and
// normalised units on their way to or from their destination.
class NormalizingDataAccess : public BufferedDataAccess {
public:
    NormalizingDataAccess() = default;

    using BufferedDataAccess::Configure;
    // The inherited configure, then coefficient and output arrays of one entry per element (their
    // contents are the owner's to fill).
    void Configure(int rows, int columns) override;

    // output[i] = (data[i] - offset[i]) / scale[i] when the channel count equals the count.
    void Normalize();
    // data[i] = data[i] x scale[i] + offset[i] in place, under the same condition.
    void Denormalize();

    void SetNormalize(bool on) { m_normalize = on; }
    bool GetNormalize() const { return m_normalize; }
    int GetChannelCount() const { return m_channelCount; }
    float* Scale() { return m_scale.data(); }
    float* Offset() { return m_offset.data(); }
    float* Output() { return m_output.data(); }

protected:
    bool m_normalize = false;
    int m_channelCount = 0;
    std::vector<float> m_output;
    std::vector<float> m_scale;
    std::vector<float> m_offset;
};
