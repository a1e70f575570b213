// The task table: creation, order and removal of tasks, and the progress forwarders.

#include "processing/tasks/TaskManager.h"

#include "database/common/FieldTypes.h"
#include "foundation/AppServices.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/Period.h"
#include "processing/AllocatorTuning.h"
#include "processing/tasks/TaskHost.h"
#include "processing/tasks/TaskWorker.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace processing {

namespace {

// Global lock numbers for the host, which allows them to be taken in ascending order only: a
// thread holding the order lock may go on to take the table lock, but not the reverse. That is why
// an insertion gives the table lock back before it calls AddToOrder.
constexpr int kLockSlots = 10;
constexpr int kLockOrder = 11;
constexpr int kLockTable = 12;
// Lower than the table's capacity on purpose: the overflow state begins when the table is full and
// ends only when a removal leaves fewer than 100 processing tasks, so it does not flip on and off
// with each task around the full mark.
constexpr int kOverflowClearBelow = 100;
// Applies to the processing tasks in GetDisplayOrder; progress tasks are listed in addition to
// these 200.
constexpr int kDisplayOrderLimit = 200;
constexpr unsigned kRescanFields = 2;
// A mask of three bits (0x40, 0x10 and 0x04); RemoveTask tests it with a plain AND, so one of them
// set is enough.
constexpr std::uint32_t kAlertOrDisplayBits = 0x54;

// The id alone tells which table a task is in: three id ranges, one per table, and the slot index
// is the id minus the first id of its range. GetTask and RemoveTask rely on the ranges not
// overlapping.
bool isProgressId(int id)
{
    return id >= kFirstProgressId && id <= kLastProgressId;
}
bool isProcessingId(int id)
{
    return id >= kFirstProcessingId && id <= kLastProcessingId;
}
bool isChildId(int id)
{
    return id >= kFirstChildId && id <= kLastChildId;
}

} // namespace

// The liveness record is shared, not a plain member, because work posted to the main thread keeps
// a copy of it and may come up after the manager is gone.
CTaskManager::CTaskManager(TaskHost& host) : m_host(host), m_liveness(std::make_shared<Liveness>())
{
    KeepFreedMemoryForWorkers();
    for (auto& thread : m_slotThreads)
        thread = std::make_unique<CWorkerSlotThread>();
}

CTaskManager::~CTaskManager()
{
    DeleteAllThreads(0, false, true);
    // Workers whose threads still run forget the manager; their threads hold their tasks.
    for (const auto& link : m_links) {
        // The link's mutex is held while its manager pointer is cleared, so code that reads the
        // pointer under the same mutex sees either the whole manager or null.
        std::lock_guard guard(link->mutex);
        if (link->running)
            link->manager = nullptr;
    }
    // Work already posted but not yet run finds this flag cleared and does nothing.
    m_liveness->alive = false;
    DeleteStreamingRecords();
    // What a kept task (RemoveAllTasks' keepId) left: its child's link goes with the slots.
    for (auto& slot : m_childTasks)
        if (const TaskRef child = TakeFromSlot(slot))
            if (CTask* parent = child->GetParent())
                parent->ForgetChild(child.get());
    // Each remaining slot still owns a reference; the returned TaskRef is dropped at once, which
    // frees the task unless another holder, such as a running thread, has it.
    for (auto& slot : m_progressTasks)
        TakeFromSlot(slot);
    for (auto& slot : m_processingTasks)
        TakeFromSlot(slot);
}

// Picks the small lock that makes "read the pointer and count a reference" one step against "empty
// the slot and give its reference back". Without it a look-up could read a pointer, lose the
// processor, and count a reference on a task already freed. The stripe follows from the slot's
// address, so the same slot gives the same lock on every call.
std::mutex& CTaskManager::LookUpLockOf(const std::atomic<CTask*>& slot) const
{
    // Neighbouring slots of one table fall on different stripes.
    const auto word = reinterpret_cast<std::uintptr_t>(&slot) / sizeof(slot);
    return m_lookUp[word % kLookUpStripes].mutex;
}

void CTaskManager::StoreInSlot(std::atomic<CTask*>& slot, CTask* task)
{
    // Counted before the pointer can be seen: another thread could otherwise take the task out of
    // the slot and release a reference that was not yet added.
    task->AddReference();
    const std::lock_guard lookUp(LookUpLockOf(slot));
    slot = task;
}

// Empties a slot and hands its task over; an empty slot gives an empty TaskRef. The counts of
// tasks and the links between them are the caller's to adjust.
TaskRef CTaskManager::TakeFromSlot(std::atomic<CTask*>& slot)
{
    CTask* task = nullptr;
    {
        const std::lock_guard lookUp(LookUpLockOf(slot));
        task = slot.exchange(nullptr);
    }
    // The slot's reference passes to the caller, who gives it back when done with the task.
    TaskRef taken(task);
    // Released only after the TaskRef has counted its own: a task held by the slot alone goes from
    // 1 to 2 and back to 1, and so is not freed in between.
    if (task)
        task->ReleaseReference();
    return taken;
}

// May answer false. The caller must then leave the guarded data alone and must not call Unlock,
// which is why each use tests the answer.
bool CTaskManager::Lock(int n) const
{
    return m_host.AcquireGlobalLock(n);
}

void CTaskManager::Unlock(int n) const
{
    m_host.ReleaseGlobalLock(n);
}

