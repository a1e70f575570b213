// Both sides of a running task at once: a worker reports progress and reads the task's record
// while the main thread changes the same task (its detail view comes and goes, a rename reloads
// its names and field information). Run under scripts/tsan, these show any unguarded member.

#include "TaskProcessingFixture.h"

#include <set>
#include <thread>

using namespace tasktest;

namespace {

// Which detail views are alive: a call made into a view after its end is counted by its address
// alone, without touching the freed object.
struct ViewRegistry {
    std::mutex mutex;
    std::set<const void*> alive;
    std::atomic<int> calls{0};
    std::atomic<int> deadCalls{0};

    bool IsAlive(const void* view)
    {
        const std::lock_guard lock(mutex);
        return alive.count(view) != 0;
    }
};

class RecordingView : public processing::TaskDetailView {
public:
    explicit RecordingView(ViewRegistry& registry) : m_registry(registry)
    {
        const std::lock_guard lock(registry.mutex);
        registry.alive.insert(this);
    }
    ~RecordingView() override
    {
        const std::lock_guard lock(m_registry.mutex);
        m_registry.alive.erase(this);
    }
    void Refresh() override { Call(); }
    void SetPercentComplete(int) override { Call(); }
    void AddLearningCurvePoint(double, double) override { Call(); }
    void ResetChart() override { Call(); }
    void ClearCancelling() override { Call(); }
    void UpdateCancelButton() override { Call(); }

private:
    // The view must live from the start of a call to its end: the main thread may drop it meanwhile.
    void Call()
    {
        ViewRegistry& registry = m_registry;
        const void* self = this;
        if (!registry.IsAlive(self))
            ++registry.deadCalls;
        std::this_thread::yield();
        if (!registry.IsAlive(self))
            ++registry.deadCalls;
        ++registry.calls;
    }
    ViewRegistry& m_registry;
};

// The main thread opens and closes a training task's detail view over and over while a worker
// trains: every call of the worker finds its view alive until the call ends, and once the last
// view is dropped nothing keeps one.
TEST_F(TaskProcessingTest, DetailViewClosedWhileAWorkerReportsIsNeverCalledAfterItsEnd)
{
    ViewRegistry registry;
    m_manager->AttachWindow(true);
    const int id = m_manager->AddTask(0, processing::kKindTraining, "Net One", 1000, true);
    ASSERT_EQ(id, -1);
    const processing::TaskRef task = m_manager->GetTask(id);

    std::atomic<bool> done{false};
    std::atomic<int> opened{0};
    std::thread worker([&] {
        int openedSeen = 0;
        for (int epoch = 0; epoch < 3000; ++epoch) {
            // Every hundred epochs the worker lets the main thread open another view first, so
            // that the two sides meet however the machine schedules them.
            if (epoch % 100 == 0) {
                while (opened.load() == openedSeen)
                    std::this_thread::yield();
                openedSeen = opened.load();
            }
            m_manager->AdvanceTaskProgress(id, 1);
            m_manager->AddTaskLearningCurvePoint(id, 1.0 / (epoch + 1), 2.0 / (epoch + 1), -1.0);
            m_manager->DisableTaskCancel(id);
            if (epoch % 100 == 0) {
                m_manager->SetTaskStepCount(id, 1000);
                m_manager->ResetTaskProgress(id);
                m_manager->RefreshTaskDetail(id);
            }
            EXPECT_FALSE(m_manager->IsTaskCancelled(id, true));
        }
        done = true;
    });
    while (!done) {
        auto view = std::make_shared<RecordingView>(registry);
        task->SetDetailView(view);
        const RecordingView* shown = view.get();
        view.reset();
        const int callsBefore = registry.calls.load();
        ++opened;
        // The view stays until the worker has reached it (or finished).
        while (registry.calls.load() == callsBefore && !done)
            std::this_thread::yield();
        task->StampDisplay();
        if (opened % 3 == 0)
            task->RequestCancelQuestion(); // the worker asks (headless: No) and clears it
        if (opened % 2 == 0)
            task->ClearDetailView(shown);
        else
            task->SetDetailView(nullptr);
    }
    worker.join();

    EXPECT_EQ(registry.deadCalls.load(), 0);
    EXPECT_GT(registry.calls.load(), 0) << "the worker reached the views " << opened.load() << " times opened";
    EXPECT_TRUE(registry.alive.empty()) << "the record keeps no closed view";
    EXPECT_FALSE(task->HasDetailView());
    EXPECT_EQ(task->GetStepsDone(), 3000) << "no bar lost";
    EXPECT_EQ(task->GetTrainingCurve().size(), 99u) << "the points after the last reset";
}

// The task windows as a worker's progress reaches them: each call must find them alive until it
// ends, as the detail views above.
class RecordingDisplay : public processing::TaskDisplay {
public:
    explicit RecordingDisplay(ViewRegistry& registry) : m_registry(registry)
    {
        const std::lock_guard lock(registry.mutex);
        registry.alive.insert(this);
    }
    ~RecordingDisplay() override
    {
        const std::lock_guard lock(m_registry.mutex);
        m_registry.alive.erase(this);
    }
    void UpdateTaskRow(processing::CTask&) override
    {
        ViewRegistry& registry = m_registry;
        const void* self = this;
        if (!registry.IsAlive(self))
            ++registry.deadCalls;
        std::this_thread::yield();
        ++m_rows; // the windows' own state, as a row rewritten
        if (!registry.IsAlive(self))
            ++registry.deadCalls;
        ++registry.calls;
    }

private:
    ViewRegistry& m_registry;
    std::atomic<int> m_rows{0};
};

// The windows go (a compact, a change of work directory, the exit) while a worker still reports
// progress: once the display is replaced, no call of the worker is inside the old one, so that it
// can be destroyed at once.
TEST_F(TaskProcessingTest, TaskWindowsReplacedWhileAWorkerReportsAreNeverCalledAfterTheirEnd)
{
    ViewRegistry registry;
    m_manager->AttachWindow(true);
    const int id = m_manager->AddTask(0, processing::kKindTraining, "Net One", 1000, true);
    ASSERT_EQ(id, -1);

    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int step = 0; !done; ++step)
            m_manager->SetTaskStepCount(id, 1000 + step % 2);
    });
    // Each set of windows goes only once the worker has reached it at least once.
    constexpr int kInstalls = 200;
    int installed = 0;
    for (; installed < kInstalls; ++installed) {
        auto display = std::make_unique<RecordingDisplay>(registry);
        const int before = registry.calls;
        m_manager->SetDisplay(display.get());
        while (registry.calls == before)
            std::this_thread::yield();
        m_manager->SetDisplay(nullptr);
        display.reset();
    }
    done = true;
    worker.join();

    EXPECT_EQ(registry.deadCalls.load(), 0);
    EXPECT_GE(registry.calls.load(), installed) << "each set of windows was reached";
    EXPECT_TRUE(registry.alive.empty());
}

