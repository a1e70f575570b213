/*
 * Runs a callback periodically on a worker thread that sleeps on a condition variable. Start, Stop
 * and the worker share m_running under m_mutex; clearing the flag and notifying ends the wait
 * early, without sitting out the period.
 */
#include "feeds/source/SecondTimer.h"

namespace feeds {

SecondTimer::~SecondTimer()
{
    Stop();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool SecondTimer::Start(std::chrono::milliseconds period, std::function<void()> tick)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_running)
        return true;
    if (m_thread.joinable()) {
        // A thread that stopped itself is collected before the next one starts.
        lock.unlock();
        m_thread.join();
        lock.lock();
    }
    m_running = true;
    try {
        m_thread = std::thread([this, period, tick = std::move(tick)] {
            std::unique_lock<std::mutex> inner(m_mutex);
            while (m_running) {
                if (m_wake.wait_for(inner, period, [this] { return !m_running; }))
                    break;
                // The lock is dropped for the call, since tick may use Stop or IsRunning, which
                // lock the same non-recursive mutex. The next wait begins after tick returns: a
                // 1000 ms period with a 200 ms tick fires about every 1200 ms.
                inner.unlock();
                tick();
                inner.lock();
            }
        });
    } catch (const std::system_error&) {
        m_running = false;
        return false;
    }
    return true;
}

void SecondTimer::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
    }
    m_wake.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool SecondTimer::IsRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

} // namespace feeds
