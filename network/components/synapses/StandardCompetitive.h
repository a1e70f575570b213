#pragma once

#include "network/components/synapses/Competitive.h"

// Competitive learning that moves the winner towards the input by the learning rate, or away from
// it when an own target says the winner is wrong (its entry below 0.5).
class StandardCompetitive : public Competitive {
public:
    explicit StandardCompetitive(network::NetContext& context) : Competitive(context) {}

    void MoveWinner() override;
    const char* GetTypeName() const override { return "StandardCompetitive"; }
};
