#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace feeds {

// A periodic timer on a thread of its own: calls the function once per period until stopped.
// Stop may be called from inside the function (the thread then ends after the call).
class SecondTimer {
public:
    SecondTimer() = default;
    SecondTimer(const SecondTimer&) = delete;
    SecondTimer& operator=(const SecondTimer&) = delete;
    ~SecondTimer();

    bool Start(std::chrono::milliseconds period, std::function<void()> tick);
    void Stop();
    bool IsRunning() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_running = false;
};

} // namespace feeds
