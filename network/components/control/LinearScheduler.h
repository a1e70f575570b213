#pragma once

#include "network/components/control/Scheduler.h"

// Adds the factor to every value each epoch: x = x + f.
class LinearScheduler : public Scheduler {
public:
    void Schedule() override;
};
