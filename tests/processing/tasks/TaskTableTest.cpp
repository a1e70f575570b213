// The task record and the task table without a portfolio: ids, order, removal, overflow, cancel
// and stop answers, suspension and the main-thread requests.

#include "database/portfolio/UDBDatabaseEnums.h"
#include "foundation/AppServices.h"
#include "foundation/numeric/MissingValue.h"
#include "processing/tasks/HeadlessTaskHost.h"
#include "processing/tasks/Task.h"
#include "processing/tasks/TaskManager.h"
#include "support/FakeServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

using namespace processing;

namespace {

constexpr double kMissing = foundation::kMissingValue;

// A processing task of a field, with a given rank (a smaller number is more urgent).
CTask* makeProcessingTask(TaskHost& host, long fieldId, int priority)
{
    auto* task = new CTask(0, kKindProcessing, fieldId, 0, 0, -1, 0, {}, 0, nullptr, &host);
    task->SetCachedPriority(priority);
    return task;
}

class TaskTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = foundation::InstallAppServices(&m_app);
        m_manager = std::make_unique<CTaskManager>(m_host);
        m_manager->AttachWindow(true); // stopped: nothing starts, the table is all there is
    }
    void TearDown() override
    {
        m_manager.reset();
        foundation::InstallAppServices(m_previous);
    }
    int Insert(long fieldId, int priority, bool noRestart = false)
    {
        return m_manager->InsertTask(makeProcessingTask(m_host, fieldId, priority), noRestart, false);
    }
    std::vector<long> OrderedFields()
    {
        std::vector<long> fields;
        for (int id : m_manager->GetDisplayOrder())
            if (id > 0)
                fields.push_back(m_manager->GetTask(id)->GetFieldId());
        return fields;
    }

    foundation::AppServices m_app;
    foundation::AppServices* m_previous = nullptr;
    HeadlessTaskHost m_host;
    std::unique_ptr<CTaskManager> m_manager;
};

TEST_F(TaskTableTest, AddTaskChoosesProgressSlotsAndChildren)
{
    EXPECT_EQ(m_manager->AddTask(10003, 6, "Compact", 3), -3);
    EXPECT_EQ(m_manager->AddTask(0, 12, "Import", 3), -1);
    EXPECT_EQ(m_manager->AddTask(0, 12, "Import again", 3), 0) << "slot -1 is taken";
    const int child = m_manager->AddTask(-1, 13, "Load", 2);
    EXPECT_EQ(child, 1000);
    EXPECT_EQ(m_manager->GetTask(-1)->GetChild(), m_manager->GetTask(child));
    m_manager->SetTaskChildProgressMode(-1, true);
    EXPECT_EQ(m_manager->AddTask(-1, 13, "Second child", 2), 0) << "the parent has a child already";
    EXPECT_EQ(m_manager->GetTask(-1)->GetStepsDone(), 0) << "counted as a child step";
    m_manager->CompleteTask(child);
    EXPECT_EQ(m_manager->GetTask(child), nullptr);
    EXPECT_EQ(m_manager->GetTask(-1)->GetStepsDone(), 2) << "the child's step and the one counted for the refused one";
    m_manager->CompleteTask(-1);
    EXPECT_EQ(m_manager->GetTask(-1), nullptr);
    EXPECT_EQ(m_manager->GetProgressTaskCount(), 1);
}

TEST_F(TaskTableTest, OrderFollowsPriorityAndArrival)
{
    Insert(1, 500);
    Insert(2, 300);
    Insert(3, 500);
    Insert(4, 100);
    EXPECT_EQ(OrderedFields(), (std::vector<long>{4, 2, 1, 3})) << "equal priorities keep their arrival order";

    // A requeued task goes behind the others of its priority.
    TaskRef first;
    for (int id : m_manager->GetDisplayOrder())
        if (m_manager->GetTask(id)->GetFieldId() == 1)
            first = m_manager->GetTask(id);
    m_manager->RequeueTask(first, true);
    EXPECT_EQ(OrderedFields(), (std::vector<long>{4, 2, 3, 1}));
    EXPECT_EQ(first->GetState(), kTaskPending);

    EXPECT_EQ(Insert(2, 50), 0) << "a second task for a field is refused";
    EXPECT_EQ(m_manager->GetProcessingTaskCount(), 4);
}

TEST_F(TaskTableTest, SecondTaskOfARunningFieldRestartsIt)
{
    const int id = Insert(7, 100);
    const TaskRef task = m_manager->GetTask(id);
    task->SetState(kTaskRunning);
    EXPECT_EQ(Insert(7, 100, true), 0);
    EXPECT_FALSE(task->IsCancelled()) << "no restart asked";
    EXPECT_EQ(Insert(7, 100), 0);
    EXPECT_TRUE(task->IsCancelled());
    EXPECT_TRUE(task->GetRestartAfterCancel());
}

