#pragma once

namespace foundation {

// Whether the calling thread holds any of the numbered global locks (AppServices::AcquireGlobalLock).
// Work that calls out of the program, such as automation events, is dropped while one is held.
bool HoldsAnyGlobalLock();

// Whether the calling thread's event loop lets only the user's input through now (the main thread
// under the progress window of an operation it runs itself). Calls from outside the program that
// arrive meanwhile are refused as busy, to be made again once the operation is over.
bool ServesInputOnly();
// Marks (or clears) the calling thread's input-only run.
void SetServesInputOnly(bool serving);

// Whether the calling thread is answering a call of an outside client now: what opens by itself
// for the user's own work (a task's progress window) stays closed for a client's, which nobody at
// the screen asked for.
bool AnswersClientCall();
// Marks the calling thread's answer to a client's call while it lives.
class ClientCallScope {
public:
    ClientCallScope();
    ~ClientCallScope();
    ClientCallScope(const ClientCallScope&) = delete;
    ClientCallScope& operator=(const ClientCallScope&) = delete;
};
// Marks, while it lives, what the calling thread does as caused by something the user did not do
// on the screen: the end of a window whose row was deleted from outside it (a client's delete),
// told by the one watch of such windows. A client's call (ClientCallScope) is such a cause too.
class ClientCauseScope {
public:
    ClientCauseScope();
    ~ClientCauseScope();
    ClientCauseScope(const ClientCauseScope&) = delete;
    ClientCauseScope& operator=(const ClientCauseScope&) = delete;
};
// Whether what the calling thread does now has an outside cause: it answers a client's call, or
// a ClientCauseScope lives. The user's input handled meanwhile (UserRequestScope) is the user's.
bool ClientCaused();
// Marks the handling of the user's own input while it lives. A client's call that waits in an
// event loop lets the user work meanwhile: what the user's input starts there is the user's
// request, not the call's, until it returns (a client's call made inside it is marked again).
class UserRequestScope {
public:
    UserRequestScope();
    ~UserRequestScope();
    UserRequestScope(const UserRequestScope&) = delete;
    UserRequestScope& operator=(const UserRequestScope&) = delete;

private:
    int m_outerCalls;
    int m_outerCauses;
};

} // namespace foundation
