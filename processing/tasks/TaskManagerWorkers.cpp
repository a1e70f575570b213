// The worker slots: choosing the next task, the worker thread and the collection of a finished
// worker with its requeue and runaway handling.

#include "processing/tasks/TaskManager.h"

#include "database/common/FieldTypes.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "engine/processing/FieldProcessing.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "platform/StageMarks.h"
#include "platform/WaitTally.h"
#include "processing/tasks/TaskHost.h"
#include "processing/tasks/TaskWorker.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace processing {

namespace {

// The slot lock is taken before the order lock when both are needed, as in StartPendingTasks. Keep
// that order in new code, or two threads can block each other.
constexpr int kLockSlots = 10;
constexpr int kLockOrder = 11;
constexpr int kLockTable = 12;
// Each pass of StartPendingTasks starts at most one task or queues a set of inputs, so this bounds
// the work of one call.
constexpr int kMaxPasses = 10;
// Skipped tasks count towards this limit as well as the one that is finally chosen.
constexpr int kOrderWalkLimit = 200;

std::atomic<CTaskManager::WorkerEndingHook> workerEndingHook{nullptr};
// The bound is the larger of this minimum and ten times the processing count: a count of 5 gives
// 100, a count of 30 gives 300.
constexpr int kRunawayBoundMinimum = 100;
constexpr int kRunawayBoundFactor = 10;
constexpr int kRecentChangeEvery = 10;
constexpr int kFailuresBeforeStop = 5;
// Stands in pendingType until a field row has been read, so it must differ from the kPending
// values tested beside it.
constexpr short kPendingUpdateNotFound = 0x7FFF;
using foundation::kSourceProcessing;
constexpr int kTypeError = 0;
constexpr int kTypeWarning = 1;
constexpr int kTypeDiagnostic = 5;
const char* const kPickTag = "TM:PNT";
const char* const kWorkerTag = "TTM";
const char* const kCollectTag = "TM:DThread";

// Pause deadlines are compared with this clock. It is monotonic, so a change of the system time
// neither shortens nor lengthens a pause.
long long steadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// These results only make a task a candidate for another run; OnWorkerThreadDone still asks
// whether the field is pending. A stopped task is judged there by its restart flag.
bool requeueResult(int result)
{
    return result == engine::kProcessDone || result == engine::kProcessNothingFurther ||
           result == engine::kProcessSeriesBusy || result == engine::kProcessColumnUpdate ||
           result == engine::kProcessWaiting;
}

// The priority bit an input inherits from a task with the given bits, when the input lacks it.
std::uint32_t inheritedPriority(std::uint32_t task, std::uint32_t input)
{
    // An own bit and a required bit of the task both pass on as the required bit. A task with
    // kPriorityOwn4 and kPriorityOwn10 and an input that already has kPriorityRequired8 yield
    // kPriorityRequired20 alone.
    std::uint32_t bits = 0;
    if ((task & (kPriorityOwn4 | kPriorityRequired8)) && !(input & kPriorityRequired8))
        bits |= kPriorityRequired8;
    if ((task & (kPriorityOwn10 | kPriorityRequired20)) && !(input & kPriorityRequired20))
        bits |= kPriorityRequired20;
    if ((task & (kPriorityOwn40 | kPriorityRequired80)) && !(input & kPriorityRequired80))
        bits |= kPriorityRequired80;
    if ((task & (kPriorityInUse | kPriorityInUseRequired)) && !(input & kPriorityInUseRequired))
        bits |= kPriorityInUseRequired;
    return bits;
}

// The input of a waiting task inherits its priority bits through queued field updates.
void passPriorityToInput(CUDBDatabase& database, const CTask& task, long input)
{
    if (task.GetPriorityBits() == 0)
        return;
    CIDList required;
    // Only an input listed among the task field's required ids inherits; for another blocking id
    // nothing is queued.
    database.GetRequiredFieldIds(task.GetFieldId(), required, 1, false);
    if (!ContainsId(required, input))
        return;
    CUDBFieldsSet row(&database);
    row.SetFilterId(CUDBFieldsTable::kFieldID, input);
    row.Open(kFirstRowReadOnly);
    if (row.IsEOF() || row.m_pendingUpdateType == kPendingDelete || (row.m_originFlags & kOriginRawData))
        return;
    const std::uint32_t bits = inheritedPriority(task.GetPriorityBits(), row.m_priorityFlags);
    row.Close();
    // Each missing bit is queued as an update of its own; when the input already has them all,
    // bits is 0 and nothing is queued.
    for (std::uint32_t bit : {kPriorityRequired8, kPriorityRequired20, kPriorityRequired80, kPriorityInUseRequired})
        if (bits & bit)
            database.AddFieldUpdate(input, static_cast<long>(bit), kPrioritySet, true);
}

// What a pass learns of a blocking input: its definition field and whether that is still pending.
struct InputState {
    // The defaults, no definition field and not pending, mean that the input does not hold its
    // task back.
    long definitionField = 0;
    bool pending = false;
};

// Returns the state already found in this pass or looks it up and remembers it. A lookup that
// found nothing is remembered too, so it is not repeated for the next task with the same input.
InputState lookUpInput(CUDBDatabase& database, long input, std::vector<std::pair<long, InputState>>& known)
{
    for (const auto& [id, state] : known)
        if (id == input)
            return state;
    InputState state;
    // When the combined lookup gives no answer, the two facts are asked for one by one. Their
    // fallbacks, 0 and false, leave the task startable instead of blocking it.
    if (!database.LookUpInputProcessing(input, state.definitionField, state.pending)) {
        state.definitionField =
            foundation::GuardedOr(0L, [&] { return database.GetDefinitionFieldId(input, true, false); });
        if (state.definitionField != 0)
            state.pending = foundation::GuardedOr(
                false, [&] { return database.IsFieldPendingProcessing(state.definitionField, true, true); });
    }
    known.emplace_back(input, state);
    return state;
}

} // namespace