TEST_F(TaskTableTest, FullTablePushesOutALessUrgentPendingTail)
{
    for (int f = 1; f <= kProcessingSlots; ++f)
        ASSERT_NE(Insert(f, 1000 + f), 0);
    EXPECT_EQ(Insert(500, 5000), 0) << "less urgent than the tail";
    EXPECT_EQ(m_manager->GetDeferredCount(), 1);
    EXPECT_TRUE(m_manager->IsOverflowing());
    EXPECT_NE(Insert(501, 10), 0) << "more urgent: the pending tail makes room";
    EXPECT_EQ(m_manager->GetDeferredCount(), 2);
    EXPECT_EQ(m_manager->GetProcessingTaskCount(), kProcessingSlots);
    EXPECT_FALSE(m_manager->HasTaskForField(kProcessingSlots)) << "the tail went";
    EXPECT_EQ(m_manager->AddFieldProcessingTask(502, nullptr, false, true, false), 0);
    EXPECT_EQ(m_manager->GetDeferredCount(), 3) << "counted only while overflowing";

    // Dropping below 100 tasks clears the overflow.
    for (int id = 1; id <= 100; ++id) {
        m_manager->GetTask(id)->SetState(kTaskPending);
        m_manager->RemoveTask(id, false);
    }
    EXPECT_FALSE(m_manager->IsOverflowing());
    EXPECT_EQ(m_manager->GetDeferredCount(), 0);
}

// A walk over the tasks holds each one it collected: a removal meanwhile takes the task out of the
// table, and the record lives until the walk gives its reference back.
TEST_F(TaskTableTest, ARemovalDuringAWalkLeavesTheRecordToTheWalk)
{
    const int id = Insert(1, 100);
    std::vector<TaskRef> snapshot;
    m_manager->CollectProcessingTasks(snapshot);
    ASSERT_EQ(snapshot.size(), 1u);
    EXPECT_EQ(snapshot[0]->GetReferenceCount(), 2) << "the table's and the walk's";
    m_manager->RemoveTask(id, true);
    EXPECT_EQ(m_manager->GetTask(id), nullptr);
    EXPECT_EQ(snapshot[0]->GetState(), kTaskRemoved) << "still readable";
    EXPECT_EQ(snapshot[0]->GetReferenceCount(), 1) << "the walk's alone";
}

TEST_F(TaskTableTest, DeletionRemovesAPendingTaskAtOnce)
{
    const int pending = Insert(1, 100);
    const int running = Insert(2, 100);
    m_manager->GetTask(running)->SetState(kTaskRunning);
    m_manager->NotifyFieldChanged({.fieldId = 1, .flags = database::kChangeFieldDeleted});
    m_manager->NotifyFieldChanged({.fieldId = 2, .flags = database::kChangeFieldDeleted});
    EXPECT_EQ(m_manager->GetTask(pending), nullptr);
    ASSERT_NE(m_manager->GetTask(running), nullptr);
    EXPECT_TRUE(m_manager->GetTask(running)->IsCancelled());
    EXPECT_FALSE(m_manager->GetTask(running)->GetRestartAfterCancel());
}

// A running task reads the bits of the field notice: 0x100 and 0x800 each have two raisers (a
// field edit's save, a pending code replaced) and both must restart it.
TEST_F(TaskTableTest, ARunningTaskReactsToTheFieldChangesThatConcernItsWork)
{
    struct Case {
        unsigned flags;
        bool cancelled, restart, stale;
    };
    const Case cases[] = {
        {database::kChangeFieldDeleted, true, false, false},  {database::kChangeFieldRenamed, false, false, true},
        {database::kChangeFieldEdited, true, true, true},     {database::kChangeProcessingSuperseded, true, true, true},
        {database::kChangePriorityFlags, false, false, true}, {database::kChangeFieldAdded, false, false, false},
        {database::kChangeFieldValues, false, false, false},  {database::kChangeAnalysisReady, false, false, false},
        {database::kChangeFieldFormat, false, false, false},  {database::kChangeFieldOptimized, false, false, false},
    };
    long field = 10;
    for (const Case& c : cases) {
        const TaskRef task = m_manager->GetTask(Insert(++field, 100));
        ASSERT_NE(task, nullptr);
        task->SetState(kTaskRunning);
        EXPECT_EQ(task->ApplyNotification(field + 1000, 0, 0, c.flags), false) << "another field's notice";
        EXPECT_EQ(task->ApplyNotification(field, 0, 0, c.flags), c.stale) << std::hex << c.flags;
        EXPECT_EQ(task->IsCancelled(), c.cancelled) << std::hex << c.flags;
        if (c.cancelled)
            EXPECT_EQ(task->GetRestartAfterCancel(), c.restart) << std::hex << c.flags;
    }
}