void CTaskManager::Post(std::function<void()> work)
{
    // The closure holds its own share of the liveness record, so the test is valid even when the
    // manager has been deleted; only after it may the work touch the manager it captured.
    m_host.PostToMainThread([liveness = m_liveness, work = std::move(work)] {
        if (liveness->alive)
            work();
    });
}

void CTaskManager::PostAfter(int milliseconds, std::function<void()> work)
{
    // The same guard as in Post, needed all the more here since the delay gives the manager more
    // time to go away.
    m_host.PostToMainThreadAfter(milliseconds, [liveness = m_liveness, work = std::move(work)] {
        if (liveness->alive)
            work();
    });
}

void CTaskManager::AddDiagnostic(const std::string& text)
{
    constexpr int kSourceBWMode = -2;
    constexpr int kTypeDiagnostic = 5;
    if (m_host.IsDiagnosticMode())
        m_host.AddMessage(kSourceBWMode, text, kTypeDiagnostic);
}

// ---- creation ----

int CTaskManager::AddTask(int parentOrSlot, int kind, const std::string& caption, int stepTotal, bool noDetails)
{
    int parent = parentOrSlot;
    int slot = 1;
    // One argument carries two meanings: up to kProgressSlotBase it is a parent task id (0 for
    // none), above it a progress slot number. kProgressSlotBase + 3, for example, makes a task
    // without a parent in slot 3.
    if (parentOrSlot >= kProgressSlotBase + 1) {
        slot = parentOrSlot - kProgressSlotBase;
        parent = 0;
    }
    // The raw pointer is handed to InsertTask, which frees a refused task; no caller here may use
    // it afterwards, only the returned id.
    auto* task = new CTask(parent, kind, 0, 0, 0, stepTotal, 0, caption, slot, nullptr, &m_host);
    return InsertTask(task, false, noDetails);
}

int CTaskManager::AddFieldTask(int parentId, int kind, long fieldId, int stepTotal, int durationCap)
{
    auto* task = new CTask(parentId, kind, fieldId, 0, 0, stepTotal, durationCap, {}, 1, nullptr, &m_host);
    return InsertTask(task, false, false);
}

int CTaskManager::AddSeriesTask(int parentId, int kind, long seriesId, int stepTotal, const std::string& caption)
{
    auto* task = new CTask(parentId, kind, 0, seriesId, 0, stepTotal, 0, caption, 1, nullptr, &m_host);
    return InsertTask(task, false, false);
}

int CTaskManager::AddGroupTask(int parentId, int kind, long groupId, int stepTotal, const std::string& caption)
{
    auto* task = new CTask(parentId, kind, 0, 0, groupId, stepTotal, 0, caption, 1, nullptr, &m_host);
    return InsertTask(task, false, false);
}

int CTaskManager::AddSeriesOrGroupTask(int parentId, int kind, long seriesId, long groupId, int stepTotal,
                                       const std::string& caption)
{
    // A nonzero series id wins; the group id is then ignored.
    return seriesId != 0 ? AddSeriesTask(parentId, kind, seriesId, stepTotal, caption)
                         : AddGroupTask(parentId, kind, groupId, stepTotal, caption);
}

// Creates the task that recalculates a field on a worker thread. Slot number 0 is what sets it
// apart: InsertTaskIterating leaves such a task pending and puts it in the processing table, while
// the other creators pass a nonzero slot. Returns 0 when no task was stored.
int CTaskManager::AddFieldProcessingTask(long fieldId, CUDBDatabase* database, bool noRestart,
                                         bool countOnlyWhenOverflowing, bool rankBeforeTail)
{
    // During overflow such a field is only counted. The count still enters the overall progress,
    // and the data update requested when the overflow ends stands in for the tasks not created.
    if (m_overflow && countOnlyWhenOverflowing && !rankBeforeTail) {
        ++m_deferredCount;
        return 0;
    }
    // A field saved a moment ago still waits for its column: its task waits with it.
    WaitForColumn(fieldId);
    auto* task = new CTask(0, kKindProcessing, fieldId, 0, 0, -1, 0, {}, 0, database, &m_host);
    // A lower number is more urgent, so the task is placed one before the tail: with a tail of 40,
    // a task of 55 becomes 39 and a task of 30 keeps its 30. Being ahead of the tail also lets it
    // pass the capacity rule in InsertTaskIterating, which wants the tail's number to be strictly
    // greater.
    if (rankBeforeTail && Lock(kLockOrder)) {
        if (m_orderTail) {
            const int tail = m_orderTail->GetPriority();
            if (task->GetPriority() >= tail)
                task->SetCachedPriority(tail - 1);
        }
        // Given back before InsertTask, which takes the order lock itself.
        Unlock(kLockOrder);
    }
    return InsertTask(task, noRestart, false);
}

int CTaskManager::InsertTask(CTask* task, bool noRestart, bool noDetails)
{
    // A null task gives 0, the same answer as a refused one.
    if (!task)
        return 0;
    // Once stored, the task (and a parent looked up here) may be removed by force on another
    // thread at any moment: the insertion holds both until it is over, and ids are read under the
    // table lock that stored them. A task not stored is freed with this reference.
    const TaskRef held(task);
    return InsertTaskIterating(task, noRestart, noDetails);
}