// A value of 0 turns the pause off, because OnWorkerThreadDone sets a deadline only for a pause
// above 0.
void CTaskManager::SetRequeuePauses(int runawayMilliseconds, int recentChangeMilliseconds)
{
    m_runawayPauseMs = runawayMilliseconds;
    m_recentChangePauseMs = recentChangeMilliseconds;
}

bool CTaskManager::IsPaused() const
{
    return steadyMilliseconds() < m_pausedUntil.load();
}

// The reference is copied under the slot lock, so the task stays alive for the caller even if the
// worker is collected right after. It is empty when the slot is free or the lock was not obtained.
TaskRef CTaskManager::GetWorkerTask(int slot)
{
    TaskRef task;
    if (Lock(kLockSlots)) {
        if (const auto& w = m_workers[static_cast<std::size_t>(slot)])
            task = w->GetTaskRef();
        Unlock(kLockSlots);
    }
    return task;
}

bool CTaskManager::IsTaskOnSecondWorker(int id)
{
    const TaskRef task = GetWorkerTask(1);
    return task && task->GetId() == id;
}

// Each pass picks one task under the slot and order locks, puts a worker into a free slot and
// starts it after both locks are released. If nothing can start, tasks are added for the inputs
// that hold others back and another pass follows. True means that at least one worker was started;
// queued inputs alone return false.
bool CTaskManager::StartPendingTasks()
{
    if (m_host.HoldsAnyGlobalLock())
        return false;
    if (IsPaused()) {
        // The runaway pause: one start comes back when it is over.
        if (!m_pauseTimerPosted.exchange(true)) {
            // The exchange lets only the first call during a pause post the timer, and the
            // callback clears the flag before it starts tasks, so a longer pause can post again.
            // With the deadline at 5000 and the clock at 4700 the wait is 300; the maximum covers
            // a pause that ended since the test above.
            const long long wait = m_pausedUntil.load() - steadyMilliseconds();
            PostAfter(static_cast<int>(std::max(0LL, wait)), [this] {
                m_pauseTimerPosted = false;
                OnStartPendingTasks();
            });
        }
        return false;
    }
    const bool streaming = m_host.IsStreaming();
    bool startedAny = false;
    bool inputsQueued = false;
    std::vector<TaskRef> drop;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        // Tested anew in each pass, since the previous one may have raised the running count. With
        // a processing count of 1 and one worker running, the loop ends here although the second
        // slot is free.
        if (m_stopped || m_suspendCount > 0 || m_runningWorkers >= 2 || m_runningWorkers >= m_processingCount)
            break;
        bool progress = false;
        // Held through choice, start and input queueing. If no database is obtained, blocking
        // inputs are not looked up and no input tasks are added, but tasks can still start.
        database::PortfolioHold held(m_host, kPickTag);
        CUDBDatabase* db = held.get();
        TaskRef chosen;
        CTaskWorker* worker = nullptr;
        int workerSlot = 0;
        // Pending definition fields without a task of their own go here; those that have one go to
        // inputsWithTasks. Together they spare a second HasTaskForField call for the same field.
        CIDList inputs;
        // Many waiting tasks often share one input: each is looked up once per pass.
        std::vector<std::pair<long, InputState>> inputStates;
        CIDList inputsWithTasks;
        if (Lock(kLockSlots)) {
            if (m_runningWorkers < 2) {
                const bool slot2Free = !m_workers[1];
                if (Lock(kLockOrder)) {
                    int walked = 0;
                    for (CTask* t = m_orderHead; t && walked < kOrderWalkLimit; t = t->m_next, ++walked) {
                        const bool changing = IsSeriesBeingChanged(t->GetSeriesId());
                        // An unsuitable task is passed over, not waited for: one that needs the
                        // busy second worker does not hold up the tasks behind it.
                        if (t->GetState() != kTaskPending || t->IsCancelled() || changing ||
                            IsWaitingForColumn(t->GetFieldId()) || (t->NeedsSecondWorker(streaming) && !slot2Free))
                            continue;
                        // Two tasks may run side by side only if both their series and their
                        // libraries differ. An empty library path matches nothing, so two tasks
                        // without a library conflict only through their series.
                        bool busy = false;
                        // A given-up thread may still write its series or be inside its library.
                        auto sharesWith = [t](const std::unique_ptr<CTaskWorker>& w) {
                            const CTask* other = w ? w->GetTask() : nullptr;
                            return other &&
                                   (other->GetSeriesId() == t->GetSeriesId() ||
                                    (!t->GetLibraryPath().empty() && t->GetLibraryPath() == other->GetLibraryPath()));
                        };
                        for (const auto& w : m_workers)
                            busy = busy || sharesWith(w);
                        for (const auto& w : m_abandoned)
                            busy = busy || sharesWith(w);
                        if (busy)
                            continue;
                        InputState input;
                        // The blocking input was stored by TaskThreadProc when an earlier run of
                        // this task ended as waiting.
                        if (db && t->GetBlockingInput() != 0)
                            input = lookUpInput(*db, t->GetBlockingInput(), inputStates);
                        const long definitionField = input.definitionField;
                        if (streaming && t->GetProcessingType() < kProcessRecalculate &&
                            m_host.IsSeriesStreaming(t->GetSeriesId())) {
                            // Only noted here and removed after the passes, because removing it
                            // now would alter the list being walked. The reference keeps the task
                            // alive until then.
                            drop.emplace_back(t);
                            continue;
                        }
                        if (definitionField != 0 && input.pending) {
                            // The task itself is skipped while its input is pending; the input's
                            // definition field is noted once, however many tasks wait for it.
                            if (!ContainsId(inputs, definitionField) && !ContainsId(inputsWithTasks, definitionField)) {
                                if (HasTaskForField(definitionField))
                                    inputsWithTasks.push_back(definitionField);
                                else
                                    inputs.push_back(definitionField);
                            }
                            continue;
                        }
                        if (t->GetResult() == engine::kProcessColumnUpdate && m_host.GetDataManagerSuspendCount() > 0)
                            continue;
                        chosen = TaskRef(t);
                        // Changed while the order lock is still held: the walk accepts only
                        // kTaskPending, so no other walk can choose this task as well.
                        t->SetState(kTaskStarting);
                        break;
                    }
                    Unlock(kLockOrder);
                }
            }
            if (chosen) {
                // A task that needs the second worker gets slot 1 or none. Any other prefers slot
                // 0 and falls back to slot 1, which leaves slot 1 open for the tasks that depend
                // on it.
                int slot = -1;
                if (chosen->NeedsSecondWorker(streaming))
                    slot = m_workers[1] ? -1 : 1;
                else
                    slot = !m_workers[0] ? 0 : (!m_workers[1] ? 1 : -1);
                if (slot >= 0) {
                    // The slot is filled and counted under the same lock, before the thread
                    // exists, so other callers see it as taken from here on.
                    m_workers[static_cast<std::size_t>(slot)] = std::make_unique<CTaskWorker>(*this, m_host);
                    worker = m_workers[static_cast<std::size_t>(slot)].get();
                    workerSlot = slot;
                    // Finished links are dropped before the new one is added. The new link's
                    // running flag is false until Start sets it, so the reverse order would drop
                    // it at once.
                    std::erase_if(m_links, [](const auto& l) { return !l->running.load(); });
                    m_links.push_back(worker->GetLink());
                    ++m_runningWorkers;
                } else {
                    // No slot fits, so the task becomes choosable again and this pass starts
                    // nothing.
                    chosen->SetState(kTaskPending);
                    chosen.reset();
                }
            }
            Unlock(kLockSlots);
        }
        if (chosen && worker) {
            const std::shared_ptr<WorkerLink>& link = worker->GetLink();
            link->slot = workerSlot;
            {
                const std::lock_guard kept(m_keptMutex);
                // The id moves from the slot to the link and leaves 0 behind, so that only one of
                // them owns the connection.
                link->keptDatabase = std::exchange(m_keptDatabases[static_cast<std::size_t>(link->slot)], 0);
            }
            if (worker->Start(chosen, *m_slotThreads[static_cast<std::size_t>(workerSlot)])) {
                platform::MarkStage(platform::Stage::kTaskStarted);
                progress = true;
                startedAny = true;
                // Repeats the test made during the walk: a change of the series may have begun
                // between that test and the start.
                if (IsSeriesBeingChanged(chosen->GetSeriesId()))
                    chosen->RequestCancel(true);
            } else {
                // The thread never took the connection, so it goes back to the slot; if the slot
                // refuses it, it is dropped here.
                if (const std::uint64_t kept = std::exchange(link->keptDatabase, 0);
                    kept != 0 && !KeepSlotDatabase(link->slot, kept))
                    m_host.DropKeptPortfolioDatabase(kept);
                if (m_host.IsDiagnosticMode())
                    m_host.AddFieldMessage(chosen->GetFieldId(), "BWMode: Failed to start thread.", kTypeDiagnostic);
                if (Lock(kLockSlots)) {
                    // The worker is taken out of its slot before the task becomes pending again,
                    // otherwise the next walk would find the task sharing its series with its own
                    // worker. As progress stays false, a failed start does not by itself lead to
                    // another pass.
                    for (auto& w : m_workers)
                        if (w.get() == worker)
                            w.reset();
                    if (m_runningWorkers > 0)
                        --m_runningWorkers;
                    Unlock(kLockSlots);
                }
                chosen->SetState(kTaskPending);
            }
        }
        // Done at most once per call and only when nothing has started. Setting progress brings
        // another pass, in which a task just added for an input can be chosen.
        if (!startedAny && !inputs.empty() && !inputsQueued && db) {
            for (long input : inputs)
                AddFieldProcessingTask(input, db, false, false, true);
            inputsQueued = true;
            progress = true;
        }
        held.Release();
        if (!progress)
            break;
    }
    for (const TaskRef& t : drop)
        RemoveTask(t->GetId(), false);
    return startedAny;
}

