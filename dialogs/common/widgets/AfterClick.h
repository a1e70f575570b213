#pragma once

#include <functional>

class QObject;

namespace dialogs {

// Runs the function once the mouse button that is down has come up and the click's command (OK,
// Next, Cancel) has run on the release; at once, queued, when no button is down. Dropped with the
// owner.
void AfterMouseRelease(QObject* owner, std::function<void()> released);

// A box that a change of focus raises (a date moved to the first bar, a question about the typed
// time) while a mouse button is down would take the click that moved the focus: its button never
// hears the release, and OK or Next would need a second click. Such a box waits for the click: the
// command it was raised for tells it first (Flush) and goes on; a click elsewhere tells it after
// the release. Raised without a button down (Tab, Return), it is told at once.
class BoxAfterClick {
public:
    // The owner is the window the box belongs to: a box still waiting goes with it.
    void Raise(QObject* owner, std::function<void()> box);
    // Tells a waiting box now; what OK and Next call before they read the entries.
    void Flush();
    bool Waiting() const { return static_cast<bool>(m_waiting); }

private:
    std::function<void()> m_waiting;
};

} // namespace dialogs
