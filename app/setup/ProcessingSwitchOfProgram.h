#pragma once

#include "processing/tasks/ProcessingSwitch.h"

namespace app {

class COrvantaApp;

// The processing switch over the program's task manager, shared by the hosts that offer it. The two
// callers have always differed: the start-of-day run stops quietly and reads a program without task
// manager as running; an automation client presses the user's own toggle (whose stop says how it
// went) and reads a program without task manager as stopped.
class ProcessingSwitchOfProgram : public virtual processing::ProcessingSwitch {
public:
    enum class Caller { StartOfDay, Client };

    ProcessingSwitchOfProgram(COrvantaApp& app, Caller caller) : m_appOfSwitch(app), m_switchCaller(caller) {}

    bool IsProcessingStopped() const override;
    bool StopProcessing() override;
    bool RestartProcessing() override;

private:
    // Toggles until processing is in the wanted state; false without a task manager or when it is not.
    bool ToggleTo(bool stopped);

    COrvantaApp& m_appOfSwitch;
    Caller m_switchCaller;
};

} // namespace app
