#pragma once

#include "database/pool/WorkDirectoryGate.h"

namespace app {

class COrvantaApp;

// The work-directory gate over the application object, shared by the hosts that offer it. Each
// caller opens as it always has: the start-of-day run creates what is missing, an automation client
// only opens what is there, and the background managers never open, they only ask. The managers
// run on any thread and learn of a held portfolio on the main thread only (elsewhere the pool
// refuses them).
class WorkDirectoryGateOfProgram : public virtual database::WorkDirectoryGate {
public:
    enum class Caller { StartOfDay, Client, Managers };

    WorkDirectoryGateOfProgram(COrvantaApp& app, Caller caller) : m_appOfGate(app), m_gateCaller(caller) {}

    bool EnsureWorkDirectoryOpen() override;
    bool IsPortfolioHeldForOperation() const override;

private:
    COrvantaApp& m_appOfGate;
    Caller m_gateCaller;
};

} // namespace app
