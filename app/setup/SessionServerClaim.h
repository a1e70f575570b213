#pragma once

#include <chrono>
#include <memory>

namespace platform {
class FileLock;
}

namespace app {

// One program of a session bus serves the automation name. The claim of that role is the first
// thing every start decides by, before any start-up work (a lock file of the bus in the user's
// runtime folder, held to the end), long before its server takes the name: a start made while
// another is still in its first moments sees that one's claim.
//
// The rule: a copy the bus starts for a client's call ("-automation") while another program of
// the session holds the claim or the name does not run. It waits until that program serves the
// name (the bus then hands it the client's call) and ends, taking no work directory and staying
// behind no bus; when that program lets the claim go without ever serving, this copy takes the
// claim and serves itself. A start of the user's always runs.
class SessionServerClaim {
public:
    // How long a client's copy waits for the holder of the claim to serve the name: about as long
    // as the bus keeps a client's call waiting for a started program.
    static constexpr std::chrono::milliseconds kServingPatience{25000};

    // Claims the role on the session bus for a start (clientStart: "-automation"). Null without a
    // session bus (or without a runtime folder for the claim): the start runs without one.
    static std::unique_ptr<SessionServerClaim> Take(bool clientStart,
                                                    std::chrono::milliseconds patience = kServingPatience);
    ~SessionServerClaim();
    SessionServerClaim(const SessionServerClaim&) = delete;
    SessionServerClaim& operator=(const SessionServerClaim&) = delete;

    // Whether the start goes on (the rule above); when not, it ends at once with code 0.
    bool StartRuns() const { return !m_another || !m_clientStart; }
    bool Held() const { return m_lock != nullptr; }
    // Another program of the session holds the claim or the name.
    bool HeldByAnother() const { return m_another; }

private:
    SessionServerClaim() = default;
    std::unique_ptr<platform::FileLock> m_lock;
    bool m_another = false;
    bool m_clientStart = false;
};

} // namespace app
