#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace automation {

class CAutoVQApplication;

// One event raised away from the main thread and waiting to be fired there.
struct CAutoEventQueueEntry {
    // The event types of the queue.
    enum Type : std::int32_t { kAlert = 0, kDataChanged = 1, kFieldChanged = 2, kImport = 3, kMessage = 4, kState = 5 };

    std::int32_t type = 0;
    std::int32_t value1 = 0; // field id (alert, field changed)
    std::int32_t value2 = 0; // data series id
    std::int32_t value3 = 0; // group id
    double date1 = 0.0;      // alert, first changed, import or message date
    double date2 = 0.0;      // last changed date
    std::int32_t value4 = 0; // latest flag, change flags, import code, message type or state code
    std::string text;        // alert or message text
};

// Carries the program's events to the automation clients. The raisers call the fire operations
// on any thread: on the main thread the event goes to the clients at once; on another it is
// queued and the main thread is asked (post) to fire the queue. An event is dropped while the
// raising thread holds a global lock, while no client listens and once the exit has begun.
class CAutoEventQueue {
public:
    // post asks the main thread to call FireQueuedEvents once (from any thread).
    CAutoEventQueue(CAutoVQApplication& application, std::function<void()> post);
    ~CAutoEventQueue();
    CAutoEventQueue(const CAutoEventQueue&) = delete;
    CAutoEventQueue& operator=(const CAutoEventQueue&) = delete;

    void FireAlert(long fieldId, double date, const std::string& text, bool latest);
    void FireDataChanged(long dataId, long groupId, long flags, double first, double last);
    void FireFieldChanged(long fieldId, long flags);
    void FireImport(long code, long dataId, double date);
    // Message type 5 is passed to clients as 0.
    void FireMessage(const std::string& text, int type, double date, long dataId, long groupId);
    void FireProcessingState(long state);

    void Enqueue(CAutoEventQueueEntry entry);
    // On the main thread: fires every queued entry, oldest first (each checked again for clients).
    void FireQueuedEvents();
    std::size_t QueuedCount() const;

private:
    bool IsMainThread() const { return std::this_thread::get_id() == m_mainThread; }
    bool Dropped() const;
    void Fire(const CAutoEventQueueEntry& entry);

    CAutoVQApplication& m_application;
    std::function<void()> m_post;
    std::thread::id m_mainThread;
    mutable std::mutex m_mutex; // held for one append or one removal, never while a client is called
    std::deque<CAutoEventQueueEntry> m_entries;
};

} // namespace automation