// Sends the task down one of three ways: a progress task to the slot its id names, a child to a
// free child slot, a processing task through the capacity and same-field rules. Each way returns
// the id on success; whatever fails falls through to the end, where the task is marked removed and
// 0 is returned.
int CTaskManager::InsertTaskIterating(CTask* task, bool noRestart, bool noDetails)
{
    // A task with a slot number is the caller's own work already under way; one without waits for
    // StartPendingTasks to give it a worker.
    task->SetState(task->GetSlotNumber() != 0 ? kTaskRunning : kTaskPending);
    int id = 0;
    // A task that already has a positive id is refused, and so is one without a parent whose name
    // still needs a refresh.
    bool refused = task->GetId() > 0 || (task->GetParentId() == 0 && task->NeedsNameRefresh());
    if (!refused && task->GetParentId() == 0 && task->GetSlotNumber() == 0) {
        // While the series is streaming, processing types from 1 up to but not including
        // kProcessRecalculate are refused.
        const short type = task->GetProcessingType();
        if (type >= 1 && type < kProcessRecalculate && m_host.IsSeriesStreaming(task->GetSeriesId()))
            refused = true;
    }
    if (refused) {
    } else if (isProgressId(task->GetId())) {
        const int progressId = task->GetId();
        const int index = progressId - kFirstProgressId;
        bool stored = false;
        // The first look costs no lock; the second, under the table lock, decides, since another
        // thread may have filled the slot in between. A progress id names one fixed slot, so a
        // second task with that id is refused, not moved to another slot.
        if (!m_progressTasks[index] && Lock(kLockTable)) {
            if (!m_progressTasks[index]) {
                StoreInSlot(m_progressTasks[index], task);
                ++m_progressCount;
                stored = true;
            }
            Unlock(kLockTable);
        }
        if (stored) {
            if (!noDetails)
                if (const auto display = m_display.Enter())
                    display->ShowTaskDetails(progressId);
            AddToOrder(task, false);
            return progressId;
        }
    } else if (task->GetParentId() != 0) {
        // Held for the whole branch, because the parent may be removed on another thread while the
        // child is being linked.
        const TaskRef parent = GetTask(task->GetParentId());
        // A parent has at most one child in the table. A further one is not stored; in child
        // progress mode it counts as one step of the parent.
        if (parent && parent->GetChild()) {
            if (parent->IsChildProgressMode())
                parent->Advance(1);
        } else if (parent) {
            bool stored = false;
            // Allows three levels. With A at the top, B under A and C under B, C is accepted
            // because B's parent A has no parent; a task under C is not, because C's parent B has
            // one.
            const bool shallow = !parent->GetParent() || !parent->GetParent()->GetParent();
            if (m_childCount < kChildSlots && shallow && Lock(kLockTable)) {
                // Looked at again under the lock: the parent may have been removed meanwhile (its
                // removal would not see a child given to it now) or have got another child.
                const int state = parent->GetState();
                const bool gone = GetTask(task->GetParentId()) != parent || state == kTaskBeingRemoved ||
                                  state == kTaskRemoved || parent->GetChild();
                auto free = gone ? m_childTasks.end()
                                 : std::find_if(m_childTasks.begin(), m_childTasks.end(),
                                                [](const std::atomic<CTask*>& slot) { return slot.load() == nullptr; });
                if (gone) {
                } else if (free != m_childTasks.end()) {
                    // The id follows from the slot, free slot 5 giving kFirstChildId + 5, and
                    // GetTask turns it back into the index.
                    id = kFirstChildId + static_cast<int>(free - m_childTasks.begin());
                    task->SetId(id);
                    // Linked before it is listed: a look-up of the child finds its parent.
                    parent->SetChild(task);
                    StoreInSlot(*free, task);
                    ++m_childCount;
                    stored = true;
                } else {
                    // Every slot was found taken, so the count is set to full and the next
                    // insertion skips the lock and the search.
                    m_childCount = kChildSlots;
                }
                Unlock(kLockTable);
            }
            if (stored)
                return id;
            // A child that could not be stored stands for one step of the parent instead, so that
            // the parent's progress still moves.
            parent->Advance(1);
        }
    } else if (task->GetSlotNumber() == 0 && !m_disabled) {
        // Capacity: a more urgent task may push out a pending tail task.
        bool mayEnter = false;
        bool overflowRule = false;
        // The capacity rule holds when the table is full and also, while the overflow lasts, when
        // there is room but the order is not empty: otherwise a less urgent new task would slip in
        // ahead of the fields that were only counted.
        if (m_processingCount >= kProcessingSlots || (m_overflow && LockedOrderTail())) {
            overflowRule = true;
            m_overflow = true;
            TaskRef pushedOut; // held from under the order lock, where the table holds it
            if (Lock(kLockOrder)) {
                CTask* tail = m_orderTail;
                // Strictly greater: with a tail of 60 a task of 40 may enter, while another of 60
                // is only counted.
                if (tail && tail->GetPriority() > task->GetPriority()) {
                    // With a slot free nothing has to leave. With the table full the tail must
                    // give way, and only a pending one can; a tail that a worker has begun keeps
                    // its place.
                    if (m_processingCount < kProcessingSlots)
                        mayEnter = true;
                    else if (tail->GetState() == kTaskPending) {
                        pushedOut = TaskRef(tail);
                        mayEnter = true;
                    }
                }
                Unlock(kLockOrder);
            }
            if (pushedOut) {
                // Called after the order lock is given back: RemoveTask takes that lock itself,
                // and UnlinkTask refuses to work while the thread holds a global lock.
                RemoveTask(pushedOut->GetId(), false);
                ++m_deferredCount;
            }
        }
        TaskRef activeSameField;
        bool sameField = false;
        bool counted = false;
        // The choice of the slot, the same-field test and the store share one hold of the table
        // lock, so two threads cannot store the same field twice or choose the same slot.
        if (Lock(kLockTable)) {
            int freeIndex = -1;
            // The search goes on past the first free slot, because a task for the same field may
            // sit in a later one.
            for (int i = 0; i < kProcessingSlots; ++i) {
                CTask* t = m_processingTasks[static_cast<std::size_t>(i)];
                if (!t) {
                    if (freeIndex < 0)
                        freeIndex = i;
                    continue;
                }
                if (t->GetFieldId() == task->GetFieldId()) {
                    // One task per field. If the present one is still pending it will do the work
                    // anyway; if it is active it may have read old data, so it is noted here and
                    // asked to restart below, unless the caller passed noRestart.
                    sameField = true;
                    if (!noRestart && t->IsActive() && !t->IsCancelled() && !activeSameField)
                        activeSameField = TaskRef(t);
                }
            }
            if (freeIndex < 0) {
                ++m_deferredCount;
                m_overflow = true;
                counted = true;
            } else if (sameField) {
            } else if (overflowRule && !mayEnter) {
                ++m_deferredCount;
                counted = true;
            } else {
                // A free slot was found, so a count at capacity is too high; lowered by one, it
                // comes back to exactly kProcessingSlots after the increment.
                if (m_processingCount >= kProcessingSlots)
                    m_processingCount = kProcessingSlots - 1;
                // The first task in an empty table opens a new batch: start time, finished count
                // and streaming state are taken afresh for the overall progress and the closing
                // message in OnAllTasksDone.
                if (m_processingCount == 0 || m_batchStart == 0.0) {
                    m_batchStart = foundation::DateTime::Now().Value();
                    m_tasksDone = 0;
                    m_streamingAtBatchStart = m_host.IsStreaming();
                }
                StoreInSlot(m_processingTasks[static_cast<std::size_t>(freeIndex)], task);
                ++m_processingCount;
                id = freeIndex + kFirstProcessingId;
                task->SetId(id);
            }
            Unlock(kLockTable);
        }
        (void)counted;
        // Asked outside the table lock; the TaskRef taken under the lock keeps the task valid
        // until here.
        if (activeSameField)
            activeSameField->RequestCancel(true);
        if (id != 0) {
            AddToOrder(task, false);
            // While the manager is suspended the task stays in the table as pending.
            if (m_suspendCount == 0)
                StartPendingTasks();
            return id;
        }
    }
    // Reached by each refusal. The state and the zero id tell other holders that the task is in no
    // table; InsertTask's reference then frees it.
    task->SetState(kTaskRemoved);
    task->SetId(0);
    return 0;
}

