#pragma once

#include "network/components/axons/Axon.h"

class DataAccess;

// Sets its winning element to 1 and every other to 0: the largest element when the maximum flag
// is set, else the smallest (the first on ties). A winner probe receives the winner's index.
class WinnerTakeAllAxon : public Axon {
public:
    explicit WinnerTakeAllAxon(network::NetContext& context) : Axon(context) {}

    void Activate() override;
    const char* GetTypeName() const override { return "WinnerTakeAllAxon"; }

    void SetMaximum(bool maximum) { m_maximum = maximum; }
    bool GetMaximum() const { return m_maximum; }
    // The probe views the winner index (as a float), 1 x 1.
    void SetWinnerProbe(DataAccess* probe);
    float GetWinner() const { return m_winner; }

private:
    bool m_maximum = false;
    float m_winner = 0.0f;
    DataAccess* m_winnerProbe = nullptr;
};
