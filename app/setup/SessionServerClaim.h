#pragma once

#include <memory>

namespace platform {
class FileLock;
}

namespace app {

// One program of a session bus serves the automation name. Every start claims that role before it
// opens anything (a lock file of the bus in the user's runtime folder, held to the end), long
// before its server takes the name. A copy the bus starts for a client's call ("-automation") while
// another program of the session holds the claim or the name ends at once: that program answers
// the client, and the copy takes no work directory and stays behind no bus.
class SessionServerClaim {
public:
    // Claims the role on the session bus. Null without a session bus (or without a runtime folder
    // for the claim); otherwise the claim, empty when another program of the session has it or
    // owns the name.
    static std::unique_ptr<SessionServerClaim> Take();
    ~SessionServerClaim();
    SessionServerClaim(const SessionServerClaim&) = delete;
    SessionServerClaim& operator=(const SessionServerClaim&) = delete;

    bool Held() const { return m_lock != nullptr; }
    // Another program of the session holds the claim or the name.
    bool HeldByAnother() const { return m_another; }

private:
    SessionServerClaim() = default;
    std::unique_ptr<platform::FileLock> m_lock;
    bool m_another = false;
};

} // namespace app
