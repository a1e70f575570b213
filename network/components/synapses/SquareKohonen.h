#pragma once

#include "network/components/synapses/Kohonen.h"

namespace network {

// A Kohonen map with the square neighbourhood rule: every unit within the radius of the winner
// (rows and columns both) moves towards the input by the learning rate. Shrinking the radius and
// the rate over the epochs (schedulers on their probes) lets the map order itself and then settle.
class SquareKohonen : public Kohonen {
public:
    explicit SquareKohonen(NetContext& context) : Kohonen(context) {}

    void UpdateNeighbourhood() override;
    const char* GetTypeName() const override { return "SquareKohonen"; }
};

} // namespace network
