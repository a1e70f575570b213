#pragma once

#include "network/components/axons/BackTDNNAxon.h"

class TDNNAxon;

// Dual of GammaAxon: tap k + n at time t + 1 sends mu of its error to tap k and 1 - mu to itself
// at time t; the mu gradient of each input channel sums (y_k - y_(k+n)) m_(k+n).
class BackGammaAxon : public BackTDNNAxon {
public:
    explicit BackGammaAxon(network::NetContext& context) : BackTDNNAxon(context) {}

    void Activate() override;
    // One gradient per mu (the twin's input count), then the ring and the memory.
    void ReallocateActivity() override;
    const char* GetPerformName() const override { return "performBackGammaAxon"; }
    const char* GetTypeName() const override { return "BackGammaAxon"; }
};