// ---- table and order ----

TaskRef CTaskManager::GetTask(int id) const
{
    // Only chooses a slot; an id outside the three ranges, 0 included, gives an empty TaskRef.
    const std::atomic<CTask*>* slot = nullptr;
    if (isProgressId(id))
        slot = &m_progressTasks[static_cast<std::size_t>(id - kFirstProgressId)];
    else if (isProcessingId(id))
        slot = &m_processingTasks[static_cast<std::size_t>(id - kFirstProcessingId)];
    else if (isChildId(id))
        slot = &m_childTasks[static_cast<std::size_t>(id - kFirstChildId)];
    if (!slot)
        return nullptr;
    // Only the slot's stripe is locked, not the global table lock. So this can be called with or
    // without the table lock held, and frequent progress calls do not queue behind insertions. The
    // returned reference keeps the task valid, though it may leave the table at any time.
    const std::lock_guard lookUp(LookUpLockOf(*slot));
    return TaskRef(slot->load());
}

// Places a processing task in the linked list by priority and renumbers the rows. Progress tasks
// are not linked: they take the first rows in slot order, and the list follows them.
void CTaskManager::AddToOrder(CTask* task, bool quiet)
{
    if (!task || task->GetId() == 0)
        return;
    const bool progress = isProgressId(task->GetId());
    if (m_disabled && !progress)
        return;
    // A task already in the order is taken out first; linking it a second time would break its
    // neighbours' links.
    if (IsLinkedInOrder(task))
        UnlinkTask(task, true);
    if (!Lock(kLockOrder))
        return;
    // Its removal (under way on another thread) unlinks it under this lock after marking it:
    // linked now, it would stay in the order after it is freed.
    if (const int state = task->GetState(); state == kTaskBeingRemoved || state == kTaskRemoved) {
        Unlock(kLockOrder);
        return;
    }
    // Rows run on from one kind to the other: with two progress tasks and three processing tasks,
    // the first have rows 0 and 1 and the others 2, 3 and 4.
    int progressRows = 0;
    for (CTask* p : m_progressTasks)
        if (p) {
            if (progress)
                p->m_row = progressRows;
            ++progressRows;
        }
    if (!progress) {
        CTask* after = nullptr;
        const int priority = task->GetPriority();
        // The test passes equal priorities, so tasks of the same urgency keep their order of
        // arrival: a new 20 in 10, 20, 20, 30 goes after the second 20.
        for (CTask* t = m_orderHead; t && t->GetPriority() <= priority; t = t->m_next)
            after = t;
        task->m_previous = after;
        task->m_next = after ? after->m_next : m_orderHead;
        if (task->m_next)
            task->m_next->m_previous = task;
        else
            m_orderTail = task;
        if (after)
            after->m_next = task;
        else
            m_orderHead = task;
    }
    // An insertion in the middle moves every later row, so the whole list is numbered again.
    int row = progressRows;
    for (CTask* t = m_orderHead; t; t = t->m_next)
        t->m_row = row++;
    Unlock(kLockOrder);
    // The display is called with the order lock already given back, so its code may take global
    // locks of its own.
    if (const auto display = m_display.Enter())
        display->AddTaskRow(*task, quiet);
}

