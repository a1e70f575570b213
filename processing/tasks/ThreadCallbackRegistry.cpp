/*
 * Keeps one list for the whole process that links a thread to the task and function its callbacks
 * should reach. Every operation takes its key from the calling thread's own id, so a thread can
 * only set, clear or read its own entry.
 */
#include "processing/tasks/ThreadCallbackRegistry.h"

#include "foundation/AppServices.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace processing {

namespace {

constexpr int kRegistryLock = 2;

std::vector<std::unique_ptr<ThreadCallbackContext>>& registry()
{
    // Built on the first call. Callers reach the list only while holding the global lock, since
    // the vector has no locking of its own.
    static std::vector<std::unique_ptr<ThreadCallbackContext>> entries;
    return entries;
}

} // namespace

void RegisterThreadCallbackContext(CTask* task, CFunction* function)
{
    auto& app = foundation::App();
    if (!app.AcquireGlobalLock(kRegistryLock))
        return;
    auto& entries = registry();
    const auto self = std::this_thread::get_id();
    // Removing the old entry first keeps one entry per thread, so registering again replaces it
    // and the other two functions can stop at the first match. If the allocation below fails, the
    // previous task is gone too instead of lingering.
    std::erase_if(entries, [&](const auto& e) { return e->threadId == self; });
    try {
        entries.push_back(std::make_unique<ThreadCallbackContext>(ThreadCallbackContext{self, task, function}));
    } catch (const std::bad_alloc&) {
        // The thread is left without an entry; its callbacks then report nothing.
    }
    app.ReleaseGlobalLock(kRegistryLock);
}

void UnregisterThreadCallbackContext()
{
    auto& app = foundation::App();
    if (!app.AcquireGlobalLock(kRegistryLock))
        return;
    auto& entries = registry();
    const auto self = std::this_thread::get_id();
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e->threadId == self; });
    if (it != entries.end())
        entries.erase(it);
    app.ReleaseGlobalLock(kRegistryLock);
}

void GetThreadCallbackContext(CTask*& task, CFunction*& function)
{
    // Cleared before the lock is tried, so a refused lock and a thread without an entry both
    // answer two nulls.
    task = nullptr;
    function = nullptr;
    auto& app = foundation::App();
    if (!app.AcquireGlobalLock(kRegistryLock))
        return;
    const auto self = std::this_thread::get_id();
    for (const auto& e : registry())
        if (e->threadId == self) {
            // The pointers are used after the lock is released, and the list does not keep their
            // objects alive.
            task = e->task;
            function = e->function;
            break;
        }
    app.ReleaseGlobalLock(kRegistryLock);
}

} // namespace processing