// A field renamed (and its priority bits changed) over and over while its task runs: the main
// thread reloads the task's names and field information as the worker reads them. The worker
// only ever sees whole names of the field, and the task ends with the last name and bits.
TEST_F(TaskProcessingTest, RenameWhileTheWorkerReadsTheTaskGivesWholeNames)
{
    constexpr unsigned kRenamed = database::kChangeFieldRenamed;
    constexpr unsigned kPriorityChanged = database::kChangePriorityFlags;
    constexpr int kRenames = 150;
    std::vector<long> fields;
    AddSeriesWithFields(10, fields);
    const long field = fields[0];
    m_db.Execute("UPDATE [Fields] SET [Origin Flags] = ?, [Name] = ? WHERE [Field ID] = ?",
                 {DbValue(0x800032), DbValue(std::string("Name 0")), DbValue(static_cast<std::int32_t>(field))});
    SetPending(field);
    CloseGate();
    m_manager->AttachWindow(false);
    const int id = m_manager->AddFieldProcessingTask(field, &m_db, false, false, false);
    ASSERT_TRUE(WaitForWorkers(1));
    const processing::TaskRef task = m_manager->GetTask(id);
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(task->IsActive());

    std::atomic<bool> done{false};
    std::set<std::string> seen;
    std::set<std::string> libraries;
    std::thread reader([&] {
        while (!done) {
            seen.insert(task->GetSecondaryName());
            libraries.insert(task->GetLibraryPath());
            (void)task->GetFullText(true);
            (void)task->GetPriority();
            (void)task->NeedsSecondWorker(false);
            m_manager->AdvanceTaskProgress(id, 1);
            EXPECT_FALSE(m_manager->IsTaskCancelled(id, false)) << "a rename does not cancel";
        }
    });
    for (int i = 1; i <= kRenames; ++i) {
        m_db.Execute("UPDATE [Fields] SET [Name] = ?, [Priority Flags] = ? WHERE [Field ID] = ?",
                     {DbValue("Name " + std::to_string(i)), DbValue(i % 2 == 0 ? 0 : 8),
                      DbValue(static_cast<std::int32_t>(field))});
        m_manager->NotifyFieldChanged({.fieldId = field, .flags = kRenamed | kPriorityChanged});
        m_manager->QueueNextPendingUpdates();
        task->StampDisplay();
    }
    done = true;
    reader.join();

    for (const std::string& name : seen)
        EXPECT_EQ(name.rfind("Name ", 0), 0u) << "a torn or foreign name: " << name;
    EXPECT_GT(seen.size(), 1u) << "the reader saw renames";
    EXPECT_EQ(libraries, (std::set<std::string>{"Functions/VQB_20001.so"}));
    EXPECT_EQ(task->GetSecondaryName(), "Name " + std::to_string(kRenames));
    EXPECT_EQ(task->GetPriorityBits(), 0u);
    // The field's name is its column: back to it, the task runs to its end.
    m_db.Execute("UPDATE [Fields] SET [Name] = ? WHERE [Field ID] = ?",
                 {DbValue(Column(1)), DbValue(static_cast<std::int32_t>(field))});
    OpenGate();
    ASSERT_TRUE(RunUntilIdle()) << MessageTexts();
    EXPECT_EQ(Code(field), 0) << "processed after all";
}