// The result is only for a comparison or a null test: no reference is taken, so the task may be
// gone once the lock is released. Null also means that the lock was not given.
CTask* CTaskManager::LockedOrderTail()
{
    if (!Lock(kLockOrder))
        return nullptr;
    CTask* tail = m_orderTail;
    Unlock(kLockOrder);
    return tail;
}

bool CTaskManager::IsLinkedInOrder(const CTask* task)
{
    if (!Lock(kLockOrder))
        return false;
    // The row covers progress tasks, which have no links; the head test covers a processing task
    // alone in the list, which has no neighbours.
    const bool linked = task->m_row >= 0 || task->m_next || task->m_previous || m_orderHead == task;
    Unlock(kLockOrder);
    return linked;
}

void CTaskManager::UnlinkTask(CTask* task, bool quiet)
{
    // Does nothing while the thread holds a global lock, since the display is called and the order
    // lock taken below. Callers must give their locks back first; RemoveTask repeats the unlinking
    // itself for the case that this returned early.
    if (!task || task->GetId() == 0 || m_disabled || m_host.HoldsAnyGlobalLock())
        return;
    if (const auto display = m_display.Enter())
        display->RemoveTaskRow(*task, quiet);
    if (!Lock(kLockOrder))
        return;
    if (!isProgressId(task->GetId())) {
        // The list ends move only if they really point to this task. A task without neighbours
        // that is neither head nor tail is not in the list, so unlinking it again changes nothing.
        if (task->m_previous)
            task->m_previous->m_next = task->m_next;
        else if (m_orderHead == task)
            m_orderHead = task->m_next;
        if (task->m_next)
            task->m_next->m_previous = task->m_previous;
        else if (m_orderTail == task)
            m_orderTail = task->m_previous;
        task->m_next = nullptr;
        task->m_previous = nullptr;
    }
    // The row of -1 marks the task as out of the order for IsLinkedInOrder.
    task->m_row = -1;
    int row = 0;
    // A progress task being removed is still in its table slot here, so it has to be skipped for
    // the others to close the gap.
    for (CTask* p : m_progressTasks)
        if (p && p != task)
            p->m_row = row++;
    for (CTask* t = m_orderHead; t; t = t->m_next)
        t->m_row = row++;
    Unlock(kLockOrder);
}

void CTaskManager::RemoveChildOf(CTask* task, bool forced)
{
    // The child's own thread may remove it meanwhile: the child read here is held.
    if (const TaskRef child = task->GetChild()) {
        // The look-up compares the task itself, not just the id: the child may have been removed
        // meanwhile and its slot, and so its id, given to another child.
        const int childId = child->GetId();
        if (childId != 0 && GetTask(childId) == child)
            RemoveTask(childId, forced);
    }
}

// Puts a task back to pending so that it can run again, keeping its id and table slot. Its child
// is removed by force first, as the new run starts without one.
void CTaskManager::RequeueTask(CTask* task, bool resort)
{
    if (!task || task->GetId() == 0 || m_disabled)
        return;
    RemoveChildOf(task, true);
    // Already last and no new sorting asked for: the links can stay and only the state is reset.
    if (!resort && LockedOrderTail() == task) {
        task->ResetToPending();
        return;
    }
    // Unlinked before the reset and linked after it, so that the place in the order is found with
    // the priority the task has as a pending one.
    UnlinkTask(task, true);
    task->ResetToPending();
    AddToOrder(task, true);
}

// Progress ids come first, from the last id down, then processing tasks by urgency. The list holds
// ids, not references, so a task may be gone when its id is used; GetTask then answers empty.
std::vector<int> CTaskManager::GetDisplayOrder()
{
    std::vector<int> ids;
    for (int id = kLastProgressId; id >= kFirstProgressId; --id)
        if (GetTask(id))
            ids.push_back(id);
    if (Lock(kLockOrder)) {
        int n = 0;
        for (CTask* t = m_orderHead; t && n < kDisplayOrderLimit; t = t->m_next, ++n)
            ids.push_back(t->GetId());
        Unlock(kLockOrder);
    }
    return ids;
}

// Appends a reference to each task, taken under the table lock, so the caller can work through
// them without the lock while others remove tasks. If the lock is not given, the vector stays as
// it was.
void CTaskManager::CollectProcessingTasks(std::vector<TaskRef>& tasks)
{
    if (!Lock(kLockTable))
        return;
    for (CTask* t : m_processingTasks)
        if (t)
            tasks.emplace_back(t);
    Unlock(kLockTable);
}

// Counts a pending task as well as a running one; false is also the answer when the table lock is
// not given.
bool CTaskManager::HasTaskForField(long fieldId)
{
    if (!Lock(kLockTable))
        return false;
    bool found = false;
    for (CTask* t : m_processingTasks)
        if (t && t->GetFieldId() == fieldId) {
            found = true;
            break;
        }
    Unlock(kLockTable);
    return found;
}

long CTaskManager::GetTaskFieldId(int id) const
{
    // 0 when the id names no task.
    const TaskRef t = GetTask(id);
    return t ? t->GetFieldId() : 0;
}