TEST_F(TaskTableTest, SeriesStaysBlockedUntilEveryEndIsDrained)
{
    m_manager->BeginSeriesChange(5, 0, false);
    m_manager->BeginSeriesChange(5, 0, false);
    m_manager->EndSeriesChange(5, 0);
    m_host.PumpMainThread();
    EXPECT_TRUE(m_manager->IsSeriesBeingChanged(5));
    m_manager->EndSeriesChange(5, 0);
    m_host.PumpMainThread();
    EXPECT_FALSE(m_manager->IsSeriesBeingChanged(5));
    m_manager->EndSeriesChange(6, 0); // an end without a begin is dropped
    m_host.PumpMainThread();
    EXPECT_FALSE(m_manager->IsSeriesBeingChanged(6));
}

// A writer refused and retried (the data manager while a worker reads the series) begins and ends
// a change at every attempt, here ten thousand before the main thread's next turn, beside another
// writer's change still open: what the turn walks to match the ends stays one record per series.
TEST_F(TaskTableTest, RetriedChangesOfASeriesKeepOneRecordPerSeries)
{
    m_manager->BeginSeriesChange(7, 0, false);
    for (int attempt = 0; attempt < 10000; ++attempt) {
        m_manager->BeginSeriesChange(5, 0, false);
        m_manager->EndSeriesChange(5, 0);
    }
    EXPECT_EQ(m_manager->GetSeriesChangeRecordCount(), 2u);
    EXPECT_TRUE(m_manager->IsSeriesBeingChanged(5)) << "its ends wait for the notices queued ahead of them";
    m_host.PumpMainThread();
    EXPECT_EQ(m_manager->GetSeriesChangeRecordCount(), 1u);
    EXPECT_FALSE(m_manager->IsSeriesBeingChanged(5));
    EXPECT_TRUE(m_manager->IsSeriesBeingChanged(7));
    m_manager->EndSeriesChange(7, 0);
    m_host.PumpMainThread();
    EXPECT_EQ(m_manager->GetSeriesChangeRecordCount(), 0u);
    EXPECT_FALSE(m_manager->IsSeriesBeingChanged(7));
}

// A queue of notices larger than one turn's share (a client's queue of imports) is applied over
// several turns, in the order queued; a series change ended behind it is matched only once the
// queue is empty, and each turn is posted afresh rather than counted as a post loop.
TEST_F(TaskTableTest, ALongQueueOfNoticesIsAppliedOverSeveralTurnsInOrder)
{
    constexpr int kTasks = 100;
    std::vector<int> ids;
    for (long field = 1; field <= kTasks; ++field) {
        ids.push_back(Insert(field, 100));
        m_manager->GetTask(ids.back())->SetState(kTaskRunning);
    }
    m_manager->BeginSeriesChange(5, 0, false);
    for (long field = 1; field <= kTasks; ++field)
        m_manager->NotifyFieldChanged({.fieldId = field, .flags = database::kChangeFieldEdited});
    m_manager->EndSeriesChange(5, 0);
    auto cancelled = [&] {
        std::vector<bool> seen;
        for (int id : ids)
            seen.push_back(m_manager->GetTask(id)->IsCancelled());
        return seen;
    };
    int turns = 0;
    std::size_t before = 0;
    while (before < static_cast<std::size_t>(kTasks) && turns < 1000) {
        m_host.PumpMainThread();
        ++turns;
        const std::vector<bool> seen = cancelled();
        const auto done = static_cast<std::size_t>(std::count(seen.begin(), seen.end(), true));
        EXPECT_GT(done, before) << "turn " << turns << " applied nothing";
        EXPECT_TRUE(std::is_partitioned(seen.begin(), seen.end(), [](bool b) { return b; }))
            << "turn " << turns << " applied a notice before one queued ahead of it";
        if (done < static_cast<std::size_t>(kTasks))
            EXPECT_TRUE(m_manager->IsSeriesBeingChanged(5)) << "matched before the notices ahead of it";
        before = done;
    }
    EXPECT_GT(turns, 1) << "the whole queue in one turn";
    // The names the notices made stale are read again a share per turn, then the end is matched.
    while (m_host.PostedCount() != 0 && turns < 1000) {
        m_host.PumpMainThread();
        ++turns;
    }
    EXPECT_FALSE(m_manager->IsSeriesBeingChanged(5));
    EXPECT_TRUE(m_app.Messages().empty()) << m_app.Messages()[0].text;
}