// Where a worker's thread is held between marking its task ended and letting go of it, and what
// each run's thread found there.
struct EndingProbe {
    StuckGate gate;
    std::mutex mutex;
    std::vector<int> holds; // the task's worker holds as each run's thread reached its end
};
EndingProbe* endingProbe = nullptr;

// A task requeued by its collection while the ending thread still holds it: the first run's thread
// stops at its end while the main thread collects, and the next run of the task finds both of its
// own holds (its thread's and its slot's) when its thread ends, instead of one taken by the first.
TEST_F(TaskProcessingTest, CollectionDuringAWorkersEndLeavesTheRequeuedRunItsHolds)
{
    std::vector<long> fields;
    AddSeriesWithFields(5, fields);
    const long field = fields[0];
    SetPending(field);
    // Its column still to be made: the first run ends asking to be run again.
    m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = 1 WHERE [Field ID] = ?",
                 {DbValue(static_cast<std::int32_t>(field))});
    EndingProbe probe;
    endingProbe = &probe;
    processing::CTaskManager::SetWorkerEndingHook([](processing::CTask& task) {
        std::size_t run = 0;
        {
            const std::lock_guard lock(endingProbe->mutex);
            endingProbe->holds.push_back(task.GetReferenceCount());
            run = endingProbe->holds.size();
        }
        if (run == 1)
            endingProbe->gate.Pass();
    });
    struct Unhook {
        ~Unhook()
        {
            processing::CTaskManager::SetWorkerEndingHook(nullptr);
            endingProbe = nullptr;
        }
    } unhook;

    m_manager->AttachWindow(false);
    const int id = m_manager->AddFieldProcessingTask(field, &m_db, false, false, false);
    ASSERT_TRUE(m_host.PumpUntil([&] { return probe.gate.m_entered.load(); }, std::chrono::seconds(10)));
    EXPECT_EQ(m_manager->GetTask(id)->GetState(), processing::kTaskExiting);
    // The column is made; a collection comes (another slot's end) while the thread is still held.
    m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = 0 WHERE [Field ID] = ?",
                 {DbValue(static_cast<std::int32_t>(field))});
    m_manager->OnWorkerMessage();
    probe.gate.Open();
    ASSERT_TRUE(RunUntilIdle()) << MessageTexts();

    EXPECT_EQ(Code(field), 0) << "the requeued run processed the field";
    const std::lock_guard lock(probe.mutex);
    ASSERT_EQ(probe.holds.size(), 2u);
    for (int held : probe.holds)
        EXPECT_GE(held, 3) << "each run ends held by its thread, its slot and the table";
}

