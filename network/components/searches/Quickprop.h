#pragma once

#include "network/components/searches/Momentum.h"

#include <vector>

// Quickprop: a weight steps by eta g unless the growth factor a = g / (g' - g), limited to the
// maximum growth factor (the base momentum), says the step would turn back against the previous
// one; g' is the previous gradient. The growth factors are kept as per-weight momentums.
class Quickprop : public Momentum {
public:
    explicit Quickprop(network::NetContext& context);

    // Stores the maximum growth factor only.
    void SetMomentum(float value) override;
    void SetWeightCount(int n) override;
    const char* GetPerformName() const override { return "performQuickprop"; }
    const char* GetTypeName() const override { return "Quickprop"; }
    void ReadParameters(network::Stream& file, std::uint16_t version) override;
    void WriteParameters(network::Stream& file) override;
    void Update(NetComponent* forward) override;
    void Reset() override;
    void UpdateExternal(NetComponent* forward) override;

    const std::vector<float>& PreviousGradients() const { return m_previousGradients; }
    // The probe views the previous gradients, m x 1.
    void SetPreviousGradientProbe(DataAccess* probe);

protected:
    void DeliverPreviousGradients() const;

    std::vector<float> m_previousGradients;
    DataAccess* m_previousGradientProbe = nullptr;
};
