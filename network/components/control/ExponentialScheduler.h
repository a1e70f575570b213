#pragma once

#include "network/components/control/Scheduler.h"

// Multiplies every value by the factor each epoch: x = x f.
class ExponentialScheduler : public Scheduler {
public:
    void Schedule() override;
};
