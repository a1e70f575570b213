// The display bits of series fields follow the display columns of their groups (and ancestors):
// the rows queued for a series, for a group tree, with progress tasks, and from the callers that
// ask for them (the service groups and the upgrade of field priorities).

#include "UDBUpdateQueueTestFixture.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabaseUpgradeSteps.h"

namespace queuetest {
namespace {

constexpr long kSet = kPrioritySet;
constexpr long kClear = kPriorityRelease;

// parent (shows "PAvg")
//  +- group (shows "Avg" and <Primary Signal>)
//      series s: avg, PAvg, Stale (0x40), Sig (signal, the series' primary), Sig2 (signal, 0x10)
class DisplayBits : public QueueFixture {
protected:
    void SetUp() override
    {
        QueueFixture::SetUp();
        parent = AddGroup("Parent", 0, 0, 2);
        group = AddGroup("Group", parent);
        AddDisplay(parent, AddField({.groupId = parent, .name = "PAvg"}));
        AddDisplay(group, AddField({.groupId = group, .name = "Avg"}), 1);
        AddDisplay(group, -10, 2);
        s = AddSeries("S");
        AddMember(s, group);
        avg = AddField({.dataId = s, .name = "avg"});
        pavg = AddField({.dataId = s, .name = "PAvg"});
        stale = AddField({.dataId = s, .name = "Stale", .priority = 0x40});
        sig = AddField({.dataId = s, .name = "Sig", .type = 40});
        sig2 = AddField({.dataId = s, .name = "Sig2", .type = 40, .priority = 0x10});
        AddField({.dataId = s, .name = "Gone", .pending = 3});
        Exec("UPDATE [Data] SET [Signal Primary] = ? WHERE [Data ID] = ?", {DbValue(sig), DbValue(s)});
        services.Forget();
    }
    // Signal fields first, each kind in row order.
    std::vector<Row> Expected() const
    {
        return {{sig, kSet, 0x10}, {sig2, kClear, 0x10}, {avg, kSet, 0x40}, {pavg, kSet, 0x40}, {stale, kClear, 0x40}};
    }
    long parent = 0, group = 0, s = 0, avg = 0, pavg = 0, stale = 0, sig = 0, sig2 = 0;
};

TEST_F(DisplayBits, TheSeriesGroupOrTreeQueueTheSameRows)
{
    struct Case {
        const char* what;
        long dataId, groupId;
    };
    for (const Case& k : {Case{"series", s, 0}, Case{"group", 0, group}, Case{"parent", 0, parent}}) {
        SCOPED_TRACE(k.what);
        Exec("DELETE FROM [Field Updates]");
        db.QueueUpdatesForChangedData(k.dataId, k.groupId, 0, nullptr, 0);
        EXPECT_EQ(Queue(), Expected());
    }
    Drain();
    Exec("DELETE FROM [Field Updates]");
    db.QueueUpdatesForChangedData(0, parent, 0, nullptr, 0);
    EXPECT_TRUE(Queue().empty()) << "bits in line: nothing to queue";
}

TEST_F(DisplayBits, NothingForInvalidArguments)
{
    for (auto [dataId, groupId] : {std::pair{0L, 0L}, std::pair{-1L, 0L}, std::pair{s, -1L}}) {
        db.QueueUpdatesForChangedData(dataId, groupId, 0, nullptr, 0);
        EXPECT_TRUE(Queue().empty());
    }
}

TEST_F(DisplayBits, ASeriesInAnotherGroupAlsoTakesThatGroupsColumns)
{
    const long other = AddGroup("Other", 0, 0, 3);
    AddDisplay(other, AddField({.groupId = other, .name = "Extra"}));
    const long t = AddSeries("T");
    AddMember(t, group);
    AddMember(t, other);
    const long extra = AddField({.dataId = t, .name = "Extra"});
    const long tAvg = AddField({.dataId = t, .name = "Avg"});
    db.QueueUpdatesForChangedData(0, group, 0, nullptr, 0);
    const auto rows = Queue();
    EXPECT_NE(std::find(rows.begin(), rows.end(), Row{extra, kSet, 0x40}), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), Row{tAvg, kSet, 0x40}), rows.end());
}

TEST_F(DisplayBits, AGroupTreeReportsProgressInSubTasks)
{
    constexpr TaskHandle kCaller = 77;
    db.QueueUpdatesForChangedData(0, parent, 0, nullptr, kCaller);
    ASSERT_EQ(services.tasks.size(), 2u);
    EXPECT_EQ(services.tasks[0].parent, kCaller);
    EXPECT_EQ(services.tasks[0].kind, 34);
    EXPECT_EQ(services.tasks[0].name, "Parent");
    EXPECT_EQ(services.tasks[0].steps, 1) << "one child group";
    EXPECT_EQ(services.tasks[1].parent, 1);
    EXPECT_EQ(services.tasks[1].name, "Group");
    EXPECT_EQ(services.tasks[1].steps, 1) << "one series";
    EXPECT_EQ(services.progress, (std::vector<std::pair<TaskHandle, int>>{{2, 1}}));
    EXPECT_EQ(services.completed, (std::vector<TaskHandle>{2, 1}));

    // An empty group is one step of its caller's task.
    services.Forget();
    db.QueueUpdatesForChangedData(0, AddGroup("Empty", 0), 0, nullptr, kCaller);
    EXPECT_TRUE(services.tasks.empty());
    EXPECT_EQ(services.progress, (std::vector<std::pair<TaskHandle, int>>{{kCaller, 1}}));
}

TEST_F(DisplayBits, ServiceGroupsQueueTheirSignalColumn)
{
    const long active = db.GetServiceGroupId(1, true);
    ASSERT_NE(active, 0);
    const long service = db.GetParentGroupId(active);
    const long member = AddSeries("Svc");
    AddMember(member, active);
    const long signal = AddField({.dataId = member, .name = "Service", .type = 40});
    Exec("UPDATE [Data] SET [Signal Service] = ? WHERE [Data ID] = ?", {DbValue(signal), DbValue(member)});
    Exec("DELETE FROM [Field Updates]");

    EXPECT_EQ(db.FindOrAddChildGroup(service, "Active Solutions", true, false), active);
    EXPECT_EQ(Queue(), (std::vector<Row>{{signal, kSet, 0x10}}));
}

TEST_F(DisplayBits, TheUpgradeOfFieldPrioritiesRestoresTheDisplayBits)
{
    SetPriority(avg, 0x40 | 0x400000);
    ASSERT_TRUE(database::upgrade::UpgradeSteps::UpgradeFieldPriorities(db));
    EXPECT_EQ(Priority(avg), 0u);
    EXPECT_EQ(Priority(stale), 0u);
    EXPECT_EQ(Priority(sig2), 0u);
    EXPECT_EQ(Queue(), (std::vector<Row>{{sig, kSet, 0x10}, {avg, kSet, 0x40}, {pavg, kSet, 0x40}}));
    Drain();
    EXPECT_EQ(Priority(avg), 0x40u);
    EXPECT_EQ(Priority(sig), 0x10u);
}

} // namespace
} // namespace queuetest