// Which task records have been freed, by address: a record is asked about without touching it.
struct FreedRecords {
    std::mutex mutex;
    std::multiset<const processing::CTask*> freed;

    bool IsFreed(const processing::CTask* task)
    {
        const std::lock_guard lock(mutex);
        return freed.count(task) != 0;
    }
    std::size_t TimesFreed(const processing::CTask* task)
    {
        const std::lock_guard lock(mutex);
        return freed.count(task);
    }
    // A thread that holds no task: whatever it frees, it freed for another holder.
    std::atomic<std::thread::id> bystander{};
    std::atomic<bool> freedByBystander{false};
};
FreedRecords* freedRecords = nullptr;

// A worker held inside its field's recalculation, at the stop test of the recalculation's child
// task: the thread keeps the child (and through it the field's task) the way a worker keeps the
// records it reads between its look-up and its use. Once let go, the thread checks that both are
// still there before it reads them.
struct WorkerInsideAField {
    StuckGate gate;
    std::atomic<const processing::CTask*> child{nullptr};
    std::atomic<const processing::CTask*> root{nullptr};
    std::atomic<int> childId{0};
    std::atomic<bool> freedUnderTheThread{false};
    std::atomic<int> stateSeen{-1};      // the child's state as the thread read it, let go
    std::atomic<bool> cancelSeen{false}; // the thread's stop test of the child, let go
    std::atomic<bool> taken{false};
    // Holds the field task's thread where its work is over and it still holds the task.
    std::atomic<bool> holdAtEnd{false};
    StuckGate endGate;
    std::mutex mutex;
    std::vector<int> holds; // the field task's worker holds as its threads reached their end
    std::function<void(foundation::TaskHandle)> probe;

    explicit WorkerInsideAField(processing::CTaskManager& manager)
    {
        probe = [this, &manager](foundation::TaskHandle handle) {
            const int id = static_cast<int>(handle);
            if (id < processing::kFirstChildId || taken.exchange(true))
                return;
            const processing::TaskRef task = manager.GetTask(id);
            child = task;
            root = task ? task->GetRoot() : nullptr;
            childId = id;
            gate.Pass();
            if (!task || freedRecords->IsFreed(task) || freedRecords->IsFreed(root.load()))
                freedUnderTheThread = true;
            else
                stateSeen = task->GetState();
            cancelSeen = manager.IsTaskCancelled(id, false);
        };
    }
};
WorkerInsideAField* insideAField = nullptr;

