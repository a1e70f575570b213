/*
 * Passes change notices to listeners on the notifying thread and leaves the applying of pending
 * updates to a call on the main thread. A notice fans out in listener order and, if no update
 * operation is running, posts that call; otherwise the EndUpdate that brings the count to zero
 * posts it. One request waits at a time, and one that is handled while the handler is busy leads
 * to a further round. The update count lives under global lock 20, names and listeners under
 * mutexes of their own.
 */
#include "processing/services/NotificationCenter.h"

#include "processing/MainThreadDispatcher.h"
#include "processing/services/GlobalLockSet.h"

#include <algorithm>

namespace processing {

NotificationCenter::NotificationCenter(CGlobalLockSet& locks, MainThreadDispatcher* dispatcher)
    : m_locks(locks), m_dispatcher(dispatcher)
{
}

void NotificationCenter::AddListener(ChangeListener* listener, int order)
{
    std::unique_lock lock(m_listenersMutex);
    // upper_bound places a listener behind those of equal order, so orders 0, 2, 3 with a new 2
    // become 0, 2, 2, 3 and registration order decides ties.
    const auto at = std::upper_bound(m_listeners.begin(), m_listeners.end(), order,
                                     [](int o, const Registered& r) { return o < r.order; });
    m_listeners.insert(at, {listener, order});
}

void NotificationCenter::RemoveListener(ChangeListener* listener)
{
    // The exclusive lock waits for running fan-outs, so once this returns no call to the listener
    // is under way and its owner may destroy it.
    std::unique_lock lock(m_listenersMutex);
    std::erase_if(m_listeners, [&](const Registered& r) { return r.listener == listener; });
}

void NotificationCenter::SetGroupInstanceLookup(std::function<std::vector<long long>(long long)> lookup)
{
    m_groupInstances = std::move(lookup);
}

void NotificationCenter::SetDataManagerHooks(std::function<void()> suspend, std::function<void()> resume)
{
    m_suspendData = std::move(suspend);
    m_resumeData = std::move(resume);
}

template <typename Call> void NotificationCenter::FanOut(Call&& call)
{
    std::shared_lock lock(m_listenersMutex);
    for (const Registered& r : m_listeners)
        call(*r.listener);
}

void NotificationCenter::NotifySeriesChanged(const foundation::SeriesNotice& notice)
{
    if (notice.dataId == 0 && notice.groupId == 0)
        return;
    FanOut([&](ChangeListener& l) { l.OnSeriesChanged(notice); });
    RequestIfIdle();
}

void NotificationCenter::NotifyFieldChanged(const foundation::FieldNotice& notice)
{
    if (notice.fieldId < 1)
        return;
    // The field itself is entered first and the lookup's answer is filtered against the list: for
    // field 7 and an answer of 5, 7, 9 the listeners hear of 7, 5 and 9, once each.
    std::vector<long long> fields{notice.fieldId};
    if ((notice.flags & ~kOwnFieldChangeFlags) != 0 && m_groupInstances) {
        for (long long id : m_groupInstances(notice.fieldId))
            if (std::find(fields.begin(), fields.end(), id) == fields.end())
                fields.push_back(id);
    }
    for (long long id : fields) {
        foundation::FieldNotice instance = notice;
        instance.fieldId = id;
        FanOut([&](ChangeListener& l) { l.OnFieldChanged(instance); });
    }
    RequestIfIdle();
}

void NotificationCenter::NotifyViewsOfSeriesChange(int slot, long long dataId, long long value)
{
    if (slot == 0)
        return;
    FanOut([&](ChangeListener& l) { l.OnSignalFieldChanged(slot, dataId, value); });
    RequestIfIdle();
}

void NotificationCenter::SetProcessingState(int code)
{
    FanOut([&](ChangeListener& l) { l.OnProcessingStateChange(code); });
}

void NotificationCenter::BeginUpdate(const std::string& name)
{
    m_locks.LockedIncrement(m_updateCount);
    if (!name.empty()) {
        std::lock_guard lock(m_stackMutex);
        m_updateStack.push_back(name);
    }
    if (m_suspendData)
        m_suspendData();
}

void NotificationCenter::EndUpdate(const std::string& name, bool skip)
{
    if (!skip) {
        m_locks.LockedDecrement(m_updateCount);
        std::lock_guard lock(m_stackMutex);
        const auto it = std::find(m_updateStack.begin(), m_updateStack.end(), name);
        if (it != m_updateStack.end())
            m_updateStack.erase(it);
    }
    // Runs even with skip. With two operations open, the first EndUpdate leaves a count of 1 and
    // requests nothing.
    if (GetUpdateCount() <= 0)
        RequestPendingUpdates(0);
    if (!skip && m_resumeData)
        m_resumeData();
}

std::int32_t NotificationCenter::GetUpdateCount() const
{
    GlobalLockHold hold(m_locks, CGlobalLockSet::kCounterLock);
    return m_updateCount;
}

std::string NotificationCenter::GetUpdateStackText() const
{
    std::string text = "(" + std::to_string(GetUpdateCount()) + ")";
    std::lock_guard lock(m_stackMutex);
    for (const std::string& name : m_updateStack)
        text += " " + name;
    return text;
}

void NotificationCenter::RequestIfIdle()
{
    if (GetUpdateCount() <= 0)
        RequestPendingUpdates(0);
}

void NotificationCenter::RequestPendingUpdates(int param)
{
    // exchange tests and claims the flag in one step, so of several threads one posts. The waiting
    // request keeps its own param; a later caller's is dropped.
    if (!m_dispatcher || m_requestPosted.exchange(true))
        return;
    m_dispatcher->Post([this, param, alive = std::weak_ptr<int>(m_alive)] {
        if (!alive.lock())
            return;
        // Cleared before the handler runs, so that a notice given during it can post a new request
        // instead of being lost.
        m_requestPosted.store(false);
        OnApplyPendingUpdates(param);
    });
}

void NotificationCenter::OnApplyPendingUpdates(int param)
{
    if (GetUpdateCount() != 0)
        return;
    // A listener that runs posted calls from inside its own call leads back here; the nested
    // request is noted and made up for afterwards.
    if (m_handlerBusy) {
        m_handlerAgain = true;
        return;
    }
    m_handlerBusy = true;
    m_handlerAgain = false;
    FanOut([&](ChangeListener& l) { l.OnApplyPendingUpdates(param != kTasksOnly); });
    m_handlerBusy = false;
    if (m_handlerAgain && GetUpdateCount() == 0)
        RequestPendingUpdates(0);
    m_handlerAgain = false;
}

} // namespace processing
