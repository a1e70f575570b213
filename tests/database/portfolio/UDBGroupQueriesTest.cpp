// The group tree's read-only questions: flags, members below, children, display columns up the
// tree, existence, look-up by name and the groups holding a series.

#include "UDBUpdateQueueTestFixture.h"

namespace queuetest {
namespace {

// root
//  +- a (flags 0x1000)
//  |   +- b
//  |       +- c      holds series s (and the display column of field f)
//  +- empty
class GroupQueries : public QueueFixture {
protected:
    void SetUp() override
    {
        QueueFixture::SetUp();
        root = AddGroup("Root", 0);
        a = AddGroup("A", root, 0x1000);
        b = AddGroup("B", a);
        c = AddGroup("C", b);
        empty = AddGroup("Empty", root, 0, 2);
        s = AddSeries("S");
        AddMember(s, c);
    }
    long root = 0, a = 0, b = 0, c = 0, empty = 0, s = 0;
};

TEST_F(GroupQueries, MembersChildrenFlagsAndExistence)
{
    struct Case {
        const char* what;
        long group;
        bool hasSeries, hasChildren, exists;
        short flags;
    };
    const Case cases[] = {
        {"series two levels down", root, true, true, true, 0},
        {"series below, flags set", a, true, true, true, 0x1000},
        {"direct member", c, true, false, true, 0},
        {"empty leaf", empty, false, false, true, 0},
        {"missing group", 9999, false, false, false, 0},
        {"id 0", 0, false, false, false, 0},
        {"negative id", -1, false, false, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(db.GroupHasSeries(k.group), k.hasSeries);
        EXPECT_EQ(db.GroupHasChildren(k.group), k.hasChildren);
        EXPECT_EQ(db.GroupExists(k.group), k.exists);
        EXPECT_EQ(db.GetGroupFlags(k.group), k.flags);
    }
}

TEST_F(GroupQueries, ALoopInTheStoredTreeEnds)
{
    const long x = AddGroup("X", 0);
    const long y = AddGroup("Y", x);
    Exec("UPDATE [Groups & Portfolios] SET [Parent ID] = ? WHERE [Group ID] = ?", {DbValue(y), DbValue(x)});
    const long f = AddField({.groupId = y, .name = "F"});
    AddDisplay(empty, f);
    EXPECT_FALSE(db.GroupHasSeries(x));
    EXPECT_FALSE(db.IsFieldInGroupDisplay(x, f, true));
}

TEST_F(GroupQueries, DisplayColumnsAreFoundUpTheTreeOnlyWhenAsked)
{
    const long f = AddField({.groupId = a, .name = "F"});
    AddDisplay(a, f);
    EXPECT_TRUE(db.IsFieldInGroupDisplay(a, f, false));
    EXPECT_FALSE(db.IsFieldInGroupDisplay(c, f, false)) << "shown only by an ancestor";
    EXPECT_TRUE(db.IsFieldInGroupDisplay(c, f, true));
    EXPECT_FALSE(db.IsFieldInGroupDisplay(empty, f, true)) << "a sibling branch does not show it";
    EXPECT_FALSE(db.IsFieldInGroupDisplay(-1, f, true));
    EXPECT_FALSE(db.IsFieldInGroupDisplay(c, 0, true));
    // A built-in column is a field id like any other.
    AddDisplay(b, -12, 2);
    EXPECT_TRUE(db.IsFieldInGroupDisplay(c, -12, true));
}

TEST_F(GroupQueries, FindGroupIdTakesTheFirstRowAndTheNameAsLiteralText)
{
    const long first = AddGroup("Twin", root, 0, 3);
    AddGroup("Twin", a, 0, 1);
    const long quoted = AddGroup("O'Neil \"x\" %", root, 0, 4);
    EXPECT_EQ(db.FindGroupId("Twin"), first);
    EXPECT_EQ(db.FindGroupId("O'Neil \"x\" %"), quoted);
    EXPECT_EQ(db.FindGroupId("O'Neil"), 0);
    EXPECT_EQ(db.FindGroupId("' OR 1=1 --"), 0);
    EXPECT_EQ(db.FindGroupId(""), 0);
}

TEST_F(GroupQueries, SeriesGroupsWithAncestorsListSharedAncestorsOnceRootFirst)
{
    const long sibling = AddGroup("C2", b, 0, 2);
    const long t = AddSeries("T");
    AddMember(t, c);
    AddMember(t, sibling);
    CIDList ids;
    db.GetSeriesGroupIds(t, ids, true);
    EXPECT_EQ(ids, (CIDList{root, a, b, c, sibling}));
    ids.clear();
    db.GetSeriesGroupIds(t, ids, false);
    EXPECT_EQ(ids, (CIDList{c, sibling}));
    ids.clear();
    db.GetSeriesGroupIds(0, ids, true);
    EXPECT_TRUE(ids.empty());
}

} // namespace
} // namespace queuetest