TEST_F(TaskTableTest, CancelAnswersFollowTheManagerState)
{
    const int processing = Insert(1, 100);
    const int progress = m_manager->AddTask(0, 12, "Import", 3);
    const int other = m_manager->AddTask(10002, 9, "Download", 3);
    EXPECT_FALSE(m_manager->IsTaskCancelled(0, false));
    EXPECT_TRUE(m_manager->IsTaskCancelled(77, false)) << "no such task";
    EXPECT_TRUE(m_manager->IsTaskCancelled(processing, false)) << "processing is stopped";
    EXPECT_FALSE(m_manager->IsTaskCancelled(progress, false));
    m_manager->StartProcessing();
    EXPECT_FALSE(m_manager->IsTaskCancelled(processing, false));

    m_manager->DeleteAllThreads(progress, false, true);
    EXPECT_TRUE(m_manager->IsDisabled());
    EXPECT_EQ(m_manager->GetTask(processing), nullptr);
    EXPECT_EQ(m_manager->GetTask(other), nullptr);
    ASSERT_NE(m_manager->GetTask(progress), nullptr) << "the given parent is kept";
    EXPECT_FALSE(m_manager->IsTaskCancelled(progress, false)) << "the chain of -1 keeps running";
    EXPECT_EQ(Insert(2, 100), 0) << "no processing task while disabled";
}

TEST_F(TaskTableTest, RequestsCoalesceUntilHandled)
{
    for (int i = 0; i < 100; ++i)
        m_manager->PostStatusUpdate(0);
    EXPECT_EQ(m_host.PostedCount(), 1u);
    m_host.PumpMainThread();
    m_manager->PostStatusUpdate(0);
    EXPECT_EQ(m_host.PostedCount(), 1u) << "posted again after the handler ran";
}

TEST_F(TaskTableTest, HandlerUnderALockRepostsAndReportsTheLoop)
{
    ASSERT_TRUE(m_host.AcquireGlobalLock(12));
    for (int i = 0; i < 10; ++i)
        m_manager->OnStartPendingTasks();
    m_host.ReleaseGlobalLock(12);
    const auto messages = m_app.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Task Manager in Post Loop for Processing (10) - Holding Lock #12");
    EXPECT_EQ(messages[0].source, -1);
    EXPECT_EQ(messages[0].type, 0);
    EXPECT_EQ(m_host.PostedCount(), 10u);
}

TEST_F(TaskTableTest, SuspendedManagerStartsNothingAndResumeAsksForAStart)
{
    m_manager->Suspend(false);
    m_manager->Suspend(false);
    EXPECT_EQ(m_manager->GetSuspendCount(), 2);
    m_manager->Resume();
    m_manager->Resume();
    m_manager->Resume();
    EXPECT_EQ(m_manager->GetSuspendCount(), 0) << "never below 0";
    EXPECT_EQ(m_host.PostedCount(), 2u) << "status and start-pending requests";
}

// ---- the task record ----

TEST(TaskRecordTest, PercentAndFraction)
{
    HeadlessTaskHost host;
    // A parent and its child hold each other: both are counted records.
    const TaskRef record(new CTask(0, 11, 0, 0, 0, 4, 0, "Work", 1, nullptr, &host));
    CTask& task = *record;
    task.SetState(kTaskRunning);
    EXPECT_FALSE(task.Advance(0));
    task.Advance(1);
    EXPECT_EQ(task.GetPercent(), 25);
    auto* child = new CTask(1, 13, 0, 0, 0, 2, 0, "Child", 1, nullptr, &host);
    task.SetChild(child);
    child->SetState(kTaskRunning);
    child->Advance(1);
    EXPECT_EQ(task.GetPercent(), 37) << "25 + 50 x 25 / 100";
    EXPECT_DOUBLE_EQ(task.GetFraction(), 0.25 + 0.5 / 4);
    task.SetChild(nullptr);

    CTask idle(0, 11, 0, 0, 0, 0, 0, "None", 1, nullptr, &host);
    EXPECT_EQ(idle.GetPercent(), 0);
    EXPECT_EQ(idle.GetFraction(), 0.0);
    for (int state : {kTaskPending, kTaskStopping, kTaskExiting}) {
        CTask t(0, 11, 0, 0, 0, 4, 0, "x", 1, nullptr, &host);
        t.SetState(state);
        t.Advance(1);
        EXPECT_EQ(t.GetStepsDone(), 0) << "state " << state;
    }
}

TEST(TaskRecordTest, CaptionRule)
{
    HeadlessTaskHost host;
    CTask replaced(0, 26, 0, 0, 0, 1, 0, "Fields", 1, nullptr, &host);
    EXPECT_EQ(replaced.GetSecondaryName(), "Fields");
    EXPECT_EQ(replaced.GetVerb(), "Saving");
    EXPECT_EQ(replaced.GetFullText(false), "Updating Fields") << "state 0 shows the inactive word";
}

