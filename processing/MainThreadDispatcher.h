#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace processing {

// Where background threads hand work to the main thread. Workers never touch the user interface:
// what they want shown is posted here, and the main thread runs it in the order posted. The program
// implements it with a queued invocation on its event loop; tests use QueuedMainThreadDispatcher.
class MainThreadDispatcher {
public:
    MainThreadDispatcher() = default;
    MainThreadDispatcher(const MainThreadDispatcher&) = delete;
    MainThreadDispatcher& operator=(const MainThreadDispatcher&) = delete;
    virtual ~MainThreadDispatcher() = default;

    // Queues the call for the main thread; callable from any thread, never blocks on the main thread.
    virtual void Post(std::function<void()> call) = 0;
};

// A plain queue: posted calls wait until the owner (a test, a headless run) drains them on the
// thread it treats as the main thread.
class QueuedMainThreadDispatcher : public MainThreadDispatcher {
public:
    void Post(std::function<void()> call) override
    {
        // Told under the lock: once its call can be seen, a poster is done with the dispatcher,
        // which the owner may then end.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(std::move(call));
        m_posted.notify_all();
    }
    // Waits until a call is queued or longest has passed, as an event loop sleeps until its next
    // event; true when a call is queued.
    bool WaitForCall(std::chrono::microseconds longest)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_posted.wait_for(lock, longest, [&] { return !m_calls.empty(); });
    }

    // Runs the calls queued when it is called (not those they post in turn, so that a call which
    // re-posts itself cannot hold the drain); returns how many ran.
    std::size_t Drain()
    {
        std::deque<std::function<void()>> calls;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            calls.swap(m_calls);
        }
        for (auto& call : calls)
            call();
        return calls.size();
    }

    // Drains round after round until nothing is queued or maxRounds rounds have run; returns how
    // many calls ran.
    std::size_t DrainAll(int maxRounds = 1000)
    {
        std::size_t count = 0;
        for (int round = 0; round < maxRounds; ++round) {
            const std::size_t ran = Drain();
            if (ran == 0)
                break;
            count += ran;
        }
        return count;
    }

    std::size_t Pending() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls.size();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_calls;
};

} // namespace processing
