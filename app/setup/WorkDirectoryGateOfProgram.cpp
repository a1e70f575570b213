/*
 * Forwards the work-directory questions to the application object, with the opening mode picked by
 * the caller set at construction. The managers ask without opening, and off the main thread they
 * are told that no portfolio is held.
 */
#include "app/setup/WorkDirectoryGateOfProgram.h"

#include "app/OrvantaApp.h"
#include "app/platform/QtMainThreadDispatcher.h"

namespace app {

bool WorkDirectoryGateOfProgram::EnsureWorkDirectoryOpen()
{
    switch (m_gateCaller) {
    case Caller::StartOfDay:
        return m_appOfGate.EnsureWorkDirectoryOpen(kOpenAtStartup);
    case Caller::Client:
        return m_appOfGate.EnsureWorkDirectoryOpen(kOpenCheckOnly);
    case Caller::Managers:
        break;
    }
    return m_appOfGate.IsWorkDirectoryOpen();
}

bool WorkDirectoryGateOfProgram::IsPortfolioHeldForOperation() const
{
    if (m_gateCaller == Caller::Managers && !QtMainThreadDispatcher::IsMainThread())
        return false;
    return m_appOfGate.IsPortfolioHeldForOperation();
}

} // namespace app
