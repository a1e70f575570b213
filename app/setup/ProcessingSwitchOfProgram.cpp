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

bool ProcessingSwitchOfProgram::StopProcessing()
{
    if (m_switchCaller == Caller::Client)
        return ToggleTo(true);
    return m_appOfSwitch.Processing().StopProcessing(true);
}

bool ProcessingSwitchOfProgram::RestartProcessing()
{
    if (m_switchCaller == Caller::Client)
        return ToggleTo(false);
    return m_appOfSwitch.Processing().RestartProcessing(true);
}

bool ProcessingSwitchOfProgram::ToggleTo(bool stopped)
{
    ProcessingControl& processing = m_appOfSwitch.Processing();
    if (!processing.HasManagers())
        return false;
    if (processing.IsProcessingStopped() != stopped)
        processing.ToggleProcessing();
    return processing.IsProcessingStopped() == stopped;
}

} // namespace app
