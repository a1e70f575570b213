#pragma once

#include "processing/tasks/ProcessingSwitch.h"

#include <string>
#include <vector>

namespace testsupport {

// The processing switch, recorded: whether processing is stopped as the test sets it and as the
// stops and restarts leave it, each asked for in switches as "stop" or "restart" (also handed to
// Switched, for a fake host that logs them among its other calls). A refused stop or restart
// (canStop, canRestart) answers false and changes nothing. A fake host derives from it beside its
// host interface.
class RecordingProcessingSwitch : public virtual processing::ProcessingSwitch {
public:
    bool IsProcessingStopped() const override { return stopped; }
    bool StopProcessing() override
    {
        Switched("stop");
        if (!canStop)
            return false;
        stopped = true;
        return true;
    }
    bool RestartProcessing() override
    {
        Switched("restart");
        if (!canRestart)
            return false;
        stopped = false;
        return true;
    }
    virtual void Switched(const std::string& entry) { switches.push_back(entry); }

    bool stopped = false;
    bool canStop = true;
    bool canRestart = true;
    std::vector<std::string> switches;
};

} // namespace testsupport
