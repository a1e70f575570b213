/*
 * Delivers program events to the application object, which raises them to clients. Each public
 * raiser packs its arguments into one entry and passes it to Fire. On the main thread Fire raises
 * the event directly; on other threads it queues the entry and posts a request, after which
 * FireQueuedEvents sends the entries through Fire again. The mutex guards only the queue.
 */
#include "automation/app/AutoEventQueue.h"

#include "automation/AutomationHost.h"
#include "automation/app/AutoVQApplication.h"
#include "foundation/AppServices.h"
#include "foundation/GlobalLockState.h"
#include "foundation/Guarded.h"

namespace automation {

namespace {

std::int32_t ToInt(long value)
{
    // On Linux a long has 64 bits, so values outside the 32-bit range do not survive the
    // conversion.
    return static_cast<std::int32_t>(value);
}

} // namespace

// The constructing thread is recorded as the main thread, so the queue must be created there.
CAutoEventQueue::CAutoEventQueue(CAutoVQApplication& application, std::function<void()> post)
    : m_application(application), m_post(std::move(post)), m_mainThread(std::this_thread::get_id())
{
}

CAutoEventQueue::~CAutoEventQueue() = default;

bool CAutoEventQueue::Dropped() const
{
    return foundation::HoldsAnyGlobalLock() || m_application.Host().IsExiting() || !m_application.HasClients();
}

void CAutoEventQueue::FireAlert(long fieldId, double date, const std::string& text, bool latest)
{
    // The braces fill the entry by position: type, field, series, group, two dates, value4, text.
    // The order must match the struct and the reads in Fire.
    Fire({CAutoEventQueueEntry::kAlert, ToInt(fieldId), 0, 0, date, 0.0, latest ? 1 : 0, text});
}

void CAutoEventQueue::FireDataChanged(long dataId, long groupId, long flags, double first, double last)
{
    Fire({CAutoEventQueueEntry::kDataChanged, 0, ToInt(dataId), ToInt(groupId), first, last, ToInt(flags), {}});
}

void CAutoEventQueue::FireFieldChanged(long fieldId, long flags)
{
    Fire({CAutoEventQueueEntry::kFieldChanged, ToInt(fieldId), 0, 0, 0.0, 0.0, ToInt(flags), {}});
}

void CAutoEventQueue::FireImport(long code, long dataId, double date)
{
    Fire({CAutoEventQueueEntry::kImport, 0, ToInt(dataId), 0, date, 0.0, ToInt(code), {}});
}

void CAutoEventQueue::FireMessage(const std::string& text, int type, double date, long dataId, long groupId)
{
    Fire({CAutoEventQueueEntry::kMessage, 0, ToInt(dataId), ToInt(groupId), date, 0.0, type, text});
}

void CAutoEventQueue::FireProcessingState(long state)
{
    Fire({CAutoEventQueueEntry::kState, 0, 0, 0, 0.0, 0.0, ToInt(state), {}});
}

void CAutoEventQueue::Fire(const CAutoEventQueueEntry& entry)
{
    // Tested on the raising thread and again when a queued entry is fired, so an event queued
    // while clients listened is still dropped if they have gone.
    if (Dropped())
        return;
    if (!IsMainThread()) {
        Enqueue(entry);
        return;
    }
    CAutoVQApplication& app = m_application;
    // A failure of one event is reported and ends that event only.
    foundation::Guarded([&] {
        switch (entry.type) {
        case CAutoEventQueueEntry::kAlert:
            app.RaiseAlertEvent(entry.value1, entry.date1, entry.text, static_cast<short>(entry.value4 != 0));
            break;
        case CAutoEventQueueEntry::kDataChanged:
            app.RaiseDataChangedEvent(entry.value2, entry.value3, entry.value4, entry.date1, entry.date2);
            break;
        case CAutoEventQueueEntry::kFieldChanged:
            app.RaiseFieldChangedEvent(entry.value1, entry.value4);
            break;
        case CAutoEventQueueEntry::kImport:
            app.RaiseImportEvent(entry.value4, entry.value2, entry.date1);
            break;
        // One message raises two events, the second of which also carries the type.
        case CAutoEventQueueEntry::kMessage: {
            const auto type = static_cast<short>(entry.value4 & 0xFFFF);
            app.RaiseMessageEvent(entry.text, entry.date1, entry.value2, entry.value3);
            app.RaiseMessageEvent2(entry.text, type, entry.date1, entry.value2, entry.value3);
            break;
        }
        case CAutoEventQueueEntry::kState:
            app.RaiseProcessingStateEvent(entry.value4);
            break;
        default:
            break;
        }
    });
}

void CAutoEventQueue::Enqueue(CAutoEventQueueEntry entry)
{
    {
        // The lock ends before the post, so a post function that uses this queue does not meet a
        // mutex its own thread already holds.
        std::lock_guard lock(m_mutex);
        m_entries.push_back(std::move(entry));
    }
    if (m_post)
        m_post();
}

void CAutoEventQueue::FireQueuedEvents()
{
    // Returning here leaves the entries queued for a later call, whereas Fire would discard them
    // while a global lock is held.
    if (!IsMainThread() || foundation::HoldsAnyGlobalLock())
        return;
    for (;;) {
        CAutoEventQueueEntry entry;
        bool more = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_entries.empty())
                return;
            // The entry is removed before it is fired, so a handler that calls back into this
            // function continues with the next entry and does not repeat this one.
            entry = std::move(m_entries.front());
            m_entries.pop_front();
            more = !m_entries.empty();
        }
        Fire(entry);
        // Ends after the entry that was last when it was removed; anything queued during its
        // firing is left to the post made for it.
        if (!more)
            return;
    }
}

std::size_t CAutoEventQueue::QueuedCount() const
{
    // The count is a snapshot; other threads may append as soon as the lock is released.
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

} // namespace automation
