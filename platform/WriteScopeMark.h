#pragma once

#include <functional>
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

// A refusal injected at the opening of an outermost write scope, for the tests of what a refused
// write leaves behind: the fault is asked with the scope's name (a savepoint's, or
// "BeginTrans:<owner>" for an owner transaction) and answers the refusal, if any: a busy file past
// the patience (SQLITE_BUSY, another program's hold) or a full disk (SQLITE_FULL, what waiting
// cannot mend), raised before anything is written. Process-wide; none is set unless a test sets
// one (an empty function takes it away).
enum class InjectedRefusal { kNone, kBusy, kDiskFull };
using WriteScopeFault = std::function<InjectedRefusal(std::string_view scope)>;
void SetWriteScopeFault(WriteScopeFault fault);
// Throws the injected refusal when the fault names the scope; nothing otherwise.
void CheckWriteScopeFault(std::string_view scope);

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