TEST(TaskRecordTest, ProgressTextsNameTheIterationOfTheKind)
{
    HeadlessTaskHost host;
    struct Case {
        int kind;
        int iteration, iterationCount, test, testCount, pass, passCount;
        const char* progress; // with the iteration
        const char* withName; // progress-and-name text with the name
    };
    const Case cases[] = {
        {11, 0, 10, 0, 0, 0, 0, "Processing", "Processing Net"},
        {11, 3, 10, 0, 0, 0, 0, "Processing: Step 3 of 10", "Processing: Step 3 of 10 Net"},
        {11, -3, 0, 0, 0, 0, 0, "Processing: Step 3", "Processing: Step 3 Net"},
        {32, 2, 5, 0, 0, 0, 0, "Training: Pass 2 of 5", "Training: Pass 2 of 5 Net"},
        {20, 4, 9, 0, 0, 0, 0, "Evaluating: Pass 4 of 9", "Evaluating: Pass 4 of 9"},
        {20, -4, 9, 2, 0, 0, 0, "Evaluating: Generation 4/9, Test 2", "Evaluating: Generation 4/9, Test 2"},
        {16, 4, 50, 0, 0, 0, 0, "Optimizing: Generation 4 of 50", "Optimizing: Generation 4 of 50"},
        {17, 4, 50, 2, 5, 0, 0, "Optimizing: Generation 4/50, Test 2/5", "Optimizing: Generation 4/50, Test 2/5"},
        {18, 4, 50, 0, 0, 3, 0, "Optimizing: Generation 4/50, Pass 3", "Optimizing: Generation 4/50, Pass 3"},
        {19, 4, 0, 1, 0, -2, -6, "Optimizing: Generation 4, Test 1, Opt. 2/6",
         "Optimizing: Generation 4, Test 1, Opt. 2/6"},
        {11, 3, 10, 2, 5, 1, 2, "Processing: Step 3 of 10", "Processing: Step 3 of 10 Net"},
    };
    for (const Case& c : cases) {
        CTask task(0, c.kind, 0, 0, 0, 1, 0, "Net", 1, nullptr, &host);
        task.SetIterationInfo(c.iteration, c.iterationCount, c.test, c.testCount, c.pass, c.passCount);
        EXPECT_EQ(task.GetProgressText(true), c.progress) << c.kind << " " << c.iteration;
        EXPECT_EQ(task.GetProgressAndNameText(true), c.withName) << c.kind << " " << c.iteration;
        EXPECT_EQ(task.GetProgressAndNameText(false), task.GetVerb()) << "no name, no iteration";
    }

    const TaskRef record(new CTask(0, 12, 0, 0, 0, 1, 0, "Prices", 1, nullptr, &host));
    CTask& root = *record;
    EXPECT_EQ(root.GetChildText(true), "");
    EXPECT_EQ(root.GetGrandchildText(true), "");
    auto* child = new CTask(1, 5, 0, 0, 0, 4, 0, "Series A", 1, nullptr, &host);
    root.SetChild(child);
    child->SetIterationInfo(2, 4, 0, 0, 0, 0);
    auto* grandchild = new CTask(2, 13, 0, 0, 0, 1, 0, "Bars", 1, nullptr, &host);
    child->SetChild(grandchild);
    EXPECT_EQ(root.GetChildText(true), "Updating: Step 2 of 4 Series A");
    EXPECT_EQ(root.GetChildText(false), "Updating");
    EXPECT_EQ(root.GetGrandchildText(true), "Loading Bars");
    child->SetChild(nullptr);
    root.SetChild(nullptr);
}

TEST(TaskRecordTest, CancelRequestsRestartOnlyWhenAllAskedForIt)
{
    HeadlessTaskHost host;
    for (bool restartFirst : {true, false}) {
        CTask t(0, 11, 0, 0, 0, 1, 0, "x", 1, nullptr, &host);
        t.RequestCancel(restartFirst);
        t.RequestCancel(!restartFirst);
        EXPECT_TRUE(t.IsCancelled());
        EXPECT_FALSE(t.GetRestartAfterCancel());
    }
    CTask both(0, 11, 0, 0, 0, 1, 0, "x", 1, nullptr, &host);
    both.RequestCancel(true);
    both.RequestCancel(true);
    EXPECT_TRUE(both.GetRestartAfterCancel());
}