class TaskRecordsUnderAWorker : public TaskProcessingTest {
protected:
    void SetUp() override
    {
        TaskProcessingTest::SetUp();
        freedRecords = &m_freed;
        processing::CTask::SetFreedHook([](const processing::CTask* task) {
            if (std::this_thread::get_id() == freedRecords->bystander.load())
                freedRecords->freedByBystander = true;
            const std::lock_guard lock(freedRecords->mutex);
            freedRecords->freed.insert(task);
        });
        m_inside = std::make_unique<WorkerInsideAField>(*m_manager);
        insideAField = m_inside.get();
        processing::CTaskManager::SetWorkerEndingHook([](processing::CTask& task) {
            if (&task != insideAField->root.load())
                return;
            {
                const std::lock_guard lock(insideAField->mutex);
                insideAField->holds.push_back(task.GetReferenceCount());
            }
            if (insideAField->holdAtEnd)
                insideAField->endGate.Pass();
        });
        m_app.m_stopProbe = &m_inside->probe;
        AddSeriesWithFields(200, m_fields);
        SetPending(m_fields[0]);
    }
    void TearDown() override
    {
        m_host.m_beforeMainLock = nullptr;
        m_inside->gate.Open();
        m_inside->endGate.Open();
        if (m_manager)
            m_host.PumpUntil([&] { return m_manager->GetRunningWorkerCount() == 0; }, std::chrono::seconds(10));
        m_app.m_stopProbe = nullptr;
        processing::CTaskManager::SetWorkerEndingHook(nullptr);
        TaskProcessingTest::TearDown();
        processing::CTask::SetFreedHook(nullptr);
        freedRecords = nullptr;
        insideAField = nullptr;
    }
    // The field's task, started and held inside its recalculation with its child listed.
    int StartHeld()
    {
        m_manager->AttachWindow(false);
        const int id = m_manager->AddFieldProcessingTask(m_fields[0], &m_db, false, false, false);
        EXPECT_NE(id, 0);
        EXPECT_TRUE(m_host.PumpUntil([&] { return m_inside->gate.m_entered.load(); }, std::chrono::seconds(10)));
        EXPECT_EQ(m_manager->GetChildTaskCount(), 1);
        EXPECT_NE(m_inside->child.load(), nullptr);
        EXPECT_EQ(m_inside->root.load(), m_manager->GetTask(id));
        return id;
    }
    // What the manager lists and keeps once the held task is removed, the thread still inside.
    void ExpectRemovedButKept(int id)
    {
        EXPECT_EQ(m_manager->GetTask(id), nullptr);
        EXPECT_EQ(m_manager->GetTask(m_inside->childId), nullptr);
        EXPECT_EQ(m_manager->GetProcessingTaskCount(), 0);
        EXPECT_EQ(m_manager->GetChildTaskCount(), 0);
        EXPECT_EQ(m_manager->GetRunningWorkerCount(), 1) << "the worker counts until its thread has reported";
        ASSERT_FALSE(m_freed.IsFreed(m_inside->root)) << "the field's task is freed under its thread";
        ASSERT_FALSE(m_freed.IsFreed(m_inside->child)) << "the task's child is freed under its thread";
        EXPECT_EQ(m_inside->root.load()->GetReferenceCount(), 3) << "held by its thread, its slot and its child";
        EXPECT_EQ(m_inside->child.load()->GetReferenceCount(), 1) << "held by the thread inside it alone";
    }
    // The thread let go: it found both records, its slot is collected once it has reported, and
    // the records are freed then.
    void ExpectFreedOnceTheThreadReports()
    {
        m_inside->gate.Open();
        ASSERT_TRUE(
            m_host.PumpUntil([&] { return m_freed.IsFreed(m_inside->root) && m_freed.IsFreed(m_inside->child); },
                             std::chrono::seconds(10)))
            << "the removed task and its child are freed once the thread has reported";
        EXPECT_FALSE(m_inside->freedUnderTheThread.load());
        EXPECT_EQ(m_inside->stateSeen.load(), processing::kTaskRemoved);
        EXPECT_TRUE(m_inside->cancelSeen.load()) << "the removed task's child reads as cancelled to its thread";
        const std::lock_guard lock(m_inside->mutex);
        EXPECT_EQ(m_inside->holds, std::vector<int>{2}) << "the thread ends holding its own and its slot's reference";
    }

