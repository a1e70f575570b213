#pragma once

#include "network/components/data/BufferedDataAccess.h"
#include "network/components/axons/LinearAxon.h"

// Radial units: y_i = exp(-s_i (x_i + c_i)^2) with one centre weight c and one width s per
// element; with the normalise flag the outputs are divided by their sum (0 when it is 0). The
// widths live in a buffer of their own (1 when allocated) and follow the centres in weight files.
class GaussianAxon : public LinearAxon {
public:
    explicit GaussianAxon(network::NetContext& context) : LinearAxon(context) {}

    void Activate() override;
    void ReallocateActivity() override;
    void ReadParameters(network::Stream& file, std::uint16_t version) override;
    void WriteParameters(network::Stream& file) override;
    const char* GetTypeName() const override { return "GaussianAxon"; }

    BufferedDataAccess& Widths() { return m_widths; }
    void SetNormalize(bool normalize) { m_normalize = normalize; }
    bool GetNormalize() const { return m_normalize; }

private:
    BufferedDataAccess m_widths;
    bool m_normalize = false;
};