// A training of several passes as a field's stage: each pass is a share of the training, so that
// neither the training's bar nor the field's goes back when the next pass begins, and "Pass k of n"
// stands at (k - 1) / n of the training and more. While the training runs, the field's figures are
// the training's.
TEST(TaskRecordTest, PassesOfATrainingMoveTheBarForwardOnly)
{
    struct Run {
        int passes;
        int epochs;
    };
    for (const Run run : {Run{5, 300}, Run{10, 2000}, Run{1, 50}, Run{3, 7}}) {
        SCOPED_TRACE(std::to_string(run.passes) + " x " + std::to_string(run.epochs));
        HeadlessTaskHost host;
        const TaskRef record(new CTask(0, kKindProcessing, 7, 0, 0, 4, 0, "Net", 1, nullptr, &host));
        CTask& field = *record;
        field.SetState(kTaskRunning);
        field.Advance(1); // the data gathered: one of the four stages
        auto* training = new CTask(1, kKindTraining, 7, 0, 0, run.epochs, 0, "Net", 1, nullptr, &host);
        field.SetChild(training);
        training->SetState(kTaskRunning);
        int lastTraining = training->GetPercent();
        int lastField = field.GetPercent();
        for (int pass = 1; pass <= run.passes; ++pass) {
            training->BeginPass(run.epochs);
            training->SetIterationInfo(pass, run.passes, 0, 0, 0, 0);
            EXPECT_GE(training->GetPercent(), (pass - 1) * 100 / run.passes) << "pass " << pass;
            for (int epoch = 1; epoch <= run.epochs; ++epoch) {
                training->Advance(1);
                const int now = training->GetPercent();
                const int whole = field.GetPercent();
                ASSERT_GE(now, lastTraining) << "pass " << pass << " epoch " << epoch;
                ASSERT_GE(whole, lastField) << "pass " << pass << " epoch " << epoch;
                ASSERT_EQ(whole, now) << "pass " << pass << " epoch " << epoch << ": one figure";
                lastTraining = now;
                lastField = whole;
            }
            EXPECT_EQ(training->GetPercent(), pass * 100 / run.passes) << "pass " << pass << " done";
        }
        EXPECT_EQ(training->GetPercent(), 100);
        EXPECT_EQ(field.GetPercent(), 100) << "the training's";
        EXPECT_DOUBLE_EQ(field.GetFraction(), 1.0);
        // Once the training has gone, the field's stages count again; its bar does not go back.
        field.SetChild(nullptr);
        EXPECT_DOUBLE_EQ(field.GetFraction(), 0.25);
        EXPECT_EQ(field.GetPercent(), 100);
    }

    // A search whose planned evaluations grow keeps the share it has shown.
    HeadlessTaskHost host;
    CTask search(0, kKindOptimizeFirst, 7, 0, 0, 100, 0, "Search", 1, nullptr, &host);
    search.SetState(kTaskRunning);
    search.Advance(60);
    EXPECT_EQ(search.GetPercent(), 60);
    search.SetStepCount(1000);
    EXPECT_EQ(search.GetPercent(), 60);
    search.Advance(600);
    EXPECT_EQ(search.GetPercent(), 66);
}

TEST(TaskRecordTest, RemainingTimeIsCutToTheCap)
{
    HeadlessTaskHost host;
    CTask capped(0, 11, 0, 0, 0, 10, 60, "x", 1, nullptr, &host);
    EXPECT_NEAR(capped.GetRemainingTime() * 86400.0, 60.0, 1.0) << "no progress: the cap";
}

TEST(TaskRecordTest, LearningCurvesStayAligned)
{
    HeadlessTaskHost host;
    CTask t(0, kKindTraining, 0, 0, 0, 1, 0, "x", 1, nullptr, &host);
    constexpr double kMarker = -999.0;
    t.AddLearningCurvePoint(1.0, kMarker, kMarker);
    t.AddLearningCurvePoint(kMarker, kMarker, kMarker);
    t.AddLearningCurvePoint(0.5, 0.8, kMarker);
    EXPECT_EQ(t.GetTrainingCurve(), (std::vector<double>{1.0, kMissing, 0.5}));
    EXPECT_EQ(t.GetValidationCurve(), (std::vector<double>{kMissing, kMissing, 0.8}));
    t.AddLearningCurvePoint(0.4, 0.4, kMarker);
    EXPECT_EQ(t.GetLearningCurveText(), "50.0000%") << "improvement against the previous point";
}

// An optimisation's best fitness shows with five significant digits; a fitness of 0 or below
// (which has no logarithm) counts its digits from its size.
TEST(TaskRecordTest, TheBestFitnessShowsFiveSignificantDigits)
{
    HeadlessTaskHost host;
    constexpr double kMarker = -999.0;
    struct Case {
        double fitness;
        const char* text;
    };
    for (const Case& c : {Case{123.456, "123.46"}, Case{0.5, "0.50000"}, Case{-0.5, "-0.50000"},
                          Case{-250.0, "-250.00"}, Case{0.0, "0.0000"}}) {
        CTask t(0, kKindOptimizeFirst, 0, 0, 0, 1, 0, "x", 1, nullptr, &host);
        t.AddLearningCurvePoint(c.fitness, kMarker, kMarker);
        EXPECT_EQ(t.GetLearningCurveText(), c.text) << c.fitness;
    }
}