// Runs on the slot's thread and reaches the manager only through the link, under its mutex,
// because the manager may be destroyed meanwhile. The order matters: process the field, leave the
// connection to the slot, publish the result, let go of the task, and only then report.
void CTaskManager::TaskThreadProc(std::shared_ptr<WorkerLink> link)
{
    // The thread's reference, given back as its last act on the task.
    TaskRef task = std::move(link->task);
    TaskHost* host = link->host;
    if (!task)
        return;
    platform::MarkStage(platform::Stage::kWorkerRunning);
    platform::NameWaitThread("worker " + std::to_string(link->slot + 1));
    // The slot's connection, kept from its previous task (its page cache still filled).
    std::uint64_t kept = std::exchange(link->keptDatabase, 0);
    // Stays in force when the task is not processed at all or when processing ends in an
    // exception.
    int result = engine::kProcessFailed;
    // A task that left the running state before the thread got here is not processed; its kept
    // connection stays untouched and is offered to the slot again below.
    if (task->IsProcessingTask() && task->GetFieldId() != 0 && task->GetState() == kTaskRunning) {
        // The id is zeroed as it is handed over, so the code after processing cannot drop a
        // connection that has already been taken.
        CUDBDatabase* db = kept != 0 ? host->TakeKeptPortfolioDatabase(kWorkerTag, std::exchange(kept, 0)) : nullptr;
        if (!db)
            db = host->AcquirePortfolio(kWorkerTag);
        if (!db) {
            result = engine::kProcessDatabaseFailure;
        } else {
            foundation::GuardedAll([&] {
                std::int32_t input = 0;
                result = engine::ProcessField(*db, static_cast<std::int32_t>(task->GetFieldId()), task->GetId(), input);
                // A field reported as merely ready counts as failed, which is not a result that
                // leads to a requeue.
                if (result == engine::kProcessReady)
                    result = engine::kProcessFailed;
                if (result == engine::kProcessWaiting && input != 0) {
                    task->SetBlockingInput(input);
                    passPriorityToInput(*db, *task, input);
                }
            });
            // Placed after the guarded block, so the connection is given back even when processing
            // threw.
            kept = host->KeepPortfolioDatabase(kWorkerTag, db);
        }
    }
    // Left to the slot before the task counts as ended, so that the slot's next task finds it.
    if (kept != 0) {
        bool taken = false;
        {
            // The mutex keeps the manager from being detached during the call. A connection that
            // the slot does not accept still belongs to this thread, which drops it.
            std::lock_guard guard(link->mutex);
            if (link->manager)
                taken = link->manager->KeepSlotDatabase(link->slot, kept);
        }
        if (!taken)
            host->DropKeptPortfolioDatabase(kept);
    }
    // From here the slot's thread only reports: the slot's next task may already be handed to it.
    platform::MarkStage(platform::Stage::kFieldProcessed);
    link->workDone = true;
    // The result is stored before the task is marked as exiting, because OnWorkerMessage takes
    // that state as the sign to collect and read it.
    task->SetResult(result);
    task->MarkExiting();
    // The pointer is loaded once, so a hook cleared at the same moment cannot turn into a null
    // call. The task reference is still held while the hook runs.
    if (const WorkerEndingHook hook = workerEndingHook.load())
        hook(*task);
    // Let go before the manager may collect the slot: the collection may requeue the task and
    // hand it to a new thread, beside which this one only reports. When the manager is gone this
    // is the last reference and the task is freed here.
    task.reset();
    std::lock_guard guard(link->mutex);
    if (link->manager) {
        // Set before the message is posted; otherwise the collection could run first, take the
        // thread for busy and leave the worker in its slot.
        link->reported = true;
        link->manager->PostWorkerDone();
        platform::MarkStage(platform::Stage::kWorkerReported);
    }
    link->running = false;
}