void CTaskManager::AddTaskOpenSeries(int id, long seriesId)
{
    if (const TaskRef t = GetTask(id))
        t->AddOpenSeries(seriesId);
}

void CTaskManager::RemoveTaskOpenSeries(int id, long seriesId)
{
    if (const TaskRef t = GetTask(id))
        t->RemoveOpenSeries(seriesId);
}

// Marks the task under the table lock first, so that only one of several threads removing it goes
// on. Then come the dialog, the order links and the slot, and at the end the task's child and its
// final state. Without force, a processing task is removed only while pending or exiting; a
// running one stays.
void CTaskManager::RemoveTask(int id, bool forced)
{
    // The removal's own reference: the task is freed when the last holder gives it back, which
    // may be this one, at the end.
    TaskRef task;
    if (isChildId(id)) {
        if (!Lock(kLockTable))
            return;
        // Emptying the slot and clearing the parent's link happen in one hold of the table lock,
        // the one under which an insertion checks whether the parent has a child.
        task = TakeFromSlot(m_childTasks[static_cast<std::size_t>(id - kFirstChildId)]);
        if (task) {
            task->SetState(kTaskBeingRemoved);
            if (m_childCount > 0)
                --m_childCount;
            if (CTask* parent = task->GetParent())
                parent->ForgetChild(task);
        }
        Unlock(kLockTable);
        if (!task)
            return;
    } else if (isProgressId(id)) {
        if (!Lock(kLockTable))
            return;
        task = GetTask(id);
        if (task && (task->GetState() == kTaskBeingRemoved || task->GetState() == kTaskRemoved))
            task = nullptr; // another thread removes it
        if (task)
            task->SetState(kTaskBeingRemoved);
        Unlock(kLockTable);
        if (!task)
            return;
        // Closing the dialog lets go of the task's detail view: asked afterwards, no task would
        // ever have had one.
        const bool hadDialog = task->HasDetailView();
        // The display is called between two holds of the table lock, not during one; the mark set
        // above keeps other removals away meanwhile.
        if (const auto display = m_display.Enter())
            display->CloseTaskDetailDialog(id);
        if (!forced && !m_disabled)
            UnlinkTask(task, false);
        // The slot is emptied only now, after the unlinking; until then look-ups still find the
        // task, but in the state of being removed.
        if (Lock(kLockTable)) {
            TakeFromSlot(m_progressTasks[static_cast<std::size_t>(id - kFirstProgressId)]);
            if (m_progressCount > 0)
                --m_progressCount;
            Unlock(kLockTable);
        }
        if (const auto display = m_display.Enter()) {
            display->RemoveTaskRow(*task, true);
            // If the removed task's dialog was open and processing goes on, the processing details
            // take its place.
            if (hadDialog && m_processingCount > 0 && !m_stopped)
                display->ShowProcessingDetails();
            display->UpdateMainWindowTitle();
        }
    } else if (isProcessingId(id)) {
        if (!Lock(kLockTable))
            return;
        task = GetTask(id);
        // An empty slot is treated like a task already removed, so the test below turns both away.
        const int state = task ? task->GetState() : kTaskRemoved;
        if (task && task->GetId() == id && state != kTaskBeingRemoved && state != kTaskRemoved &&
            (forced || state == kTaskPending || state == kTaskExiting))
            task->SetState(kTaskBeingRemoved);
        else
            task.reset();
        Unlock(kLockTable);
        if (!task)
            return;
        if (const auto display = m_display.Enter())
            display->CloseTaskDetailDialog(id);
        if (!forced && !m_disabled)
            UnlinkTask(task, false);
        if (Lock(kLockOrder)) {
            // Forced or disabled (or the unlink above refused under a lock): the order links go
            // with the task all the same, before the table gives its reference back.
            if (task->m_previous)
                task->m_previous->m_next = task->m_next;
            else if (m_orderHead == task)
                m_orderHead = task->m_next;
            if (task->m_next)
                task->m_next->m_previous = task->m_previous;
            else if (m_orderTail == task)
                m_orderTail = task->m_previous;
            task->m_next = task->m_previous = nullptr;
            task->m_row = -1;
            Unlock(kLockOrder);
        }
        bool emptied = false;
        if (Lock(kLockTable)) {
            // The count goes down only together with the slot, and the drop to zero is noted under
            // the lock, so that the end of the batch is announced by the removal that caused it.
            if (task->GetState() == kTaskBeingRemoved) {
                TakeFromSlot(m_processingTasks[static_cast<std::size_t>(id - kFirstProcessingId)]);
                if (m_processingCount > 0)
                    --m_processingCount;
                emptied = m_processingCount == 0;
            }
            Unlock(kLockTable);
        }
        // Called without the table lock, since it posts messages and calls the display.
        if (emptied)
            OnAllTasksDone();
        // At 99 tasks left the overflow ends. The counted fields have no tasks, so their count is
        // cleared and the host is asked for the update that looks for them again.
        if (m_overflow && m_processingCount < kOverflowClearBelow) {
            m_overflow = false;
            m_deferredCount = 0;
            m_host.RequestDataUpdate(kRescanFields);
        }
    } else {
        return;
    }
    // Comes after the mark and the emptied slot: an insertion checks both under the table lock, so
    // no new child can be given to this task any more.
    RemoveChildOf(task, forced);
    // Read while the task still has its data and id. Only a processing task with an intraday
    // period and at least one of the alert or display bits is reported as a finished streaming
    // field.
    const int periodWord = task->GetPeriodWord();
    const bool streamingDone = isProcessingId(id) && (periodWord & foundation::kPeriodIntradayBit) &&
                               (task->GetPriorityBits() & kAlertOrDisplayBits);
    // Other threads may still hold the task; the zero id makes later calls such as AddToOrder and
    // UnlinkTask ignore it.
    task->SetState(kTaskRemoved);
    task->SetId(0);
    if (streamingDone)
        OnStreamingFieldDone(periodWord, task->GetDataSource());
}