    FreedRecords m_freed;
    std::unique_ptr<WorkerInsideAField> m_inside;
    std::vector<long> m_fields;
};

// The managers stop (the exit, a change of work directory, a compaction, a repair) while a field
// runs longer than the cancel wait: the stop answers false, lists no task, and keeps the field's
// task and its child until the worker's thread has let go of them.
TEST_F(TaskRecordsUnderAWorker, AStopThatGivesUpOnAWorkerInsideAFieldKeepsItsTaskAndChild)
{
    const int id = StartHeld();
    m_manager->SetCancelWait(10, 50);
    EXPECT_FALSE(m_manager->DeleteAllThreads(0, false, false));
    ExpectRemovedButKept(id);
    m_manager->OnWorkerMessage();
    EXPECT_EQ(m_manager->GetRunningWorkerCount(), 1);
    ASSERT_NO_FATAL_FAILURE(ExpectFreedOnceTheThreadReports());
    EXPECT_EQ(m_manager->GetRunningWorkerCount(), 0);
}

// A running task removed by force: its slot stays its own (another slot's collection leaves it, and
// no task of its series starts beside it) until its thread has reported; then the next task runs.
TEST_F(TaskRecordsUnderAWorker, AForcedRemovalOfARunningTaskKeepsItsSlotAndRecordsUntilItsThreadReports)
{
    const int id = StartHeld();
    m_manager->RemoveTask(id, true);
    ExpectRemovedButKept(id);
    m_manager->OnWorkerMessage(); // another slot's end
    EXPECT_EQ(m_manager->GetRunningWorkerCount(), 1);
    SetPending(m_fields[1]);
    const int next = m_manager->AddFieldProcessingTask(m_fields[1], &m_db, false, false, false);
    ASSERT_NE(next, 0);
    EXPECT_EQ(m_manager->GetTask(next)->GetState(), processing::kTaskPending)
        << "a task of the series waits while the removed one's thread still writes it";
    ASSERT_NO_FATAL_FAILURE(ExpectFreedOnceTheThreadReports());
    ASSERT_TRUE(RunUntilIdle()) << MessageTexts();
    EXPECT_EQ(Code(m_fields[1]), 0) << "the next task ran";
}

// A task removed while its thread ran is collected once the thread has reported: the slot's
// reference is given back while other threads go on using the table (here a thread that looks a
// task up and completes nothing, each time the main thread is about to take the table's lock).
// The record is freed by its last holder, the collection, and never by a thread that did not
// hold it, which would free it while the collection still reads it.
TEST_F(TaskRecordsUnderAWorker, ACollectionBesideAnotherThreadsLookUpIsTheLastHolder)
{
    m_inside->holdAtEnd = true;
    const int id = StartHeld();
    const processing::CTask* root = m_inside->root;
    m_inside->gate.Open();
    ASSERT_TRUE(m_host.PumpUntil([&] { return m_inside->endGate.m_entered.load(); }, std::chrono::seconds(10)));
    m_manager->RemoveTask(id, true);
    ASSERT_FALSE(m_freed.IsFreed(root));
    m_host.m_beforeMainLock = [this](int lockNumber) {
        if (lockNumber != 12)
            return;
        std::thread bystander([this] {
            m_freed.bystander = std::this_thread::get_id();
            m_manager->CompleteTask(0);
            m_freed.bystander = std::thread::id();
        });
        bystander.join();
    };
    m_inside->endGate.Open();
    ASSERT_TRUE(m_host.PumpUntil([&] { return m_freed.IsFreed(root); }, std::chrono::seconds(10)))
        << "freed once its thread and its slot have let go";
    m_host.m_beforeMainLock = nullptr;
    EXPECT_FALSE(m_freed.freedByBystander.load()) << "freed by a thread that did not hold it, under the collection";
    EXPECT_EQ(m_freed.TimesFreed(root), 1u);
    EXPECT_EQ(m_manager->GetRunningWorkerCount(), 0);
}