void CTaskManager::SetWorkerEndingHook(WorkerEndingHook hook)
{
    // One hook serves all managers of the process, and null switches it off.
    workerEndingHook = hook;
}

// A slot keeps at most one connection. On false the id still belongs to the caller, who has to
// drop it.
bool CTaskManager::KeepSlotDatabase(int slot, std::uint64_t id)
{
    const std::lock_guard guard(m_keptMutex);
    auto& kept = m_keptDatabases.at(static_cast<std::size_t>(slot));
    if (m_stopped || m_disabled || kept != 0)
        return false;
    kept = id;
    return true;
}

void CTaskManager::DropSlotDatabases()
{
    std::array<std::uint64_t, 2> ids{};
    {
        const std::lock_guard guard(m_keptMutex);
        // The ids are taken out under the mutex and dropped after it is released, so a worker
        // thread in KeepSlotDatabase does not wait for the host.
        ids = std::exchange(m_keptDatabases, {});
    }
    for (std::uint64_t id : ids)
        if (id != 0)
            m_host.DropKeptPortfolioDatabase(id);
}

void CTaskManager::CloseSlotThreads()
{
    for (auto& thread : m_slotThreads)
        thread->Close();
}

void CTaskManager::PostWorkerDone()
{
    Post([this] { OnWorkerMessage(); });
}

