#pragma once

#include <condition_variable>
#include <mutex>

namespace app {

class CNotificationWindow;

// The door through which worker threads reach one of the frame's notification windows. A worker
// calls the window only between Enter and Leave; Close shuts the door and returns once no worker
// is inside, so the window may be freed right after it. Callers on the main thread do not pass
// the door (a window that closes itself from inside a call would wait for itself).
class ReceiverGate {
public:
    explicit ReceiverGate(CNotificationWindow* window) : m_window(window) {}
    ReceiverGate(const ReceiverGate&) = delete;
    ReceiverGate& operator=(const ReceiverGate&) = delete;

    CNotificationWindow* Window() const { return m_window; }

    // Counts a caller in; false once the gate is closed (the window must not be called then).
    bool Enter()
    {
        const std::lock_guard lock(m_lock);
        if (m_closed)
            return false;
        ++m_callers;
        return true;
    }
    void Leave()
    {
        const std::lock_guard lock(m_lock);
        if (--m_callers == 0)
            m_idle.notify_all();
    }
    // Refuses new callers and waits for those inside. Must not be called by a caller inside, nor
    // while holding a lock that a caller needs to get out.
    void Close()
    {
        std::unique_lock lock(m_lock);
        m_closed = true;
        m_idle.wait(lock, [this] { return m_callers == 0; });
    }

    // Calls the window through the gate (nothing once closed).
    template <typename Call> void Pass(Call&& call)
    {
        if (!Enter())
            return;
        struct Exit {
            ReceiverGate& gate;
            ~Exit() { gate.Leave(); }
        } exit{*this};
        call(*m_window);
    }

private:
    CNotificationWindow* const m_window;
    std::mutex m_lock;
    std::condition_variable m_idle;
    int m_callers = 0;     // under m_lock: workers inside the window
    bool m_closed = false; // under m_lock
};

} // namespace app
