#pragma once

#include "processing/tasks/ProcessingSwitch.h"

namespace app {

class COrvantaApp;

// The processing switch over the program's task manager, shared by the hosts that offer it. Both
// callers switch quietly (no box); they differ without a task manager: the start-of-day run reads
// that program as running, an automation client as stopped and its switch as failed.
class ProcessingSwitchOfProgram : public virtual processing::ProcessingSwitch {
public:
    enum class Caller { StartOfDay, Client };

    ProcessingSwitchOfProgram(COrvantaApp& app, Caller caller) : m_appOfSwitch(app), m_switchCaller(caller) {}

    bool IsProcessingStopped() const override;
    bool StopProcessing() override;
    bool RestartProcessing() override;

private:
    COrvantaApp& m_appOfSwitch;
    Caller m_switchCaller;
};

} // namespace app