// False means only that the lock was not obtained. An empty slot and a worker whose thread is
// still busy both give true, so true does not say that the slot is free.
bool CTaskManager::OnWorkerThreadDone(int slot)
{
    if (!Lock(kLockSlots))
        return false;
    auto& worker = m_workers[static_cast<std::size_t>(slot)];
    // The collection's reference: the slot's goes with the worker, and a task removed while its
    // thread ran is freed when this one is given back, unless another holder is left.
    const TaskRef task = worker ? worker->GetTaskRef() : nullptr;
    if (worker && task && worker->IsThreadRunning() && !worker->GetLink()->reported.load()) {
        // Its thread still runs and holds the task (an exiting or a removed one too, until it has
        // let go): the worker stays in its slot and keeps counting, and no other task of its
        // series or library starts beside it.
        Unlock(kLockSlots);
        return true;
    }
    if (worker) {
        worker.reset();
        if (m_runningWorkers > 0)
            --m_runningWorkers;
    }
    Unlock(kLockSlots);
    if (!task)
        return true;
    if (const auto display = m_display.Enter())
        display->RefreshGeneralDetails();

    // Even a done result is a candidate for requeue, since the field may have become pending again
    // while it was processed.
    const int result = task->GetResult();
    // A removed task has no place in the order to go back to.
    bool requeue = !m_disabled && task->GetState() != kTaskRemoved &&
                   (requeueResult(result) || (result == engine::kProcessStopped && task->GetRestartAfterCancel()));
    short pendingType = kPendingUpdateNotFound;
    if (requeue) {
        if (const database::PortfolioHold db(m_host, kCollectTag); db) {
            foundation::GuardedAll([&] {
                const bool streamingSeries = m_host.IsSeriesStreaming(task->GetSeriesId());
                // A field that is no longer pending needs no further run, so its task is removed
                // below. Without a database this test is skipped and the candidate is requeued as
                // it stands.
                if (!db->IsFieldPendingProcessing(task->GetFieldId(), streamingSeries, true))
                    requeue = false;
                CUDBFieldsSet row(db.get());
                row.SetFilterId(CUDBFieldsTable::kFieldID, task->GetFieldId());
                row.Open(kFirstRowReadOnly);
                if (!row.IsEOF())
                    pendingType = row.m_pendingUpdateType;
            });
        }
    }
    if (!requeue) {
        // Any task that ends without a requeue proves progress, so both runaway counters start
        // over. A stopped task resets them too but is not counted as done.
        m_consecutiveRequeues = 0;
        m_requeueFailures = 0;
        if (result != engine::kProcessStopped)
            ++m_tasksDone;
        RemoveTask(task->GetId(), false);
        return true;
    }

    if (result == engine::kProcessColumnUpdate) {
        ++m_columnUpdateRequeues;
        // A column change on its way (the data manager holds it, or has just written it and the
        // series is left alone for a moment) is waited for; it is no runaway.
        if (WaitForColumn(task->GetFieldId(), task->GetSeriesId())) {
            // Returns before the consecutive counter is raised, so waiting for a column never adds
            // to the runaway count.
            RequeueTask(task, false);
            return true;
        }
    }
    const int n = ++m_consecutiveRequeues;
    const int bound = std::max(kRunawayBoundMinimum, kRunawayBoundFactor * m_processingCount.load());
    int pause = 0;
    bool stop = false;
    if (n < bound) {
        // At the 10th, 20th, 30th requeue in a row and so on, a recent series change earns a short
        // pause. For a column update the field is remembered, so that OnFieldUpdatesTried can end
        // the pause early; a waiting result sits out the full time.
        if ((result == engine::kProcessColumnUpdate || result == engine::kProcessWaiting) &&
            n % kRecentChangeEvery == 0 && m_host.IsAnySeriesRecentlyChanged()) {
            pause = m_recentChangePauseMs;
            ++m_recentChangePauses;
            m_pauseFieldId = result == engine::kProcessColumnUpdate ? task->GetFieldId() : 0;
        }
    } else {
        std::string text = "Unexpected number of consecutive requeue requests for one or more fields. ";
        const bool dataManagerSuspended = m_host.GetDataManagerSuspendCount() > 0;
        if (result == engine::kProcessWaiting)
            text += "Verify remaining fields do not require each other as inputs. ";
        if (result == engine::kProcessColumnUpdate) {
            if (dataManagerSuspended)
                text += "Data manager is waiting for an update to complete. ";
            switch (pendingType) {
            case kPendingNone:
                text += "Field may have changed during processing. ";
                break;
            case kPendingAdd:
                text += "Field pending create. ";
                break;
            case kPendingRename:
                text += "Field pending rename. ";
                break;
            case kPendingDelete:
                text += "Field pending delete. ";
                break;
            case kPendingGroupUpdate:
                text += "Field pending group update. ";
                break;
            case kPendingUpdateNotFound:
                text += "Field not found! ";
                break;
            default:
                text += "Field has unknown update type + (" + std::to_string(pendingType) + "). ";
                break;
            }
        }
        // This requeue counts as the first of the next round. With a bound of 100 the first
        // failure comes at requeue 100 and each further one 99 later, so the fifth, which stops
        // processing, comes at requeue 496 if no task finishes in between.
        m_consecutiveRequeues = 1;
        ++m_requeueFailures;
        int type = kTypeWarning;
        if (m_requeueFailures < kFailuresBeforeStop) {
            text += "Pausing processing. ";
        } else {
            text += "Waiting failed, stopping processing. ";
            type = kTypeError;
        }
        text += "(Last RC=" + std::to_string(result) + ").";
        if (m_processingCount == 1)
            m_host.AddFieldMessage(task->GetFieldId(), text, type, 0);
        else
            m_host.AddMessage(kSourceProcessing, text, type, 0);
        if (m_requeueFailures < kFailuresBeforeStop) {
            // Asks for the missing column once more and lists the field as waiting. The return
            // value does not matter here, as the pause follows in either case.
            if (result == engine::kProcessColumnUpdate && !dataManagerSuspended) {
                m_host.QueueFieldUpdate(task->GetFieldId());
                WaitForColumn(task->GetFieldId(), task->GetSeriesId());
            }
            pause = m_runawayPauseMs;
            // With no field remembered, an update attempt cannot cut the runaway pause short.
            m_pauseFieldId = 0;
        } else {
            stop = true;
            m_requeueFailures = 0;
        }
    }
    // The deadline is set before the task goes back into the order, so a start that follows the
    // requeue already meets the pause.
    if (pause > 0)
        m_pausedUntil = steadyMilliseconds() + pause;
    if (stop)
        StopProcessing();
    RequeueTask(task, false);
    return true;
}

