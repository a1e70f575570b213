/*
 * Checks how NotificationCenter passes series and field changes on to its listeners and folds the
 * follow-up work into few apply requests. Two recorders write to one shared log, so its order
 * shows both who was called and when. Change notices reach the listeners at once, while the apply
 * request waits in the queued dispatcher until a test drains it. Open BeginUpdate calls hold that
 * request back until their count returns to 0.
 */
#include "processing/services/NotificationCenter.h"

#include "database/common/ChangeFlags.h"
#include "processing/MainThreadDispatcher.h"
#include "processing/services/GlobalLockSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using foundation::DateTime;
using processing::NotificationCenter;

class Recorder : public processing::ChangeListener {
public:
    Recorder(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    void OnSeriesChanged(const foundation::SeriesNotice& notice) override
    {
        m_log.push_back(m_name + ":S" + std::to_string(notice.dataId) + "/" + std::to_string(notice.groupId));
    }
    void OnFieldChanged(const foundation::FieldNotice& notice) override
    {
        m_log.push_back(m_name + ":F" + std::to_string(notice.fieldId));
    }
    void OnApplyPendingUpdates(bool withViews) override
    {
        m_log.push_back(m_name + (withViews ? ":apply" : ":apply-tasks"));
        if (m_onApply)
            m_onApply();
    }
    // Optional hook that runs after the call is logged, letting a test act from inside the
    // handler.
    std::function<void()> m_onApply;

private:
    std::string m_name;
    // A reference to the fixture's log, shared by both recorders so that their calls appear in one
    // sequence.
    std::vector<std::string>& m_log;
};

class Notifications : public ::testing::Test {
protected:
    Notifications() : m_center(m_locks, &m_dispatcher)
    {
        // Registered out of order: the fan-out follows the order numbers.
        m_center.AddListener(&m_frame, NotificationCenter::kOrderMainFrame);
        m_center.AddListener(&m_tasks, NotificationCenter::kOrderTaskManager);
        // Stands in for a group lookup by giving each id a second instance 100 higher, so field 8
        // yields 8 and 108.
        m_center.SetGroupInstanceLookup([](long long id) { return std::vector<long long>{id, id + 100}; });
    }

    std::vector<std::string> m_log;
    CGlobalLockSet m_locks;
    processing::QueuedMainThreadDispatcher m_dispatcher;
    NotificationCenter m_center;
    Recorder m_tasks{"tasks", m_log};
    Recorder m_frame{"frame", m_log};
};

TEST_F(Notifications, FanOutInListenerOrderThenOneApplyRequest)
{
    m_center.NotifySeriesChanged({.flags = kChangeCreated});
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(m_dispatcher.Pending(), 0u) << "both ids 0: nothing is posted either";

    m_center.NotifySeriesChanged({.dataId = 4, .flags = kChangeCreated});
    m_center.NotifyFieldChanged({.fieldId = 7, .flags = database::kChangeAnalysisReady});
    // Field 8 is fanned out to 8 and 108, and both listeners hear of 8 before either hears of 108.
    // Field 7 above, with only its analysis flag, stays a single notice.
    m_center.NotifyFieldChanged({.fieldId = 8, .flags = database::kChangeFieldAdded});
    EXPECT_EQ(m_log, (std::vector<std::string>{"tasks:S4/0", "frame:S4/0", "tasks:F7", "frame:F7", "tasks:F8",
                                               "frame:F8", "tasks:F108", "frame:F108"}))
        << "only a change beyond the field's own flags reaches its group's instances";
    EXPECT_EQ(m_dispatcher.Pending(), 1u) << "requests wait as one";
    m_log.clear();
    m_dispatcher.DrainAll();
    EXPECT_EQ(m_log, (std::vector<std::string>{"tasks:apply", "frame:apply"}));
}

TEST_F(Notifications, NestedUpdatesRequestOnlyAtTheOuterEnd)
{
    int suspended = 0;
    // The hooks only count, up for each suspend and down for each resume, so the test can compare
    // the number of calls.
    m_center.SetDataManagerHooks([&] { ++suspended; }, [&] { --suspended; });
    m_center.BeginUpdate("Import");
    m_center.BeginUpdate("Data");
    m_center.BeginUpdate("Delete");
    EXPECT_EQ(suspended, 3);
    m_center.NotifySeriesChanged({.dataId = 4, .flags = kChangeCreated});
    m_center.EndUpdate("Delete", false);
    EXPECT_EQ(m_center.GetUpdateStackText(), "(2) Import Data");
    m_center.EndUpdate("Data", false);
    EXPECT_EQ(m_dispatcher.Pending(), 0u);
    // The count goes 3, 2, 1 and reaches 0 here, which posts the request held back since the
    // series notice. The unknown name matches no entry, so Import stays in the text.
    m_center.EndUpdate("Never begun", false);
    EXPECT_EQ(m_center.GetUpdateStackText(), "(0) Import") << "the count falls, no name is removed";
    EXPECT_EQ(m_dispatcher.Pending(), 1u);
    // A fourth end against three begins: the update count stays at 0 but the resume hook still
    // runs, giving 3 - 4 = -1.
    m_center.EndUpdate("Import", false);
    EXPECT_EQ(m_center.GetUpdateCount(), 0) << "never below 0";
    EXPECT_EQ(suspended, -1) << "each end resumes once; the data manager's count stops at 0";
}

TEST_F(Notifications, RequestDuringTheHandlerRunsItOnceMore)
{
    int runs = 0;
    m_tasks.m_onApply = [&] {
        // Only the first run asks again; without the condition each run would request another.
        if (++runs == 1)
            m_center.OnApplyPendingUpdates(0); // arrives while the handler runs
    };
    // This call runs the handler directly, so runs is 1 before anything is drained. The request
    // made inside it waits in the dispatcher, and because it passes 0 the second round is logged
    // as a full apply, not as tasks only.
    m_center.OnApplyPendingUpdates(NotificationCenter::kTasksOnly);
    EXPECT_EQ(runs, 1);
    m_dispatcher.DrainAll();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(m_log,
              (std::vector<std::string>{"tasks:apply-tasks", "frame:apply-tasks", "tasks:apply", "frame:apply"}));
}

} // namespace
