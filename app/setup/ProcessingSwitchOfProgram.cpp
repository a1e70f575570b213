#include "app/setup/ProcessingSwitchOfProgram.h"

#include "app/OrvantaApp.h"
#include "app/setup/ProcessingControl.h"

namespace app {

bool ProcessingSwitchOfProgram::IsProcessingStopped() const
{
    ProcessingControl& processing = m_appOfSwitch.Processing();
    if (m_switchCaller == Caller::Client)
        return !processing.HasManagers() || processing.IsProcessingStopped();
    return processing.IsProcessingStopped();
}

// Both callers switch quietly: the user's toggle tells the user how its stop went, and a box
// nobody asked for would keep a client's call waiting for the user.
bool ProcessingSwitchOfProgram::StopProcessing()
{
    ProcessingControl& processing = m_appOfSwitch.Processing();
    if (m_switchCaller == Caller::Client && !processing.HasManagers())
        return false;
    return processing.StopProcessing(true);
}

bool ProcessingSwitchOfProgram::RestartProcessing()
{
    ProcessingControl& processing = m_appOfSwitch.Processing();
    if (m_switchCaller == Caller::Client && !processing.HasManagers())
        return false;
    return processing.RestartProcessing(true);
}

} // namespace app