// Removes by force whatever the state. The id to keep matters for progress tasks only; processing
// tasks all go.
void CTaskManager::RemoveAllTasks(int keepId)
{
    for (int id = kFirstProgressId; id <= kLastProgressId; ++id)
        if (id != keepId && GetTask(id))
            RemoveTask(id, true);
    // The count is set outright instead of trusting the single decrements; it stays only when the
    // one kept task is left.
    if (!(m_progressCount == 1 && keepId != 0))
        m_progressCount = 0;
    for (int id = kFirstProcessingId; id <= kLastProcessingId; ++id)
        if (GetTask(id))
            RemoveTask(id, true);
    m_processingCount = 0;
    // With a kept task the remaining children stay, since they may belong to it; those of removed
    // tasks went with their parents.
    if (keepId == 0) {
        for (int id = kFirstChildId; id <= kLastChildId; ++id)
            if (GetTask(id))
                RemoveTask(id, true);
        m_childCount = 0;
    }
}

void CTaskManager::OnAllTasksDone()
{
    // A zero start means no open batch, so a second call announces nothing.
    if (m_batchStart == 0.0)
        return;
    constexpr int kStateBatchDone = 9;
    constexpr double kLongBatchMinutes = 5.0;
    using foundation::kSourceProcessing;
    constexpr int kTypeInformation = 2;
    constexpr int kAnnounceFlags = 0x200;
    if (const auto display = m_display.Enter()) {
        display->CloseTaskDetailDialog(0);
        display->UpdateMainWindowTitle();
    }
    const int done = m_tasksDone;
    // No announcement when the manager was stopped or the batch ended without a finished task, for
    // example when the pending tasks were only removed.
    if (!m_stopped && done > 0) {
        m_host.SetProcessingState(kStateBatchDone);
        const double days = foundation::DateTime::Now().Value() - m_batchStart;
        // The start is in days, so 1440 turns the difference into minutes, cut down to whole ones:
        // 4.9 minutes count as 4 and stay silent, 5.2 count as 5 and give the message.
        if (std::floor(days * 1440.0) >= kLongBatchMinutes) {
            std::string text;
            if (m_streamingAtBatchStart)
                text = "Processing of all fields is now up-to-date.";
            else
                text = "Processing " + std::to_string(done) + " field" + (done == 1 ? "" : "s") + " took " +
                       foundation::FormatDuration(days) + ".";
            m_host.AddMessage(kSourceProcessing, text, kTypeInformation, kAnnounceFlags);
        }
    }
    // Closes the batch: GetElapsedTime answers 0 from here on, and the next insertion starts a new
    // one.
    m_batchStart = 0.0;
    m_tasksDone = 0;
    m_streamingAtBatchStart = false;
}

// ---- progress forwarders ----

void CTaskManager::SetTaskProgressPercent(int id, int percent)
{
    // The row is drawn again only when the task reports a change, which keeps frequent calls
    // cheap. An id whose task is gone is ignored, as in the other forwarders.
    if (const TaskRef t = GetTask(id))
        if (t->SetPercent(percent))
            if (const auto display = m_display.Enter())
                display->UpdateTaskRow(*t);
}

void CTaskManager::AdvanceTaskProgress(int id, int steps)
{
    if (const TaskRef t = GetTask(id))
        if (t->Advance(steps))
            if (const auto display = m_display.Enter())
                display->UpdateTaskRow(*t);
}

void CTaskManager::SetTaskStepCount(int id, int steps)
{
    if (const TaskRef t = GetTask(id)) {
        // Unlike an advance, a new step count redraws the row every time, as it changes the
        // meaning of the steps already made.
        t->SetStepCount(steps);
        if (const auto display = m_display.Enter())
            display->UpdateTaskRow(*t);
    }
}

void CTaskManager::BeginTaskPass(int id, int steps)
{
    if (const TaskRef t = GetTask(id)) {
        t->BeginPass(steps);
        t->HasVisibleProgressChange();
        if (const auto display = m_display.Enter())
            display->UpdateTaskRow(*t);
    }
}

void CTaskManager::SetTaskChildProgressMode(int id, bool on)
{
    if (const TaskRef t = GetTask(id))
        t->SetChildProgressMode(on);
}

void CTaskManager::SetTaskIterationInfo(int id, int iteration, int iterationCount, int test, int testCount, int pass,
                                        int passCount)
{
    if (const TaskRef t = GetTask(id))
        t->SetIterationInfo(iteration, iterationCount, test, testCount, pass, passCount);
}

void CTaskManager::SetTaskPriorProgress(int id, int epochs)
{
    if (const TaskRef t = GetTask(id))
        t->SetPriorProgress(epochs);
}

void CTaskManager::SetTaskProgressTarget(int id, int epochs)
{
    if (const TaskRef t = GetTask(id))
        t->SetProgressTarget(epochs);
}

void CTaskManager::PauseTaskTimer(int id)
{
    if (const TaskRef t = GetTask(id))
        t->Pause();
}