// The task's line is the user's: its numbers in the user's locale (here one that writes a decimal
// comma and "." between thousands).
TEST(TaskRecordTest, TheLearningCurveLineWritesItsNumbersInTheUsersLocale)
{
    struct CommaUser : testsupport::FakeServices {
        std::string NumberForUser(std::string text) const override
        {
            for (char& c : text)
                c = c == '.' ? ',' : c == ',' ? '.' : c;
            return text;
        }
    } comma;
    foundation::AppServices* previous = foundation::InstallAppServices(&comma);
    HeadlessTaskHost host;
    constexpr double kMarker = -999.0;
    CTask search(0, kKindOptimizeFirst, 0, 0, 0, 1, 0, "x", 1, nullptr, &host);
    search.AddLearningCurvePoint(123.456, kMarker, kMarker);
    EXPECT_EQ(search.GetLearningCurveText(), "123,46");
    CTask training(0, kKindTraining, 0, 0, 0, 1, 0, "x", 1, nullptr, &host);
    training.AddLearningCurvePoint(1.0, 0.8, kMarker);
    training.AddLearningCurvePoint(0.4, 0.4, kMarker);
    EXPECT_EQ(training.GetLearningCurveText(), "50,0000%");
    foundation::InstallAppServices(previous);
}

} // namespace

namespace {

// ---- streaming ----

class StreamingTest : public TaskTableTest {
protected:
    static constexpr int kOneMinuteIntraday = 0x10001;
    static constexpr int kSource = 3;
    int Count(const std::string& text)
    {
        int n = 0;
        for (const auto& m : m_app.Messages())
            n += m.text == text ? 1 : 0;
        return n;
    }
};

TEST_F(StreamingTest, ArrivalsCloseTogetherFormOneCluster)
{
    m_manager->StartProcessing();
    EXPECT_FALSE(m_manager->BeginStreamingCluster(kOneMinuteIntraday, kSource));
    EXPECT_FALSE(m_manager->BeginStreamingCluster(kOneMinuteIntraday, kSource));
    CStreamingDataSourceRecord* record = m_manager->FindStreamingRecord(kOneMinuteIntraday, kSource, false);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->clusters, 1);
    EXPECT_FALSE(record->completed);
    m_manager->EndStreamingClusterSeries(kOneMinuteIntraday, kSource, 9, 1, false);
    EXPECT_TRUE(record->skipNext) << "a gap fill leaves the next cluster untimed";
    EXPECT_TRUE(record->completed) << "no alert task of the record is queued";

    m_manager->OnProcessingStateChange(6);
    EXPECT_EQ(m_manager->GetStreamingRecordCount(), 0u);
}

TEST_F(StreamingTest, UpToDateIsAnnouncedOnceUntilStreamingRestarts)
{
    const std::string text = "Alerts and display fields for streaming data are now up-to-date.";
    m_manager->StartProcessing();
    m_manager->EndStreamingClusterSeries(kOneMinuteIntraday, kSource, 9, 0, false);
    m_manager->EndStreamingClusterSeries(kOneMinuteIntraday, kSource, 9, 0, false);
    EXPECT_EQ(Count(text), 1);
    m_manager->OnProcessingStateChange(5);
    m_manager->EndStreamingClusterSeries(kOneMinuteIntraday, kSource, 9, 0, false);
    EXPECT_EQ(Count(text), 2);
    m_manager->EndStreamingClusterSeries(0x1, kSource, 9, 0, false);
    EXPECT_EQ(Count(text), 2) << "daily bars are not streamed";
}

TEST_F(StreamingTest, NothingIsTimedWhileProcessingIsStopped)
{
    EXPECT_TRUE(m_manager->IsStopped());
    EXPECT_FALSE(m_manager->BeginStreamingCluster(kOneMinuteIntraday, kSource));
    EXPECT_EQ(m_manager->GetStreamingRecordCount(), 0u);
}

} // namespace

namespace {

// Where an insertion on another thread has just stored its task and let go of the table lock:
// that thread waits there until the main thread has done what the test asks.
class PausingHost : public HeadlessTaskHost {
public:
    static constexpr int kTableLock = 12;
    std::function<void()> m_onMain; // run on the main thread while the inserting thread waits
    std::atomic<bool> m_armed{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_paused = false;
    bool m_resumed = false;

    void ReleaseGlobalLock(int lockNumber) override
    {
        HeadlessTaskHost::ReleaseGlobalLock(lockNumber);
        if (lockNumber != kTableLock || IsMainThread() || !m_armed.exchange(false))
            return;
        std::unique_lock lock(m_mutex);
        m_paused = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_resumed; });
    }
    // Runs the main thread's part once the inserting thread is paused, then lets it go on.
    void ServePause()
    {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_paused; });
        }
        m_onMain();
        {
            const std::lock_guard lock(m_mutex);
            m_resumed = true;
        }
        m_changed.notify_all();
    }
};

std::mutex freedMutex;
std::set<const CTask*> freedTasks;

bool wasFreed(const CTask* task)
{
    const std::lock_guard lock(freedMutex);
    return freedTasks.count(task) != 0;
}

