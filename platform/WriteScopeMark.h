#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The write scopes (savepoints and owner transactions, outermost and nested, of any connection)
// open on the calling thread, the outermost first. A scope holds or waits for the file's write
// lock, so no event loop may run while one is open: a call served in that loop (a client's, a
// timer's) would wait for the lock its own thread holds.
void NoteWriteScopeOpened(std::string_view name);
void NoteWriteScopeClosed(std::string_view name);
const std::vector<std::string>& OpenWriteScopes();

// Marks, while it lives, a write the user started that waits on the user's answer before it
// writes (ask first, then write). A client's write that arrives meanwhile is refused as busy:
// served, it would change what the user is being asked about.
class UserWriteWait {
public:
    explicit UserWriteWait(std::string what);
    ~UserWriteWait();
    UserWriteWait(const UserWriteWait&) = delete;
    UserWriteWait& operator=(const UserWriteWait&) = delete;
};

// Why a client's write cannot be served on the calling thread now; empty when it can.
std::string ClientWriteRefusal();

// The check of the test and CI builds: an event loop that runs on a thread with a write scope
// open ends the program at once, naming the loop and the scope. Off unless switched on.
void SetEventLoopCheck(bool on);
bool EventLoopCheckOn();
// Called where an event loop runs, or where a test's stand-in answers for one (a scripted box).
void CheckEventLoopAllowed(std::string_view loop);

} // namespace platform