// Every point where the last reference of a running field's task (and of its child, which a
// worker reads between its look-up and its use) may be given back while its worker's thread
// runs: each record is freed once, by its last holder, and never while one still holds it.
enum class ReleasePoint {
    kForcedRemoval,          // the task removed by force, its thread inside the child
    kStopOfTheManagers,      // a stop that gives up on the worker after its cancel wait
    kRemovalBesideTheEnd,    // removed by force and collected while its thread ends
    kStopBesideTheEnd,       // a stop while its thread ends
};

struct ReleaseRow {
    const char* name;
    ReleasePoint point;
};

void PrintTo(const ReleaseRow& row, std::ostream* os)
{
    *os << row.name;
}

class TaskReleasePoints : public TaskRecordsUnderAWorker, public testing::WithParamInterface<ReleaseRow> {};

TEST_P(TaskReleasePoints, EachRecordIsFreedOnceByItsLastHolder)
{
    const ReleasePoint point = GetParam().point;
    const bool atTheEnd = point == ReleasePoint::kRemovalBesideTheEnd || point == ReleasePoint::kStopBesideTheEnd;
    m_inside->holdAtEnd = atTheEnd;
    const int id = StartHeld();
    const processing::CTask* root = m_inside->root;
    const processing::CTask* child = m_inside->child;
    if (atTheEnd) {
        // The thread's work is over: it holds the task until it has reported.
        m_inside->gate.Open();
        ASSERT_TRUE(m_host.PumpUntil([&] { return m_inside->endGate.m_entered.load(); }, std::chrono::seconds(10)));
    }
    m_manager->SetCancelWait(10, 50);
    switch (point) {
    case ReleasePoint::kForcedRemoval:
    case ReleasePoint::kRemovalBesideTheEnd:
        m_manager->RemoveTask(id, true);
        break;
    case ReleasePoint::kStopOfTheManagers:
    case ReleasePoint::kStopBesideTheEnd:
        EXPECT_FALSE(m_manager->DeleteAllThreads(0, false, false)) << "the stop gives up on the thread";
        break;
    }
    m_manager->OnWorkerMessage(); // a collection while the thread still holds the task
    EXPECT_EQ(m_manager->GetTask(id), nullptr);
    EXPECT_EQ(m_manager->GetRunningWorkerCount(), 1) << "the worker counts until its thread has reported";
    ASSERT_FALSE(m_freed.IsFreed(root)) << "freed under its thread";
    EXPECT_EQ(root->GetReferenceCount(), atTheEnd ? 2 : 3)
        << "held by its thread and its slot" << (atTheEnd ? "" : ", and by its child the thread is inside");
    if (!atTheEnd) {
        ASSERT_FALSE(m_freed.IsFreed(child)) << "the child freed under the thread inside it";
        EXPECT_EQ(child->GetReferenceCount(), 1) << "held by the thread inside it alone";
    }
    m_inside->gate.Open();
    m_inside->endGate.Open();
    ASSERT_TRUE(m_host.PumpUntil([&] { return m_freed.IsFreed(root) && m_freed.IsFreed(child); },
                                 std::chrono::seconds(10)))
        << "freed once the thread has let go";
    EXPECT_FALSE(m_inside->freedUnderTheThread.load());
    EXPECT_TRUE(m_host.PumpUntil([&] { return m_manager->GetRunningWorkerCount() == 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(m_freed.TimesFreed(root), 1u);
    EXPECT_EQ(m_freed.TimesFreed(child), 1u);
    const std::lock_guard lock(m_inside->mutex);
    // Its end came before the removal in the rows beside the end: the table held it too then.
    EXPECT_EQ(m_inside->holds, std::vector<int>{atTheEnd ? 3 : 2})
        << "the thread ends holding its own and its slot's reference";
}

INSTANTIATE_TEST_SUITE_P(Points, TaskReleasePoints,
                         testing::Values(ReleaseRow{"ForcedRemoval", ReleasePoint::kForcedRemoval},
                                         ReleaseRow{"StopOfTheManagers", ReleasePoint::kStopOfTheManagers},
                                         ReleaseRow{"RemovalBesideTheEnd", ReleasePoint::kRemovalBesideTheEnd},
                                         ReleaseRow{"StopBesideTheEnd", ReleasePoint::kStopBesideTheEnd}),
                         [](const testing::TestParamInfo<ReleaseRow>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// An engine library that ignores its cancel keeps its training's thread inside it (a stand-in:
// the thread waits where it opens the portfolio). The stop of the managers gives that thread up
// after its cancel wait; after the start a new training runs on the slot, while the old thread
// keeps its task, which is freed once that thread has reported.
TEST_F(TaskProcessingTest, ANewTrainingRunsOnTheSlotOfAThreadThatIgnoresItsCancel)
{
    long training[2] = {};
    for (long& t : training) {
        const long series = AddSeries({"Close", "Net"});
        AddRows(series, {1, 2, 3});
        t = AddField(series, "Net", {.origin = 0x34, .processingType = kProcessTrain});
    }
    FreedRecords freed;
    freedRecords = &freed;
    processing::CTask::SetFreedHook([](const processing::CTask* task) {
        const std::lock_guard lock(freedRecords->mutex);
        freedRecords->freed.insert(task);
    });
    // Shared with the held thread, which may still be leaving the gate after the test.
    auto gate = std::make_shared<StuckGate>();
    struct Release {
        StuckGate& gate;
        ~Release()
        {
            gate.Open();
            processing::CTask::SetFreedHook(nullptr);
            freedRecords = nullptr;
        }
    } release{*gate};
    auto opened = std::make_shared<std::atomic<int>>(0);
    const std::string portfolio = m_db.GetName();
    m_host.SetDatabaseAccess(
        [gate, opened, portfolio](const std::string& tag) -> CUDBDatabase* {
            if (tag == "TTM" && opened->fetch_add(1) == 0)
                gate->Pass();
            return new OpenedPortfolio(portfolio);
        },
        [](const std::string&, CUDBDatabase* db) { delete db; });

    m_manager->AttachWindow(false);
    m_manager->SetCancelWait(10, 50);
    ASSERT_NE(m_manager->AddFieldProcessingTask(training[0], &m_db, false, false, false), 0);
    ASSERT_TRUE(m_host.PumpUntil([&] { return gate->m_entered.load(); }, std::chrono::seconds(10)));
    const processing::CTask* held = m_manager->GetWorkerTask(1).get(); // the address only
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetFieldId(), training[0]);

    EXPECT_FALSE(m_manager->DeleteAllThreads(0, false, false)) << "the stop gives up on the thread";
    m_app.Detach();
    m_app.Attach(m_manager.get());
    m_manager->AttachWindow(false);
    EXPECT_EQ(m_manager->GetAbandonedWorkerCount(), 1u);
    EXPECT_EQ(m_manager->GetRunningWorkerCount(), 0) << "the slot is free again";

    ASSERT_NE(m_manager->AddFieldProcessingTask(training[1], &m_db, false, false, false), 0);
    ASSERT_TRUE(m_host.PumpUntil([&] { return opened->load() >= 2; }, std::chrono::seconds(10)))
        << "the new training's thread started";
    ASSERT_TRUE(RunUntilIdle(std::chrono::seconds(20))) << MessageTexts();
    EXPECT_FALSE(freed.IsFreed(held)) << "the given-up thread's task is freed under it";

    gate->Open();
    EXPECT_TRUE(m_host.PumpUntil([&] { return m_manager->GetAbandonedWorkerCount() == 0 && freed.IsFreed(held); },
                                 std::chrono::seconds(10)))
        << "the old thread reports and its task is freed then";
}

} // namespace