// One way an insertion stores a task that another thread may remove at once.
struct StoredTask {
    const char* name;
    // The insertion (on its own thread), given the progress task made beforehand.
    std::function<int(CTaskManager&, int progressTask)> insert;
    // The task it stored, looked up while it is paused.
    int storedId;
    // The task the main thread removes by force meanwhile (0: the progress task).
    int removedId;
};

void PrintTo(const StoredTask& row, std::ostream* os)
{
    *os << row.name;
}

class InsertionBesideAForcedRemoval : public testing::TestWithParam<StoredTask> {
protected:
    void SetUp() override
    {
        m_previous = foundation::InstallAppServices(&m_app);
        CTask::SetFreedHook([](const CTask* task) {
            const std::lock_guard lock(freedMutex);
            freedTasks.insert(task);
        });
        m_manager = std::make_unique<CTaskManager>(m_host);
        m_manager->AttachWindow(true);
    }
    void TearDown() override
    {
        m_manager.reset();
        CTask::SetFreedHook(nullptr);
        {
            const std::lock_guard lock(freedMutex);
            freedTasks.clear();
        }
        foundation::InstallAppServices(m_previous);
    }

    foundation::AppServices m_app;
    foundation::AppServices* m_previous = nullptr;
    PausingHost m_host;
    std::unique_ptr<CTaskManager> m_manager;
};

// A worker stores a task (its running task's child, a progress task, a field's task) and the main thread removes
// it by force before the worker has read it back: the record outlives the insertion, which
// answers the id it stored.
TEST_P(InsertionBesideAForcedRemoval, TheStoredTaskLivesUntilTheInsertionIsOver)
{
    const StoredTask& row = GetParam();
    const int progress = m_manager->AddTask(kProgressSlotBase + 1, kKindTraining, "Training", 10, true);
    ASSERT_NE(progress, 0);
    const CTask* stored = nullptr;
    bool freedMeanwhile = false;
    m_host.m_onMain = [&] {
        stored = m_manager->GetTask(row.storedId).get(); // the address only
        m_manager->RemoveTask(row.removedId != 0 ? row.removedId : progress, true);
        freedMeanwhile = stored == nullptr || wasFreed(stored);
    };
    m_host.m_armed = true;
    int answered = 0;
    std::thread worker([&] { answered = row.insert(*m_manager, progress); });
    m_host.ServePause();
    worker.join();

    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(freedMeanwhile) << "freed while the inserting thread still held it";
    EXPECT_EQ(answered, row.storedId) << "the insertion answers the id it stored";
    EXPECT_EQ(m_manager->GetTask(row.storedId), nullptr) << "the removal stands";
    for (int id : m_manager->GetDisplayOrder())
        EXPECT_NE(id, row.storedId) << "the removed task is left in the order";
}

class RemovalBesideARemoval : public InsertionBesideAForcedRemoval {};

// A progress task's own thread completes it while the main thread removes it by force (a stop of
// the managers): one removal takes it, the other finds it gone, and the record is freed at most
// once and never under the completing thread.
TEST_F(RemovalBesideARemoval, OneOfTwoRemovalsTakesTheTask)
{
    const int progress = m_manager->AddTask(kProgressSlotBase + 1, kKindImporting, "Import", 1, true);
    ASSERT_NE(progress, 0);
    const TaskRef task = m_manager->GetTask(progress);
    bool freedMeanwhile = false;
    m_host.m_onMain = [&] {
        m_manager->RemoveTask(progress, true);
        freedMeanwhile = wasFreed(task);
    };
    m_host.m_armed = true;
    std::thread worker([&] { m_manager->CompleteTask(progress); });
    m_host.ServePause();
    worker.join();

    EXPECT_FALSE(freedMeanwhile) << "freed while its own thread was removing it";
    EXPECT_EQ(m_manager->GetTask(progress), nullptr);
    EXPECT_EQ(m_manager->GetProgressTaskCount(), 0);
    for (int id : m_manager->GetDisplayOrder())
        EXPECT_NE(id, progress);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, InsertionBesideAForcedRemoval,
    testing::Values(StoredTask{"ChildOfTheRemovedTask",
                               [](CTaskManager& m, int parent) { return m.AddTask(parent, kKindEvaluating, "Pass", 1); },
                               kFirstChildId, 0},
                    StoredTask{"ProgressTask",
                               [](CTaskManager& m, int) {
                                   return m.AddTask(kProgressSlotBase + 2, kKindImporting, "Import", 1, true);
                               },
                               -2, -2}, // the second progress slot's id
                    StoredTask{"ProcessingTask",
                               [](CTaskManager& m, int) {
                                   return m.InsertTask(
                                       new CTask(0, kKindProcessing, 7, 0, 0, -1, 0, {}, 0, nullptr, &m.GetHost()), false,
                                       false);
                               },
                               kFirstProcessingId, kFirstProcessingId}),
    [](const testing::TestParamInfo<StoredTask>& info) { return std::string(info.param.name); });

} // namespace
