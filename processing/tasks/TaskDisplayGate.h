#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace processing {

class TaskDisplay;

// The task manager's way to its display: any thread holds the display for the length of a call,
// and a new display (or none) replaces it only once no other thread is inside a call of the old
// one, so that the windows can go as soon as the replacement returns. A call of the display never
// waits for another thread, so the replacement waits only for calls that are already running.
class TaskDisplayGate {
public:
    class Hold {
    public:
        Hold() = default;
        Hold(Hold&& other) noexcept : m_gate(other.m_gate), m_display(other.m_display)
        {
            other.m_gate = nullptr;
            other.m_display = nullptr;
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        Hold& operator=(Hold&&) = delete;
        ~Hold()
        {
            if (m_gate)
                m_gate->Leave();
        }
        explicit operator bool() const { return m_display != nullptr; }
        TaskDisplay* operator->() const { return m_display; }
        TaskDisplay& operator*() const { return *m_display; }

    private:
        friend class TaskDisplayGate;
        Hold(TaskDisplayGate* gate, TaskDisplay* display) : m_gate(gate), m_display(display) {}
        TaskDisplayGate* m_gate = nullptr;
        TaskDisplay* m_display = nullptr;
    };

    TaskDisplayGate() = default;
    TaskDisplayGate(const TaskDisplayGate&) = delete;
    TaskDisplayGate& operator=(const TaskDisplayGate&) = delete;

    // The display for one call; empty when there is none.
    Hold Enter()
    {
        const std::lock_guard lock(m_mutex);
        if (!m_display)
            return {};
        m_holders.push_back(std::this_thread::get_id());
        return {this, m_display};
    }

    // Returns once no other thread holds the old display; the calling thread's own holds (a call
    // of the display that led here) do not count.
    void Replace(TaskDisplay* display)
    {
        std::unique_lock lock(m_mutex);
        m_display = display;
        const std::thread::id self = std::this_thread::get_id();
        m_left.wait(lock, [&] {
            for (const std::thread::id& holder : m_holders)
                if (holder != self)
                    return false;
            return true;
        });
    }

private:
    void Leave()
    {
        {
            const std::lock_guard lock(m_mutex);
            const std::thread::id self = std::this_thread::get_id();
            for (auto it = m_holders.begin(); it != m_holders.end(); ++it)
                if (*it == self) {
                    m_holders.erase(it);
                    break;
                }
        }
        m_left.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_left;
    TaskDisplay* m_display = nullptr;       // under the mutex
    std::vector<std::thread::id> m_holders; // one entry per hold, under the mutex
};

} // namespace processing