// Run again at once, a task of the field would only find its column still missing: the field's
// tasks wait until the data manager has tried the update. Listed before asking, so that an attempt
// ending meanwhile still finds it.
bool CTaskManager::WaitForColumn(long fieldId, long seriesId)
{
    {
        const std::lock_guard guard(m_columnWaitMutex);
        m_columnWaits.push_back(fieldId);
    }
    // The entry stays listed and is removed by OnFieldUpdatesTried once the update has been
    // attempted.
    if (m_host.IsFieldUpdateHeld(fieldId))
        return true;
    // Written just now: the output is left alone until the span ends, then the field runs again.
    if (const int left = m_host.RecentSeriesChangeLeftMs(seriesId); left > 0) {
        PostAfter(left, [this, fieldId] {
            bool woken = false;
            {
                const std::lock_guard guard(m_columnWaitMutex);
                const auto at = std::find(m_columnWaits.begin(), m_columnWaits.end(), fieldId);
                // If an update attempt has already removed the entry, that attempt brings the
                // start and this timer does nothing.
                if (at != m_columnWaits.end()) {
                    m_columnWaits.erase(at);
                    woken = true;
                }
            }
            if (woken)
                OnStartPendingTasks();
        });
        return true;
    }
    const std::lock_guard guard(m_columnWaitMutex);
    // There is nothing to wait for, so the entry is withdrawn; left in place, it would keep the
    // field's tasks from being chosen. The caller then counts an ordinary requeue.
    std::erase(m_columnWaits, fieldId);
    return false;
}

