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
        // The base fixture has to be set up first, since the Add calls below write through it into
        // the database.
        QueueFixture::SetUp();
        m_root = AddGroup("Root", 0);
        m_a = AddGroup("A", m_root, 0x1000);
        m_b = AddGroup("B", m_a);
        m_c = AddGroup("C", m_b);
        // This is the one branch without series or children. It hangs beside A, so the tests also
        // use it as a place that a search from A, B or C must not reach.
        m_empty = AddGroup("Empty", m_root, 0, 2);
        m_s = AddSeries("S");
        AddMember(m_s, m_c);
    }
    long m_root = 0, m_a = 0, m_b = 0, m_c = 0, m_empty = 0, m_s = 0;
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
        {"series two levels down", m_root, true, true, true, 0},
        {"series below, flags set", m_a, true, true, true, 0x1000},
        {"direct member", m_c, true, false, true, 0},
        {"empty leaf", m_empty, false, false, true, 0},
        {"missing group", 9999, false, false, false, 0},
        {"id 0", 0, false, false, false, 0},
        {"negative id", -1, false, false, false, 0},
    };
    // The trace puts the name of the case into a failure message, so a failed check inside the
    // loop tells which group it concerns. The three ids without a row, 9999, 0 and -1, expect
    // plain false and flags 0 rather than an exception.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(m_db.GroupHasSeries(k.group), k.hasSeries);
        EXPECT_EQ(m_db.GroupHasChildren(k.group), k.hasChildren);
        EXPECT_EQ(m_db.GroupExists(k.group), k.exists);
        EXPECT_EQ(m_db.GetGroupFlags(k.group), k.flags);
    }
}

TEST_F(GroupQueries, ALoopInTheStoredTreeEnds)
{
    const long x = AddGroup("X", 0);
    const long y = AddGroup("Y", x);
    // The loop can only be closed afterwards, as Y needs the id of X when it is added. From here
    // on X is the parent of Y and Y the parent of X.
    Exec("UPDATE [Groups & Portfolios] SET [Parent ID] = ? WHERE [Group ID] = ?", {DbValue(y), DbValue(x)});
    const long f = AddField({.groupId = y, .name = "F"});
    // The column is put on a group outside the loop. The walk up from X therefore meets Y and then
    // X again without a hit, and must notice the repetition to come to an end.
    AddDisplay(m_empty, f);
    // Neither group has a member, so no early match can end the downward search either.
    EXPECT_FALSE(m_db.GroupHasSeries(x));
    EXPECT_FALSE(m_db.IsFieldInGroupDisplay(x, f, true));
}

TEST_F(GroupQueries, DisplayColumnsAreFoundUpTheTreeOnlyWhenAsked)
{
    const long f = AddField({.groupId = m_a, .name = "F"});
    AddDisplay(m_a, f);
    EXPECT_TRUE(m_db.IsFieldInGroupDisplay(m_a, f, false));
    EXPECT_FALSE(m_db.IsFieldInGroupDisplay(m_c, f, false)) << "shown only by an ancestor";
    EXPECT_TRUE(m_db.IsFieldInGroupDisplay(m_c, f, true));
    EXPECT_FALSE(m_db.IsFieldInGroupDisplay(m_empty, f, true)) << "a sibling branch does not show it";
    EXPECT_FALSE(m_db.IsFieldInGroupDisplay(-1, f, true));
    EXPECT_FALSE(m_db.IsFieldInGroupDisplay(m_c, 0, true));
    // A built-in column is a field id like any other.
    AddDisplay(m_b, -12, 2);
    // The walk from C finds the column one level up, at B. A negative field id is thus a valid
    // question, whereas field id 0 is answered with false above.
    EXPECT_TRUE(m_db.IsFieldInGroupDisplay(m_c, -12, true));
}

TEST_F(GroupQueries, FindGroupIdTakesTheFirstRowAndTheNameAsLiteralText)
{
    // The two namesakes differ in the last argument, 3 for the first and 1 for the second. The
    // expected answer is the group added first, so that argument does not decide.
    const long first = AddGroup("Twin", m_root, 0, 3);
    AddGroup("Twin", m_a, 0, 1);
    const long quoted = AddGroup("O'Neil \"x\" %", m_root, 0, 4);
    EXPECT_EQ(m_db.FindGroupId("Twin"), first);
    EXPECT_EQ(m_db.FindGroupId("O'Neil \"x\" %"), quoted);
    // Only the whole name matches; the beginning of a stored name gives 0, the answer for not
    // found.
    EXPECT_EQ(m_db.FindGroupId("O'Neil"), 0);
    // If the text became part of the statement, its condition would be true for each row and some
    // group id would come back instead of 0.
    EXPECT_EQ(m_db.FindGroupId("' OR 1=1 --"), 0);
    EXPECT_EQ(m_db.FindGroupId(""), 0);
}

TEST_F(GroupQueries, SeriesGroupsWithAncestorsListSharedAncestorsOnceRootFirst)
{
    const long sibling = AddGroup("C2", m_b, 0, 2);
    const long t = AddSeries("T");
    AddMember(t, m_c);
    AddMember(t, sibling);
    CIDList ids;
    // Both of the groups holding T lie below B. Root, A and B are ancestors of each of them but
    // are expected once, ahead of the two groups themselves.
    m_db.GetSeriesGroupIds(t, ids, true);
    EXPECT_EQ(ids, (CIDList{m_root, m_a, m_b, m_c, sibling}));
    ids.clear();
    m_db.GetSeriesGroupIds(t, ids, false);
    EXPECT_EQ(ids, (CIDList{m_c, sibling}));
    ids.clear();
    m_db.GetSeriesGroupIds(0, ids, true);
    EXPECT_TRUE(ids.empty());
}

} // namespace
} // namespace queuetest
