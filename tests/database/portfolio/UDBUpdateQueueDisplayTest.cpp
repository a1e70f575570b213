// The display bits of series fields follow the display columns of their groups (and ancestors):
// the rows queued for a series, for a group tree, with progress tasks, and from the callers that
// ask for them (the service groups and the upgrade of field priorities).

#include "UDBUpdateQueueTestFixture.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabaseUpgradeSteps.h"

namespace queuetest {
namespace {

// parent (shows "PAvg")
//  +- group (shows "Avg" and <Primary Signal>)
//      series s: avg, PAvg, Stale (0x40), Sig (signal, the series' primary), Sig2 (signal, 0x10)
class DisplayBits : public QueueFixture {
protected:
    // The starting bits are out of line with the columns: avg, PAvg and Sig lack a bit they need,
    // while Stale and Sig2 hold one they do not, so all five need a row.
    void SetUp() override
    {
        QueueFixture::SetUp();
        m_parent = AddGroup("Parent", 0, 0, 2);
        m_group = AddGroup("Group", m_parent);
        AddDisplay(m_parent, AddField({.groupId = m_parent, .name = "PAvg"}));
        // The series field is called avg, so the match between column and field name ignores case.
        AddDisplay(m_group, AddField({.groupId = m_group, .name = "Avg"}), 1);
        // This column names a signal role instead of a field; it follows the series' [Signal
        // Primary] and so leads to Sig.
        AddDisplay(m_group, -10, 2);
        m_s = AddSeries("S");
        AddMember(m_s, m_group);
        m_avg = AddField({.dataId = m_s, .name = "avg"});
        m_pavg = AddField({.dataId = m_s, .name = "PAvg"});
        m_stale = AddField({.dataId = m_s, .name = "Stale", .priority = 0x40});
        m_sig = AddField({.dataId = m_s, .name = "Sig", .type = 40});
        m_sig2 = AddField({.dataId = m_s, .name = "Sig2", .type = 40, .priority = 0x10});
        AddField({.dataId = m_s, .name = "Gone", .pending = 3});
        Exec("UPDATE [Data] SET [Signal Primary] = ? WHERE [Data ID] = ?", {DbValue(m_sig), DbValue(m_s)});
        // Forgets the calls recorded during setup; the progress test counts tasks from the first
        // one.
        m_services.Forget();
    }
    // Signal fields first, each kind in row order.
    std::vector<Row> Expected() const
    {
        // 0x40 belongs to a field shown by name and 0x10 to one shown as a signal. Sig2 is a
        // signal but not the series' primary, so its 0x10 is released.
        return {{m_sig, kPrioritySet, 0x10},
                {m_sig2, kPriorityRelease, 0x10},
                {m_avg, kPrioritySet, 0x40},
                {m_pavg, kPrioritySet, 0x40},
                {m_stale, kPriorityRelease, 0x40}};
    }
    long m_parent = 0, m_group = 0, m_s = 0, m_avg = 0, m_pavg = 0, m_stale = 0, m_sig = 0, m_sig2 = 0;
};

TEST_F(DisplayBits, TheSeriesGroupOrTreeQueueTheSameRows)
{
    struct Case {
        const char* what;
        long dataId, groupId;
    };
    for (const Case& k : {Case{"series", m_s, 0}, Case{"group", 0, m_group}, Case{"parent", 0, m_parent}}) {
        SCOPED_TRACE(k.what);
        // The queue is emptied without being applied, so the fields keep their starting bits and
        // every case has the same work to find.
        Exec("DELETE FROM [Field Updates]");
        m_db.QueueUpdatesForChangedData(k.dataId, k.groupId, 0, nullptr, 0);
        EXPECT_EQ(Queue(), Expected());
    }
    // Applying the rows brings the bits in line with the columns, so the same request then finds
    // no difference.
    Drain();
    Exec("DELETE FROM [Field Updates]");
    m_db.QueueUpdatesForChangedData(0, m_parent, 0, nullptr, 0);
    EXPECT_TRUE(Queue().empty()) << "bits in line: nothing to queue";
}

// The last pair has a valid series with a negative group: one bad id is enough to stop the whole
// call.
TEST_F(DisplayBits, NothingForInvalidArguments)
{
    for (auto [dataId, groupId] : {std::pair{0L, 0L}, std::pair{-1L, 0L}, std::pair{m_s, -1L}}) {
        m_db.QueueUpdatesForChangedData(dataId, groupId, 0, nullptr, 0);
        EXPECT_TRUE(Queue().empty());
    }
}

// T is reached through m_group, but its bits are worked out from the other group's columns too.
// With m_group's columns alone, Extra would miss its 0x40.
TEST_F(DisplayBits, ASeriesInAnotherGroupAlsoTakesThatGroupsColumns)
{
    const long other = AddGroup("Other", 0, 0, 3);
    AddDisplay(other, AddField({.groupId = other, .name = "Extra"}));
    const long t = AddSeries("T");
    AddMember(t, m_group);
    AddMember(t, other);
    const long extra = AddField({.dataId = t, .name = "Extra"});
    const long tAvg = AddField({.dataId = t, .name = "Avg"});
    m_db.QueueUpdatesForChangedData(0, m_group, 0, nullptr, 0);
    // S is in the same group and has rows here as well, so the test looks for T's two rows and not
    // for an exact queue.
    const auto rows = Queue();
    EXPECT_NE(std::find(rows.begin(), rows.end(), Row{extra, kPrioritySet, 0x40}), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), Row{tAvg, kPrioritySet, 0x40}), rows.end());
}