void CTaskManager::ResumeTaskTimer(int id)
{
    if (const TaskRef t = GetTask(id))
        t->Resume();
}

void CTaskManager::ResetTaskProgress(int id)
{
    if (const TaskRef t = GetTask(id))
        t->ResetProgress();
}

void CTaskManager::AddTaskLearningCurvePoint(int id, double training, double crossValidation, double missingMarker)
{
    if (const TaskRef t = GetTask(id))
        t->AddLearningCurvePoint(training, crossValidation, missingMarker);
}

void CTaskManager::RefreshTaskDetail(int id)
{
    if (const TaskRef t = GetTask(id))
        t->RefreshDialog();
}

void CTaskManager::DisableTaskCancel(int id)
{
    if (const TaskRef t = GetTask(id))
        t->DisableCancel();
}

void CTaskManager::RequestTaskRestart(int id)
{
    // A restart is a cancel with the argument true, the same request InsertTaskIterating makes
    // when a field with an active task comes in again.
    if (const TaskRef t = GetTask(id))
        t->RequestCancel(true);
}

void CTaskManager::CompleteTask(int id, bool failed)
{
    // A forced removal on another thread (a stop of the managers) meanwhile leaves it held here.
    const TaskRef t = GetTask(id);
    if (t) {
        if (failed)
            ++m_failedTasks;
        // Finished before it is removed, so that the task closes its own progress while it still
        // has its id.
        t->Finish();
        // Progress and child tasks leave their table here; a processing task keeps its slot and is
        // not removed by this call.
        if (!isProcessingId(id))
            RemoveTask(id, false);
    }
    if (t)
        if (const auto display = m_display.Enter())
            display->UpdateMainWindowTitle();
}

// ---- overall progress ----

int CTaskManager::GetProgressPercent(int id)
{
    if (id != 0) {
        const TaskRef t = GetTask(id);
        return t ? t->GetPercent() : 0;
    }
    // Id 0 asks for the whole batch: fields only counted, tasks in the table and tasks finished.
    // With 1, 6 and 3 of them the total is 10 and the finished part 30 percent.
    const int total = m_deferredCount + m_processingCount + m_tasksDone;
    if (total == 0)
        return 0;
    int percent = m_tasksDone * 100 / total;
    constexpr int kWorkerPercentLimit = 50;
    // Running tasks add their share, so in that example one at 50 percent adds 5. From 50 tasks on
    // a share is at most 2 percent, and the slot lock is not taken for it.
    if (total < kWorkerPercentLimit && Lock(kLockSlots)) {
        for (const auto& w : m_workers)
            if (w && w->GetTask())
                percent += w->GetTask()->GetPercent() / total;
        Unlock(kLockSlots);
    }
    return percent;
}

double CTaskManager::GetProgressFraction(int id)
{
    if (id != 0) {
        const TaskRef t = GetTask(id);
        return t ? t->GetFraction() : 0.0;
    }
    const int total = m_deferredCount + m_processingCount + m_tasksDone;
    if (total == 0)
        return 0.0;
    // The same sum as in GetProgressPercent, but without rounding and with the running tasks
    // counted for every total: 3 of 10 finished and one half done give 0.35.
    double fraction = static_cast<double>(m_tasksDone) / total;
    if (Lock(kLockSlots)) {
        for (const auto& w : m_workers)
            if (w && w->GetTask())
                fraction += w->GetTask()->GetFraction() / total;
        Unlock(kLockSlots);
    }
    return fraction;
}

double CTaskManager::GetElapsedTime(int id)
{
    if (id != 0) {
        const TaskRef t = GetTask(id);
        return t ? t->GetElapsedTime() : 0.0;
    }
    // Read once into a local: the end of the batch may set it to zero on another thread between
    // the test and the subtraction.
    const double start = m_batchStart;
    if (start == 0.0)
        return 0.0;
    return foundation::DateTime::Now().Value() - start;
}

double CTaskManager::GetRemainingTime(int id)
{
    if (id != 0) {
        const TaskRef t = GetTask(id);
        return t ? t->GetRemainingTime() : 0.0;
    }
    // Processing that is one task is that task: the same figure as its own dialog.
    if (m_deferredCount + m_processingCount + m_tasksDone == 1 && m_tasksDone == 0 && Lock(kLockSlots)) {
        // A negative value stands for "no worker has a task yet"; 0 is a real answer and is
        // returned as such.
        double remaining = -1.0;
        for (const auto& w : m_workers)
            if (w && w->GetTask())
                remaining = w->GetTask()->GetRemainingTime();
        Unlock(kLockSlots);
        if (remaining >= 0.0)
            return remaining;
    }
    // Rounded to whole seconds, so an estimate is not made from the first fraction of a second.
    const auto s = static_cast<long long>(GetElapsedTime(0) * foundation::kSecondsPerDay + foundation::kHalfSecond);
    const double f = GetProgressFraction(0);
    // Without elapsed time or progress there is nothing to project from, and a fraction above 1
    // would give a negative rest; each of these answers 0.
    if (s == 0 || f == 0.0 || s / f < static_cast<double>(s))
        return 0.0;
    // Assumes the pace so far goes on: 120 seconds for a fraction of 0.25 mean 480 in all, so 360
    // are left. The rest is rounded up to a full second and returned in days, like the elapsed
    // time.
    return std::ceil(s / f - static_cast<double>(s)) / foundation::kSecondsPerDay;
}

} // namespace processing
