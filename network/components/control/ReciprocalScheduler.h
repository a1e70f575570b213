#pragma once

#include "network/components/control/Scheduler.h"

// Lowers every positive value by the factor over the value each epoch: x = x - f / x; values at
// or below 0 are neither changed nor clamped.
class ReciprocalScheduler : public Scheduler {
public:
    void Schedule() override;
};