// Task handles count up from 1: Parent is 1 and Group, its sub-task, is 2. The series is a step of
// task 2, and the inner task completes before the outer one.
TEST_F(DisplayBits, AGroupTreeReportsProgressInSubTasks)
{
    constexpr TaskHandle kCaller = 77;
    m_db.QueueUpdatesForChangedData(0, m_parent, 0, nullptr, kCaller);
    ASSERT_EQ(m_services.tasks.size(), 2u);
    EXPECT_EQ(m_services.tasks[0].parent, kCaller);
    EXPECT_EQ(m_services.tasks[0].kind, 34);
    EXPECT_EQ(m_services.tasks[0].name, "Parent");
    EXPECT_EQ(m_services.tasks[0].steps, 1) << "one child group";
    EXPECT_EQ(m_services.tasks[1].parent, 1);
    EXPECT_EQ(m_services.tasks[1].name, "Group");
    EXPECT_EQ(m_services.tasks[1].steps, 1) << "one series";
    EXPECT_EQ(m_services.m_progress, (std::vector<std::pair<TaskHandle, int>>{{2, 1}}));
    EXPECT_EQ(m_services.m_completed, (std::vector<TaskHandle>{2, 1}));

    // An empty group is one step of its caller's task.
    m_services.Forget();
    m_db.QueueUpdatesForChangedData(0, AddGroup("Empty", 0), 0, nullptr, kCaller);
    EXPECT_TRUE(m_services.tasks.empty());
    EXPECT_EQ(m_services.m_progress, (std::vector<std::pair<TaskHandle, int>>{{kCaller, 1}}));
}

TEST_F(DisplayBits, ServiceGroupsQueueTheirSignalColumn)
{
    const long active = m_db.GetServiceGroupId(1, true);
    ASSERT_NE(active, 0);
    const long service = m_db.GetParentGroupId(active);
    const long member = AddSeries("Svc");
    AddMember(member, active);
    const long signal = AddField({.dataId = member, .name = "Service", .type = 40});
    Exec("UPDATE [Data] SET [Signal Service] = ? WHERE [Data ID] = ?", {DbValue(signal), DbValue(member)});
    // Starts from an empty queue, so the row found below comes from FindOrAddChildGroup.
    Exec("DELETE FROM [Field Updates]");

    // The group exists already, so its own id comes back; the display bits of its series are
    // brought in line all the same.
    EXPECT_EQ(m_db.FindOrAddChildGroup(service, "Active Solutions", true, false), active);
    EXPECT_EQ(Queue(), (std::vector<Row>{{signal, kPrioritySet, 0x10}}));
}

// The upgrade wipes the stored flags and then queues what the columns ask for. Stale and Sig2 get
// no release row because their bits are already gone.
TEST_F(DisplayBits, TheUpgradeOfFieldPrioritiesRestoresTheDisplayBits)
{
    // This field already holds the bit it needs, along with another one, and is still queued
    // because the wipe comes first.
    SetPriority(m_avg, 0x40 | 0x400000);
    ASSERT_TRUE(database::upgrade::UpgradeSteps::UpgradeFieldPriorities(m_db));
    EXPECT_EQ(Priority(m_avg), 0u);
    EXPECT_EQ(Priority(m_stale), 0u);
    EXPECT_EQ(Priority(m_sig2), 0u);
    EXPECT_EQ(Queue(), (std::vector<Row>{
                           {m_sig, kPrioritySet, 0x10}, {m_avg, kPrioritySet, 0x40}, {m_pavg, kPrioritySet, 0x40}}));
    // The wiped display bits come back only when the queue is applied.
    Drain();
    EXPECT_EQ(Priority(m_avg), 0x40u);
    EXPECT_EQ(Priority(m_sig), 0x10u);
}

} // namespace
} // namespace queuetest