bool CTaskManager::IsWaitingForColumn(long fieldId)
{
    const std::lock_guard guard(m_columnWaitMutex);
    return std::find(m_columnWaits.begin(), m_columnWaits.end(), fieldId) != m_columnWaits.end();
}

void CTaskManager::OnFieldUpdatesTried(const std::vector<long>& fieldIds)
{
    auto tried = [&fieldIds](long field) {
        return std::find(fieldIds.begin(), fieldIds.end(), field) != fieldIds.end();
    };
    bool woken = false;
    {
        const std::lock_guard guard(m_columnWaitMutex);
        woken = std::erase_if(m_columnWaits, tried) > 0;
    }
    long pauseField = m_pauseFieldId.load();
    // The exchange succeeds only if the remembered field is still the one tested, so a pause set
    // for another field in the meantime is not ended.
    if (pauseField != 0 && tried(pauseField) && m_pauseFieldId.compare_exchange_strong(pauseField, 0)) {
        m_pausedUntil = 0;
        woken = true;
    }
    if (woken)
        Post([this] { OnStartPendingTasks(); });
}

void CTaskManager::OnWorkerMessage()
{
    // Also while disabled: a worker whose task a stop removed while its thread ran is collected
    // once the thread has reported, and its task freed.
    if (!m_host.IsMainThread() || m_host.HoldsAnyGlobalLock() || m_inWorkerMessage) {
        if (!m_disabled && m_host.HasMainFrame())
            PostWorkerDone();
        return;
    }
    m_inWorkerMessage = true;
    // Done first, so that series and libraries held by given-up workers are free for the start at
    // the end.
    CollectAbandonedWorkers();
    bool collected = false;
    for (int slot = 0; slot < 2; ++slot) {
        bool finished = false;
        if (Lock(kLockSlots)) {
            if (const auto& w = m_workers[static_cast<std::size_t>(slot)]) {
                const CTask* t = w->GetTask();
                // A worker without a task counts as finished once it is no longer ready, which is
                // how a failed Start leaves it. A removed task counts too, though
                // OnWorkerThreadDone keeps the worker while its thread is busy.
                finished = t ? (t->GetState() == kTaskExiting || t->GetState() == kTaskRemoved) : !w->IsReady();
            }
            Unlock(kLockSlots);
        }
        if (finished && OnWorkerThreadDone(slot))
            collected = true;
    }
    m_inWorkerMessage = false;
    if (collected)
        platform::MarkStage(platform::Stage::kTaskCollected);
    if (collected && !m_disabled)
        StartPendingTasks();
}

void CTaskManager::GiveUpRemovedSlots()
{
    if (!Lock(kLockSlots))
        return;
    for (auto& w : m_workers) {
        const CTask* t = w ? w->GetTask() : nullptr;
        if (t && t->GetState() == kTaskRemoved && w->IsThreadRunning() && !w->GetLink()->reported.load()) {
            // Its task stays held by the slot (and its thread) until the thread reports; the slot's
            // thread object was closed by the stop, so the next task gets a thread of its own.
            m_abandoned.push_back(std::move(w));
            if (m_runningWorkers > 0)
                --m_runningWorkers;
        }
    }
    Unlock(kLockSlots);
}

void CTaskManager::CollectAbandonedWorkers()
{
    std::vector<std::unique_ptr<CTaskWorker>> reported;
    if (!Lock(kLockSlots))
        return;
    for (auto it = m_abandoned.begin(); it != m_abandoned.end();) {
        // A thread that has ended counts as well as one that has reported, so no worker stays in
        // the list for want of a report.
        if ((*it)->GetLink()->reported.load() || !(*it)->IsThreadRunning()) {
            reported.push_back(std::move(*it));
            it = m_abandoned.erase(it);
        } else {
            ++it;
        }
    }
    Unlock(kLockSlots);
    // Their slots' references go with them.
    reported.clear();
}

std::size_t CTaskManager::GetAbandonedWorkerCount()
{
    std::size_t n = 0;
    if (Lock(kLockSlots)) {
        n = m_abandoned.size();
        Unlock(kLockSlots);
    }
    return n;
}

bool CTaskManager::CollectFinishedWorkers()
{
    CollectAbandonedWorkers();
    // Both slots are collected in statements of their own; joined by && in one expression, a
    // failure on slot 0 would skip slot 1. As true from either may still mean a busy thread, the
    // running count decides as well.
    const bool first = OnWorkerThreadDone(0);
    const bool second = OnWorkerThreadDone(1);
    return first && second && m_runningWorkers == 0;
}

} // namespace processing
