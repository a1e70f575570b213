// Deleting fields, series and groups: exactly the rows that hang on them go, in every table.

#include "UDBGroupsTestFixture.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBGroupsTable.h"

#include "platform/WriteGate.h"

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using groupstest::DbValue;

// Every table that ties rows to a field, by the column that does.
const std::vector<std::pair<std::string, std::string>> kFieldRows = {
    {"Data View Fields", "Field ID"},
    {"Field Signal Analysis", "Field ID"},
    {"Data Trading", "Field ID"},
    {"Field Dependency", "Field ID"},
    {"Field Function State", "Field ID"},
    {"Field Perfect", "Field ID"},
    {"Trading Usage", "Field ID"},
    {"Field Optimization", "Field ID"},
    {"Field OptimizationRange", "Field ID"},
    {"Field Correlation", "Field ID"},
    {"Field Correlation Fields", "Def Field ID"},
    {"Field Correlation Fields", "Corr Field ID"},
    {"Field Correlation Data", "Field ID"},
    {"Field Correlation Data", "Corr Field ID"},
    {"Field Inputs", "Primary Output Field ID"},
};
// Of those, the ones a group-level field keeps: they belong to series fields only.
const std::set<std::string> kSeriesOnly = {"Data View Fields", "Field Signal Analysis", "Data Trading",
                                           "Field Dependency", "Field Function State",  "Field OptimizationRange"};

// When the other program asks for the file: before the deletion, at the deletion's second series
// mark, or in its middle (at its first progress).
enum class HoldAt { kBefore, kSecondMark, kMiddle };
// A deletion while another program holds the file, and whether the deletion is to happen.
struct HoldCase {
    // Shown through SCOPED_TRACE, so that a failure names the case it happened in.
    const char* what;
    HoldAt when;
    // Counted from the moment the other program has the lock, not from when it asks for it.
    std::chrono::milliseconds hold;
    // False means that the deletion is refused and every row it would have touched is still there.
    bool deleted;
};
// The patience of the deletions under a hold; every deletion meets a hold shorter than it, one
// longer taken before it and one asked for in its middle, which waits for the whole deletion.
constexpr std::chrono::milliseconds kHoldPatience(300);
// 100 ms of hold against 300 ms of patience: the deletion waits and then goes through.
const HoldCase kShortHoldBefore = {"a hold shorter than the patience, taken before", HoldAt::kBefore,
                                   std::chrono::milliseconds(100), true};
// 900 ms of hold outlasts the 300 ms of patience, so the deletion gives up before it changes
// anything.
const HoldCase kLongHoldBefore = {"a hold longer than the patience, taken before", HoldAt::kBefore,
                                  std::chrono::milliseconds(900), false};
// The hold is as long as in the refused case, yet the deletion succeeds, because it already has
// the write lock and the other program is the one that waits.
const HoldCase kLongHoldInTheMiddle = {"a hold longer than the patience, asked for in the middle", HoldAt::kMiddle,
                                       std::chrono::milliseconds(900), true};

// Builds one small portfolio that the tests delete from: group G with series A, B and C, a Close
// and an Avg at group level, an Avg in each series, and Sig in A computed from A's Avg. Deleted
// series fields keep their row and are marked, which PendingType reports, while rows removed at
// once give -1. RowsOf and Expected compare what is left in the dependent tables, and m_services
// records the tasks, notices and messages a deletion produces.
class Deletion : public groupstest::PortfolioFixture {
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        // The lowest group id is taken as the top group, under which all the groups of the tests
        // are hung.
        m_top = ScalarLong("SELECT Min([Group ID]) FROM [Groups & Portfolios]");
        m_g = m_db.AddGroup("G", m_top);
        for (long* s : {&m_a, &m_b, &m_c}) {
            *s = AddSeries(std::string(1, static_cast<char>('A' + (s - &m_a))));
            ASSERT_TRUE(m_db.AddSeriesToGroup(*s, m_g));
        }
        // Nobody adds this field here; it comes into being when the series join the group, so a
        // zero id means that the layout is incomplete.
        m_gClose = FieldIn(0, m_g, "Close");
        ASSERT_NE(m_gClose, 0) << "joining the group reflected the series' raw field";
        m_gAvg =
            AddField(0, m_g, "Avg", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput | kOriginPlaceholder);
        // Gives the group's Avg the only input row that names the group's Close, which the first
        // test expects to disappear.
        AddInput(m_gAvg, m_gClose);
        // The order is that of the series: m_avg[0] belongs to A, m_avg[1] to B and m_avg[2] to C.
        // These instances own no inputs.
        for (long s : {m_a, m_b, m_c})
            m_avg.push_back(AddField(s, 0, "Avg", kOriginFunction | kOriginPrimaryOutput));
        m_aSig = AddField(m_a, 0, "Sig", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput, kFieldTypeSignal);
        // Completes the chain from the group's Avg through A's Avg to Sig, so that one deletion
        // has to reach a dependant two steps away.
        AddInput(m_aSig, m_avg[0]);
        ASSERT_TRUE(m_db.AddFieldToGroupDisplay(m_g, m_gClose, false));
        ASSERT_TRUE(m_db.AddFieldToGroupDisplay(m_g, m_gAvg, true));
        for (long f : {m_gAvg, m_avg[0], m_avg[1], m_avg[2], m_aSig, m_gClose})
            AttachRows(f);
        // Cleared last, because building the layout may leave records too; the tests rely on
        // m_tasks[0] being the first task of the deletion itself.
        m_services.m_tasks.clear();
        m_services.queuedFields.clear();
    }

    // Gives 0 when there is no such field. One of the two ids is passed as 0, depending on whether
    // a group or a series field is wanted. A field marked for deletion is still found, since its
    // row remains.
    long FieldIn(long dataId, long groupId, const std::string& name)
    {
        const long id =
            ScalarLongP("SELECT [Field ID] FROM [Fields] WHERE [Data ID] = ? AND [Group ID] = ? AND [Name] = ?",
                        {DbValue(dataId), DbValue(groupId), DbValue(name)});
        return id < 0 ? 0 : id;
    }

    // Adds one row for each table and column pair, so a table listed under two columns gets two
    // rows. Input rows are left out because AddInput makes them together with a real input.
    void AttachRows(long fieldId)
    {
        for (const auto& [table, column] : kFieldRows)
            if (column != "Primary Output Field ID")
                Insert(table, {{column, DbValue(fieldId)}});
    }
    // Rows left per table for the field (the "Field Inputs" rows it owns included).
    std::map<std::string, long> RowsOf(long fieldId)
    {
        std::map<std::string, long> rows;
        for (const auto& [table, column] : kFieldRows)
            rows[table + "." + column] = CountById(table, column, fieldId);
        return rows;
    }
    // Builds the map that RowsOf is compared with, from three counts: tables every field clears,
    // tables kept by group fields, and owned inputs. An untouched instance is Expected(1, 1, 0),
    // and a deleted group field is Expected(0, 1, 0).
    static std::map<std::string, long> Expected(long plain, long seriesOnly, long inputs)
    {
        std::map<std::string, long> rows;
        for (const auto& [table, column] : kFieldRows)
            rows[table + "." + column] =
                column == "Primary Output Field ID" ? inputs : (kSeriesOnly.count(table) ? seriesOnly : plain);
        return rows;
    }

    // Runs the deletion at the hold patience with the other program's hold taken as the case says;
    // the other program is done when it returns.
    void DeleteWhileHeld(const HoldCase& c, const std::function<void()>& deletion);
    // The messages the user was told, one a line.
    std::string Told()
    {
        std::string told;
        for (const auto& message : m_services.Messages())
            told += message.text + "\n";
        return told;
    }

    long m_top = 0, m_g = 0, m_a = 0, m_b = 0, m_c = 0, m_gClose = 0, m_gAvg = 0, m_aSig = 0;
    std::vector<long> m_avg;
};

TEST_F(Deletion, GroupFieldGoesAtOnceAndItsInstancesAreMarkedWithTheirDependants)
{
    // True forces the deletion although series still carry the name, and 500 is the parent of the
    // task that reports the progress.
    m_db.DeleteField(m_gAvg, true, 500);

    EXPECT_EQ(PendingType(m_gAvg), -1) << "a group-level field's row goes at once";
    for (long f : m_avg)
        EXPECT_EQ(PendingType(f), kPendingDelete) << "instances are marked for the data manager";
    EXPECT_EQ(PendingType(m_aSig), kPendingDelete) << "a field computed from a deleted one goes with it";
    EXPECT_EQ(PendingType(m_gClose), kPendingNone);
    EXPECT_EQ(RowsOf(m_gAvg), Expected(0, 1, 0)) << "a group field keeps what only series fields own";
    for (long f : {m_avg[0], m_avg[1], m_avg[2], m_aSig})
        EXPECT_EQ(RowsOf(f), Expected(0, 0, 0));
    EXPECT_EQ(RowsOf(m_gClose), Expected(1, 1, 0));
    // The group's Avg was the only user of Close, so its input row must have gone with it while
    // Close itself stays.
    EXPECT_EQ(CountById("Field Inputs", "Input Field ID", m_gClose), 0);

    // The display column of the field went; the one after it moved up.
    EXPECT_EQ(CountById("Field Display", "Group ID", m_g), 1);
    EXPECT_EQ(ScalarLongP("SELECT [Order] FROM [Field Display] WHERE [Field ID] = ?", {DbValue(m_gClose)}), 1);

    const auto underlying = m_services.FindTask(8, "Underlying Data Fields");
    // FindTask counts from 1 and gives 0 for no match. The check must stop the test, because the
    // next line subtracts 1 to get an index.
    ASSERT_NE(underlying, 0);
    // One step for each instance of Avg, in A, B and C.
    EXPECT_EQ(m_services.m_tasks[underlying - 1].steps, 3);
    EXPECT_EQ(m_services.m_tasks[0].parent, 500);
    EXPECT_EQ(m_services.m_tasks[0].steps, 4);
    // Compared as a set, so the order of queuing is left open. The group's field is not among
    // them, as its row is already gone and nothing is left for later.
    std::set<long long> queued(m_services.queuedFields.begin(), m_services.queuedFields.end());
    EXPECT_EQ(queued, (std::set<long long>{m_avg[0], m_avg[1], m_avg[2], m_aSig}));
    for (long s : {m_a, m_b, m_c})
        EXPECT_TRUE(ScalarLongP("SELECT [Flags] FROM [Data] WHERE [Data ID] = ?", {DbValue(s)}) & 0x1000);
}

TEST_F(Deletion, MarkedFieldIsLeftAloneAndOnlyAdvancesTheParentTask)
{
    // Marks the field, so that the same call further down meets one that is already pending.
    m_db.DeleteField(m_avg[1], true, 0);
    const auto tasks = m_services.m_tasks.size();
    // Emptied here so that the 3 expected below counts just the calls that follow.
    m_services.progress.clear();
    m_services.m_updates.clear();

    m_db.DeleteField(m_avg[1], true, 700);
    m_db.DeleteField(0, true, 700);
    m_db.DeleteField(987654, true, 700);

    EXPECT_EQ(m_services.m_tasks.size(), tasks);
    EXPECT_TRUE(m_services.m_updates.empty());
    // Each of the three calls, for a marked field, id 0 and an unknown id, moves the parent on by
    // one step. Without that, a parent with a fixed number of steps would not reach its end.
    EXPECT_EQ(m_services.progress[700], 3);
}

TEST_F(Deletion, PlaceholderStaysWhileASeriesHasItsNameUnlessForced)
{
    // Not forced: the series still carry Close, so the call leaves the placeholder alone.
    m_db.DeleteField(m_gClose, false, 0);
    EXPECT_EQ(PendingType(m_gClose), kPendingNone);

    // A series field going withdraws the group's placeholder only once no series carries the name.
    const long aClose = FieldIn(m_a, 0, "Close");
    const long bClose = FieldIn(m_b, 0, "Close");
    const long cClose = FieldIn(m_c, 0, "Close");
    // The series' fields remain as marked rows after this, so a marked field no longer counts as
    // carrying the name. With A and B marked, C alone keeps the placeholder; marking C removes it.
    m_db.DeleteField(aClose, true, 0);
    m_db.DeleteField(bClose, true, 0);
    EXPECT_EQ(PendingType(m_gClose), kPendingNone);
    m_db.DeleteField(cClose, true, 0);
    EXPECT_EQ(PendingType(m_gClose), -1);
    EXPECT_EQ(CountById("Field Display", "Field ID", m_gClose), 0);
}

TEST_F(Deletion, SeriesGoesWithEveryRowOfItAndTheGroupKeepsWhatOthersStillNeed)
{
    Insert("Notes", {{"Data ID", DbValue(m_a)}});
    Insert("Service Dates", {{"Data ID", DbValue(m_a)}});
    Insert("Trading Usage", {{"Data ID", DbValue(m_a)}});
    Insert("Data Trading", {{"Data ID", DbValue(m_a)}});
    Insert("Data Views", {{"Data ID", DbValue(m_a)}, {"Name", DbValue(std::string("' LAST '"))}});
    // The view has just been inserted, so the highest id is its own.
    const long view = ScalarLong("SELECT Max([Data View ID]) FROM [Data Views]");
    // These two rows know only the view and not the series, so the deletion can find them only
    // through the ids of the series' views.
    Insert("Data View Fields", {{"Data View ID", DbValue(view)}});
    Insert("Data View Subcharts", {{"Data View ID", DbValue(view)}});
    // The second membership makes the deletion notify two groups and lets the test check the order
    // of the notices.
    const long other = m_db.AddGroup("Other", m_top);
    ASSERT_TRUE(m_db.AddSeriesToGroup(m_a, other));
    // Joining the group produces notices as well; they are dropped so that the exact list below
    // holds only those of the deletion.
    m_services.seriesNotices.clear();
    const std::string table = "Data Series:" + std::to_string(m_a);
    ASSERT_TRUE(m_db.TableExists(table));

    EXPECT_TRUE(m_db.DeleteSeries(m_a, 900, true));

    EXPECT_FALSE(m_db.TableExists(table));
    for (const char* t :
         {"Data", "Data Groups", "Notes", "Service Dates", "Trading Usage", "Data Trading", "Data Views"})
        EXPECT_EQ(CountById(t, "Data ID", m_a), 0) << t;
    EXPECT_EQ(CountById("Data View Fields", "Data View ID", view), 0);
    EXPECT_EQ(CountById("Data View Subcharts", "Data View ID", view), 0);
    // Although the series is gone, its field rows are still there and can be looked up by name;
    // they wait for the data manager.
    for (long f : {FieldIn(m_a, 0, "Close"), m_avg[0], m_aSig})
        EXPECT_EQ(PendingType(f), kPendingDelete);
    EXPECT_EQ(PendingType(m_gClose), kPendingNone) << "B and C still carry Close";
    EXPECT_EQ(PendingType(m_gAvg), kPendingNone);
    EXPECT_EQ(PendingType(m_avg[1]), kPendingNone);
    // Three memberships less that of A.
    EXPECT_EQ(CountById("Data Groups", "Group ID", m_g), 2);
    EXPECT_EQ(CountById("Data", "Data ID", m_b), 1);
    EXPECT_EQ(CountById("Field Display", "Group ID", m_g), 2);

    // One membership notification per group that held it, after the removal notice.
    std::vector<std::pair<long long, unsigned>> seen;
    // Both kinds of notice go into one list, with groups as negative ids, so that their order can
    // be checked in a single comparison.
    for (const auto& n : m_services.seriesNotices)
        seen.emplace_back(n.dataId ? n.dataId : -n.groupId, n.flags);
    EXPECT_EQ(seen, (std::vector<std::pair<long long, unsigned>>{{m_a, 2u}, {-m_g, 0x1000000u}, {-other, 0x1000000u}}));
    EXPECT_EQ(m_services.m_tasks[0].kind, 8);
    // The three fields are Close, Avg and Sig, which gives 3 + 2 = 5.
    EXPECT_EQ(m_services.m_tasks[0].steps, 5) << "three fields plus two";
    const auto messages = m_services.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The \"A\" data series has been deleted.");
    EXPECT_EQ(messages[0].source, -4);
}

TEST_F(Deletion, SeriesInUseIsNotTouched)
{
    // Makes the services report B as used by a task, which has to be noticed before any row is
    // changed.
    m_services.m_busySeries.insert(m_b);
    EXPECT_FALSE(m_db.DeleteSeries(m_b, 0, true));
    EXPECT_EQ(CountById("Data", "Data ID", m_b), 1);
    EXPECT_EQ(PendingType(m_avg[1]), kPendingNone);
    EXPECT_EQ(CountById("Data Groups", "Data ID", m_b), 1);
    const auto messages = m_services.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              "The \"B\" data series could not be accessed to be deleted. Please wait and try again.");
    EXPECT_EQ(messages[0].type, 1);
    // The refused call still closes the update it opened, so the pair stays balanced.
    EXPECT_EQ(m_services.m_updates, (std::vector<std::string>{"+DData", "-DData"}));
}

TEST_F(Deletion, SeriesWithoutValueTableStillLosesItsRows)
{
    // The table with the values is removed beforehand; its absence must neither stop the deletion
    // of the other rows nor be reported.
    m_db.DeleteTableDef("Data Series:" + std::to_string(m_c));
    EXPECT_TRUE(m_db.DeleteSeries(m_c));
    EXPECT_EQ(CountById("Data", "Data ID", m_c), 0);
    EXPECT_EQ(CountById("Data Groups", "Data ID", m_c), 0);
    EXPECT_TRUE(m_services.Messages().empty());
}

TEST_F(Deletion, RemovingASeriesFromAGroupWithdrawsWhatItSupplied)
{
    // Added after C joined the group, so the group does not reflect it until CreateGroupFieldsFrom
    // is called below.
    const long only = AddField(m_c, 0, "OnlyC", kOriginRawData);
    ASSERT_TRUE(m_db.AddSeriesToGroup(m_c, m_g)); // already a member: nothing changes
    m_db.CreateGroupFieldsFrom(m_c, 0, m_g);
    const long gOnly = FieldIn(0, m_g, "OnlyC");
    // Makes sure that the group field existed, since otherwise its absence after the removal would
    // prove nothing.
    ASSERT_NE(gOnly, 0);

    m_db.RemoveSeriesFromGroup(m_c, m_g);

    EXPECT_EQ(Count("Data Groups", "[Data ID] = ? AND [Group ID] = ?", {DbValue(m_c), DbValue(m_g)}), 0);
    EXPECT_EQ(PendingType(gOnly), -1) << "no series of the group carries the name any more";
    EXPECT_EQ(PendingType(m_gClose), kPendingNone) << "A and B still carry Close";
    EXPECT_EQ(PendingType(m_gAvg), kPendingNone);
    EXPECT_EQ(PendingType(only), kPendingNone) << "the series keeps its own fields";
    EXPECT_TRUE(ScalarLongP("SELECT [Flags] FROM [Data] WHERE [Data ID] = ?", {DbValue(m_c)}) & 0x1000);

    // Not a member: still recomputes and notifies.
    m_services.seriesNotices.clear();
    // The membership is already gone, and still exactly one notice is expected.
    m_db.RemoveSeriesFromGroup(m_c, m_g);
    ASSERT_EQ(m_services.seriesNotices.size(), 1u);
    EXPECT_EQ(m_services.seriesNotices[0].flags, 0x1000000u);
}

TEST_F(Deletion, LeavingOrLosingAServiceGroupClearsTheSeriesServiceMarks)
{
    const long other = m_db.AddGroup("Other", m_top);
    // A second group for C, which lets it outlive the deletion of G at the end.
    ASSERT_TRUE(m_db.AddSeriesToGroup(m_c, other));
    m_db.Execute("UPDATE [Groups & Portfolios] SET [Flags] = 8192 WHERE [Group ID] = ?", {DbValue(m_g)});
    // 268435456 is 0x10000000, the bit tested below. Both series also get a signal service id,
    // because the two marks have to be cleared together.
    m_db.Execute("UPDATE [Data] SET [Flags] = 268435456, [Signal Service] = ? WHERE [Data ID] IN (?, ?)",
                 {DbValue(m_aSig), DbValue(m_b), DbValue(m_c)});
    // Confirms that the bit is set beforehand, so that finding it cleared later means something.
    ASSERT_NE(ScalarLongP("SELECT [Flags] FROM [Data] WHERE [Data ID] = ?", {DbValue(m_c)}) & 0x10000000, 0);

    m_db.RemoveSeriesFromGroup(m_b, m_g);
    EXPECT_EQ(ScalarLongP("SELECT [Flags] FROM [Data] WHERE [Data ID] = ?", {DbValue(m_b)}) & 0x10000000, 0);
    EXPECT_EQ(ScalarLongP("SELECT [Signal Service] FROM [Data] WHERE [Data ID] = ?", {DbValue(m_b)}), 0);

    EXPECT_TRUE(m_db.DeleteGroup(m_g));
    EXPECT_EQ(ScalarLongP("SELECT [Flags] FROM [Data] WHERE [Data ID] = ?", {DbValue(m_c)}) & 0x10000000, 0)
        << "a series that survives the group loses the mark too";
}

TEST_F(Deletion, GroupGoesWithItsSeriesFieldsAndRowsAndSiblingsCloseRanks)
{
    const long before = m_db.AddGroup("Before", m_top);
    const long after = m_db.AddGroup("After", m_top);
    const long sub = m_db.AddGroup("Sub", m_g);
    const long d = AddSeries("D");
    ASSERT_TRUE(m_db.AddSeriesToGroup(d, sub));
    // A has two memberships, but both lie inside the tree being deleted, so it counts as having no
    // other home and goes. B has one in Keep and survives.
    ASSERT_TRUE(m_db.AddSeriesToGroup(m_a, sub)); // in G and in its subgroup only
    const long keep = m_db.AddGroup("Keep", m_top);
    ASSERT_TRUE(m_db.AddSeriesToGroup(m_b, keep)); // B survives in another group
    Insert("Notes", {{"Group ID", DbValue(m_g)}});
    Insert("Service Dates", {{"Group ID", DbValue(m_g)}});
    m_services.ClearMessages();
    // Read before the deletion, because the row that holds it will be gone.
    const long order = static_cast<short>(
        ScalarLongP("SELECT [Order] FROM [Groups & Portfolios] WHERE [Group ID] = ?", {DbValue(m_g)}));

    EXPECT_TRUE(m_db.DeleteGroup(m_g, 1000, true));

    for (long s : {m_a, m_c, d})
        EXPECT_EQ(CountById("Data", "Data ID", s), 0) << s;
    EXPECT_EQ(CountById("Data", "Data ID", m_b), 1);
    EXPECT_EQ(Count("Data Groups", "[Data ID] = ?", {DbValue(m_b)}), 1);
    // B survives, but its Avg was an instance of the group's definition and cannot stand without
    // it. Close is raw data of the series and stays.
    EXPECT_EQ(PendingType(m_avg[1]), kPendingDelete) << "its definition lived only in the deleted group";
    EXPECT_EQ(PendingType(FieldIn(m_b, 0, "Close")), kPendingNone);
    for (long group : {m_g, sub}) {
        EXPECT_EQ(CountById("Groups & Portfolios", "Group ID", group), 0);
        EXPECT_EQ(CountById("Field Display", "Group ID", group), 0);
        EXPECT_EQ(CountById("Fields", "Group ID", group), 0);
        EXPECT_EQ(CountById("Data Groups", "Group ID", group), 0);
    }
    EXPECT_EQ(CountById("Notes", "Group ID", m_g), 0);
    EXPECT_EQ(CountById("Service Dates", "Group ID", m_g), 0);
    // G was the first child of the top group: every later sibling moves up one place.
    for (auto [group, expected] : {std::pair{before, order}, {after, order + 1}, {keep, order + 2}})
        EXPECT_EQ(ScalarLongP("SELECT [Order] FROM [Groups & Portfolios] WHERE [Group ID] = ?", {DbValue(group)}),
                  expected);
    const auto messages = m_services.Messages();
    // Three series go as well, but the user is told once, about the group.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The \"G\" group has been deleted.");
}

// A deletion that finds its row already gone (another caller took it meanwhile) says nothing:
// the message names only what this call deleted, and the rows of others stay.
TEST_F(Deletion, ASecondDeletionOfTheSameRowSaysNothingAndTouchesNothingElse)
{
    struct Row {
        const char* name;
        // Called twice for each row; the first call has to delete and the second has to find
        // nothing.
        std::function<bool()> deleteIt;
        const char* told;
    };
    const std::vector<Row> rows = {
        {"series", [&] { return m_db.DeleteSeries(m_c, 0, true); }, "The \"C\" data series has been deleted."},
        {"group", [&] { return m_db.DeleteGroup(m_g, 0, true); }, "The \"G\" group has been deleted."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_services.ClearMessages();
        row.deleteIt();
        ASSERT_EQ(m_services.Messages().size(), 1u);
        EXPECT_EQ(m_services.Messages()[0].text, row.told);
        // Counted after the first call, so that a difference later can only come from the second
        // one.
        const long series = Count("Data", "[Data ID] > ?", {DbValue(0)});
        const long groups = Count("Groups & Portfolios", "[Group ID] > ?", {DbValue(0)});
        m_services.ClearMessages();
        row.deleteIt();
        // The text after the check is evaluated only if it fails, when there is a message to show,
        // so the index is valid.
        EXPECT_TRUE(m_services.Messages().empty()) << m_services.Messages()[0].text;
        EXPECT_EQ(Count("Data", "[Data ID] > ?", {DbValue(0)}), series);
        EXPECT_EQ(Count("Groups & Portfolios", "[Group ID] > ?", {DbValue(0)}), groups);
    }
}

TEST_F(Deletion, GroupWithASeriesInUseStaysAndSaysSo)
{
    // C is the last of the three series, so A and B have already been marked when it turns out to
    // be in use.
    m_services.m_busySeries.insert(m_c);
    EXPECT_FALSE(m_db.DeleteGroup(m_g, 0, true));
    EXPECT_EQ(CountById("Groups & Portfolios", "Group ID", m_g), 1);
    for (long s : {m_a, m_b, m_c})
        EXPECT_EQ(CountById("Data", "Data ID", s), 1) << "the group goes whole or not at all";
    // C is missing from the list because its mark was never obtained; only marks that were made
    // are given back.
    EXPECT_EQ(m_services.m_unmarked, (std::vector<long long>{m_a, m_b})) << "the marks made are taken back";
    const auto messages = m_services.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The \"G\" group could not be deleted. Please try again in a minute.");
    EXPECT_EQ(messages[0].type, 0);

    // Zero and negative ids name no group and are refused.
    EXPECT_FALSE(m_db.DeleteGroup(0));
    EXPECT_FALSE(m_db.DeleteGroup(-3));
}

TEST_F(Deletion, ThirdOfFiveDisplayColumnsCloseRanksAndTradingStylesKeepTheName)
{
    std::vector<long> columns;
    for (int i = 0; i < 5; ++i) {
        columns.push_back(AddField(0, m_top, "T" + std::to_string(i), kOriginFunction | kOriginHasInputs));
        ASSERT_TRUE(m_db.AddFieldToGroupDisplay(m_top, columns.back(), false));
    }
    // The row refers to the field both by id and by name, which allows the id to be dropped while
    // the name is kept.
    Insert("Trading Fields", {{"Trading Style ID", DbValue(7L)},
                              {"Field ID", DbValue(columns[2])},
                              {"Field Name", DbValue(std::string("T2"))}});

    m_db.DeleteField(columns[2], true, 0);

    std::vector<long> orders;
    for (long f : {columns[0], columns[1], columns[3], columns[4]})
        orders.push_back(ScalarLongP("SELECT [Order] FROM [Field Display] WHERE [Field ID] = ?", {DbValue(f)}));
    // The orders were 1 to 5 and the third column goes: T0 and T1 keep 1 and 2, T3 moves from 4 to
    // 3 and T4 from 5 to 4.
    EXPECT_EQ(orders, (std::vector<long>{1, 2, 3, 4}));
    // Looked up by name, since the id is expected to be 0 by now; the row itself survives the
    // field.
    EXPECT_EQ(
        ScalarLongP("SELECT [Field ID] FROM [Trading Fields] WHERE [Field Name] = ?", {DbValue(std::string("T2"))}), 0);
    EXPECT_EQ(CountById("Trading Fields", "Trading Style ID", 7), 1); // a new portfolio has its default styles too
}

TEST_F(Deletion, DependantsGoOrOnlyLoseTheInputByHowTheyUseIt)
{
    const long base = AddField(m_b, 0, "Base", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
    const long plainUser = AddField(m_b, 0, "U1", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
    // Differs from U3 only in the flag kOriginNoDisabledInputs, and the input row is flagged alike
    // in both. That flag therefore decides between losing the input and being deleted.
    const long tolerant =
        AddField(m_b, 0, "U2", kOriginPrediction | kOriginHasInputs | kOriginPrimaryOutput | kOriginNoDisabledInputs);
    const long strict = AddField(m_b, 0, "U3", kOriginPrediction | kOriginHasInputs | kOriginPrimaryOutput);
    // The last argument makes it a secondary output of Base; it has no input row, so it is reached
    // through that link alone.
    const long secondary = AddField(m_b, 0, "Base2", kOriginFunction, 30, base);
    AddInput(plainUser, base);
    AddInput(tolerant, base, 0x1000000);
    AddInput(tolerant, m_b, 0, 2); // another input stays
    AddInput(strict, base, 0x1000000);

    m_db.DeleteField(base, true, 0);

    EXPECT_EQ(PendingType(plainUser), kPendingDelete);
    EXPECT_EQ(PendingType(strict), kPendingDelete);
    EXPECT_EQ(PendingType(secondary), kPendingDelete) << "a secondary output goes with its definition";
    EXPECT_EQ(PendingType(tolerant), kPendingNone);
    // Two rows less the one that named Base.
    EXPECT_EQ(CountById("Field Inputs", "Primary Output Field ID", tolerant), 1);
    EXPECT_EQ(CountById("Field Inputs", "Input Field ID", base), 0);
}

// A series field being optimised (processing 3200 or above) that took the deleted field as an
// input added for the optimisation only loses that input; below that it goes too.
TEST_F(Deletion, AddedInputOfAFieldBeingOptimisedIsOnlyDetached)
{
    const long base = AddField(m_b, 0, "Base", kOriginFunction | kOriginPrimaryOutput);
    struct Case {
        const char* name;
        std::int32_t processing;
        short pending;
    };
    // The three values lie on both sides of the limit: 3200 and 3201 keep the field, 3199 does
    // not.
    const Case cases[] = {{"Optimised", kProcessOptimize, kPendingNone},
                          {"Beyond", kProcessOptimize + 1, kPendingNone},
                          {"Below", kProcessOptimize - 1, kPendingDelete}};
    std::vector<long> users;
    for (const auto& c : cases) {
        users.push_back(
            AddField(m_b, 0, c.name, kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput | kOriginOwnInputs));
        // The flag on the input row marks it as added for the optimisation; the processing type
        // set next is the only thing that differs between the three users.
        AddInput(users.back(), base, kInputMarked);
        m_db.Execute("UPDATE [Fields] SET [Processing Type] = ? WHERE [Field ID] = ?",
                     {DbValue(c.processing), DbValue(users.back())});
    }

    m_db.DeleteField(base, true, 0);

    for (std::size_t i = 0; i < users.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(PendingType(users[i]), cases[i].pending);
    }
    // The input rows go in all three cases, whether or not their owner survives.
    EXPECT_EQ(CountById("Field Inputs", "Input Field ID", base), 0);
}

TEST_F(Deletion, PredictionLosesItsNetworkFilesAnalysisAndProgressTables)
{
    const long p =
        AddField(m_a, 0, "Net", kOriginPrediction | kOriginHasInputs | kOriginPrimaryOutput, kFieldTypeSignal, 0, 0x14);
    // The stream is a temporary and closes at the end of the statement, so the file is not held
    // open when the deletion removes it.
    for (const char* which : {"PQ Weights ", "PQ State "})
        std::ofstream(m_dir / (which + std::to_string(p) + ".pqw")) << "w";
    for (const char* suffix : {"_L", "_T", "_S"})
        m_db.Execute("CREATE TABLE [Field Progress:" + std::to_string(p) + suffix + "] (x INTEGER)");
    for (const char* table :
         {"Field Analysis", "Field Postprocessing", "Field Training", "Field Genetic", "Field Components"})
        Insert(table, {{"Field ID", DbValue(p)}});

    m_db.DeleteField(p, true, 0);

    for (const char* which : {"PQ Weights ", "PQ State "})
        EXPECT_FALSE(std::filesystem::exists(m_dir / (which + std::to_string(p) + ".pqw")));
    for (const char* suffix : {"_L", "_T", "_S"})
        EXPECT_FALSE(m_db.TableExists("Field Progress:" + std::to_string(p) + suffix)) << suffix;
    for (const char* table :
         {"Field Analysis", "Field Postprocessing", "Field Training", "Field Genetic", "Field Components"})
        EXPECT_EQ(CountById(table, "Field ID", p), 0) << table;
    // Its queued priority changes are cancelled.
    EXPECT_EQ(Count("Field Updates", "[Field ID] = ? AND [Action] = 3", {DbValue(p)}), 2);
}

TEST_F(Deletion, RefusedGlobalLockLeavesTheNetworkFilesAndGoesOn)
{
    const long p = AddField(m_a, 0, "Net", kOriginPrediction | kOriginPrimaryOutput);
    const auto weights = m_dir / ("PQ Weights " + std::to_string(p) + ".pqw");
    std::ofstream(weights) << "w";
    // The files are removed only under the global lock. When it is refused they stay, but the
    // field is marked all the same, so one obstacle does not stop the rest.
    m_services.m_refuseGlobalLock = true;
    m_db.DeleteField(p, true, 0);
    EXPECT_TRUE(std::filesystem::exists(weights));
    EXPECT_EQ(PendingType(p), kPendingDelete);
}

TEST_F(Deletion, FieldTakesItsPrivateTradingStylesAlong)
{
    // The table is created with the columns needed here only if the portfolio has none of its own.
    if (!m_db.TableExists("Trading Styles"))
        m_db.Execute(
            "CREATE TABLE [Trading Styles] ([Trading Style ID] INTEGER PRIMARY KEY, [Parent Field ID] INTEGER)");
    Insert("Trading Styles", {{"Parent Field ID", DbValue(m_aSig)}});
    Insert("Trading Styles", {{"Parent Field ID", DbValue(0L)}});
    // Counted rather than assumed to be 1, because the portfolio may already have shared styles.
    const long shared = CountById("Trading Styles", "Parent Field ID", 0);

    m_db.DeleteField(m_aSig, true, 0);

    EXPECT_EQ(CountById("Trading Styles", "Parent Field ID", m_aSig), 0);
    EXPECT_EQ(CountById("Trading Styles", "Parent Field ID", 0), shared) << "shared styles stay";
}

TEST_F(Deletion, FixedInputGoesWithItsOnlyUserAndStaysForASharedOne)
{
    const long fixedOnly = AddField(m_b, 0, "aux1", kOriginFunction | kOriginFixed | kOriginHasInputs);
    const long fixedShared = AddField(m_b, 0, "aux2", kOriginFunction | kOriginFixed | kOriginHasInputs);
    const long user = AddField(m_b, 0, "User", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
    const long other = AddField(m_b, 0, "Other", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
    // The only use of aux1 is by the field that will be deleted, whereas aux2 gets a second user
    // below and has to outlive the first.
    AddInput(user, fixedOnly);
    AddInput(user, fixedShared, 0, 2);
    AddInput(user, 0, 0, 3); // a constant never leads to a deletion
    AddInput(other, fixedShared);

    m_db.DeleteField(user, true, 0);

    EXPECT_EQ(PendingType(fixedOnly), -1) << "a fixed field's row goes at once";
    EXPECT_EQ(PendingType(fixedShared), kPendingNone);
    EXPECT_EQ(CountById("Field Inputs", "Primary Output Field ID", user), 0);
    EXPECT_EQ(CountById("Field Inputs", "Primary Output Field ID", other), 1);
}

TEST(DeletionHelpers, NetworkFileNamesAreMadeFromTheFieldId)
{
    // The work directory belongs to the whole program, so it is saved here and put back at the end
    // for the tests that run later.
    const std::string work = foundation::App().GetWorkDirectory();
    foundation::App().SetWorkDirectory("/w/");
    EXPECT_EQ(CUDBDatabase::GetNetworkFileName(1234, false), "/w/PQ Weights 1234.pqw");
    EXPECT_EQ(CUDBDatabase::GetNetworkFileName(1234, true), "/w/PQ State 1234.pqw");
    // Id 0 gives an empty name rather than a path with a 0 in it, so no file is addressed for a
    // missing field.
    EXPECT_EQ(CUDBDatabase::GetNetworkFileName(0, true), "");
    foundation::App().SetWorkDirectory(work);
}

TEST_F(Deletion, DeleteTableSafeIgnoresMissingAndEmptyNames)
{
    EXPECT_FALSE(m_db.DeleteTableSafe(""));
    // A missing table is an ordinary case: the call returns false and the user is told nothing.
    EXPECT_FALSE(m_db.DeleteTableSafe("Field Progress:999_L"));
    EXPECT_TRUE(m_services.Messages().empty());
    m_db.DeleteDataView(4242);
    EXPECT_TRUE(m_services.Messages().empty());
}

// Another program that holds the portfolio's write lock for a while, from a thread of its own;
// it waits for the lock as long as it has to.
class OutsideHold {
public:
    // The thread starts in the constructor's body, when all members exist; m_thread is declared
    // before the mutex and the flags, so starting it in the initialiser list would let it use them
    // too early.
    OutsideHold(const std::string& path, std::chrono::milliseconds hold)
    {
        m_thread = std::thread([this, path, hold] {
            sqlite3* db = nullptr;
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
            // A handler is used instead of a plain timeout because it also reports, on the first
            // refusal, that the lock has been asked for.
            sqlite3_busy_handler(db, &OutsideHold::OnBusy, this);
            // IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write
            // and hold nothing. The call returns when it has the lock or when OnBusy gives up.
            const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            {
                // The mutex is released before the sleep, so that threads waiting in Asked or
                // Holding can go on while the lock is held.
                std::lock_guard lock(m_mutex);
                m_holding = rc == SQLITE_OK;
                m_asked = true;
                m_ended = true;
            }
            m_changed.notify_all();
            std::this_thread::sleep_for(hold);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db);
        });
    }
    // Waits until the thread has slept its time, committed and closed, so the file is free once
    // the object is gone.
    ~OutsideHold() { m_thread.join(); }
    // Until the lock is held, or asked for and waited for.
    void Asked()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_asked; });
    }
    // Waits until the BEGIN has returned and tells whether it got the lock. Unlike Asked, it does
    // not return while the other side still has the file.
    bool Holding()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_asked && (m_holding || m_ended); });
        return m_holding;
    }

private:
    // Static because SQLite calls it through a plain function pointer; the object comes back as
    // the first argument. Returning 1 tries again, and 0 makes the BEGIN fail as busy. With 1 ms
    // for each attempt, 60000 attempts last at least a minute.
    static int OnBusy(void* self, int attempts)
    {
        auto& hold = *static_cast<OutsideHold*>(self);
        {
            std::lock_guard lock(hold.m_mutex);
            hold.m_asked = true;
        }
        hold.m_changed.notify_all();
        sqlite3_sleep(1);
        return attempts < 60000 ? 1 : 0;
    }

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Also set when the BEGIN succeeds at once, so Asked returns even if the handler was never
    // called.
    bool m_asked = false;
    bool m_ended = false; // the BEGIN has returned
    bool m_holding = false;
};

void Deletion::DeleteWhileHeld(const HoldCase& c, const std::function<void()>& deletion)
{
    const std::string path = m_db.GetName();
    std::optional<OutsideHold> hold;
    int marks = 0;
    if (c.when == HoldAt::kBefore) {
        hold.emplace(path, c.hold);
        // The lock must really be held before the deletion starts, or the case would depend on
        // which thread is faster.
        ASSERT_TRUE(hold->Holding());
    } else if (c.when == HoldAt::kSecondMark) {
        m_services.m_onMark = [&] {
            // Runs inside the deletion, while it marks its series. It returns only when the other
            // program has the lock, so the deletion opens its scope against a hold already in
            // place.
            if (++marks == 2) {
                hold.emplace(path, c.hold);
                EXPECT_TRUE(hold->Holding());
            }
        };
    } else {
        m_services.m_onProgress = [&] {
            hold.emplace(path, c.hold);
            // Only waits for the request: the deletion has the write lock and is itself waiting
            // for this callback, so waiting here for Holding would block both sides.
            hold->Asked();
        };
    }
    // Set just around the deletion, so that the preparations and checks run with the usual
    // patience.
    platform::SetWritePatience(kHoldPatience);
    // The callable has to deal with its own exceptions, as the field test does, because the
    // restoring steps simply follow it.
    deletion();
    platform::SetWritePatience(platform::kDefaultWritePatience);
    // Both callbacks refer to local variables of this function, so they are removed before it
    // returns.
    m_services.m_onMark = {};
    m_services.m_onProgress = {};
    // Fails if the deletion never reached the point where the hold was to be taken, in which case
    // nothing would have been tested.
    ASSERT_TRUE(hold.has_value());
    // Ends the other program's thread first, so the caller's checks and the next case find the
    // file free.
    hold.reset();
}

// A field's deletion is one scope, whole or not at all, whenever another program holds the file:
// a hold shorter than the patience is waited out, a longer one refuses the deletion before
// anything of it goes, and one asked for in the middle waits for the whole deletion (its rows went
// one by one, and the rest of them failed under the hold).
TEST_F(Deletion, AFieldGoesWithEveryRowThatNamesItOrNotAtAllWhileAnotherProgramHoldsTheFile)
{
    const HoldCase cases[] = {kShortHoldBefore, kLongHoldBefore, kLongHoldInTheMiddle};
    std::size_t next = 0;
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case takes an instance of its own, because a field deleted in one case would
        // already be marked in the next.
        const long field = m_avg[next++];
        bool refused = false;
        // An ASSERT in the helper leaves only the helper; this wrapper makes such a failure stop
        // the test as well.
        ASSERT_NO_FATAL_FAILURE(DeleteWhileHeld(c, [&] {
            try {
                m_db.DeleteField(field, true, 0);
            } catch (const CDaoException& e) {
                // A refused field deletion arrives as an exception. Any other error code leaves
                // refused false, so a refusal for a different reason fails the check.
                refused = e.GetErrorCode() == foundation::jet::kLocked;
            }
        }));
        EXPECT_EQ(refused, !c.deleted);
        EXPECT_EQ(PendingType(field), c.deleted ? kPendingDelete : kPendingNone);
        EXPECT_EQ(RowsOf(field), c.deleted ? Expected(0, 0, 0) : Expected(1, 1, 0));
    }
}

// A series' deletion is one scope too, opened once no task uses the series: a hold longer than the
// patience refuses it with nothing gone (its mark given back, the refusal told), a shorter one is
// waited out, and one asked for in the middle waits for the whole deletion.
TEST_F(Deletion, ASeriesGoesWithEveryRowOfItOrNotAtAllWhileAnotherProgramHoldsTheFile)
{
    const HoldCase cases[] = {kShortHoldBefore, kLongHoldBefore, kLongHoldInTheMiddle};
    // Each case deletes a series of its own, with the field it carries.
    const std::pair<long, long> targets[] = {{m_b, m_avg[1]}, {m_c, m_avg[2]}, {m_a, m_avg[0]}};
    std::size_t next = 0;
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [series, field] = targets[next++];
        m_services.m_unmarked.clear();
        m_services.ClearMessages();
        bool gone = false;
        // Unlike a field's deletion, this one reports the refusal by its result and a message, so
        // nothing is caught here.
        ASSERT_NO_FATAL_FAILURE(DeleteWhileHeld(c, [&] { gone = m_db.DeleteSeries(series, 500, true); }));
        EXPECT_EQ(gone, c.deleted);
        EXPECT_EQ(CountById("Data", "Data ID", series), c.deleted ? 0 : 1);
        EXPECT_EQ(CountById("Data Groups", "Data ID", series), c.deleted ? 0 : 1);
        EXPECT_EQ(PendingType(field), c.deleted ? kPendingDelete : kPendingNone);
        EXPECT_EQ(RowsOf(field), c.deleted ? Expected(0, 0, 0) : Expected(1, 1, 0));
        // A refused deletion gives back exactly the one mark it made, while a completed one gives
        // back none.
        EXPECT_EQ(m_services.m_unmarked, c.deleted ? std::vector<long long>{} : std::vector<long long>{series});
        const std::string told = Told();
        EXPECT_EQ(told.find("the portfolio is in use by another program") != std::string::npos, !c.deleted) << told;
    }
}

// A group's deletion is one scope with every subgroup, series and field of it, opened once each
// series that goes is marked (no reader left): a hold longer than the patience refuses it with
// nothing gone and every mark given back, a shorter one is waited out, one taken while the series
// are being marked (the first series of the group already gone, were each deleted on its own)
// refuses it whole, and one asked for in the middle waits for the whole deletion.
TEST_F(Deletion, AGroupGoesWithEveryRowOfItOrNotAtAllWhileAnotherProgramHoldsTheFile)
{
    const HoldCase cases[] = {kShortHoldBefore,
                              kLongHoldBefore,
                              {"a hold longer than the patience, taken at the second series' mark", HoldAt::kSecondMark,
                               std::chrono::milliseconds(900), false},
                              kLongHoldInTheMiddle};
    // Numbers the names of each round, since a refused group stays in the portfolio next to those
    // of later rounds.
    int n = 0;
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A group with a subgroup, a series in each, a series field and a group field; a series
        // that also belongs elsewhere survives.
        const std::string tag = std::to_string(++n);
        const long group = m_db.AddGroup("H" + tag, m_top);
        const long sub = m_db.AddGroup("S" + tag, group);
        const long top = AddSeries("T" + tag);
        const long below = AddSeries("U" + tag);
        ASSERT_TRUE(m_db.AddSeriesToGroup(top, group));
        ASSERT_TRUE(m_db.AddSeriesToGroup(below, sub));
        // B is also a member of G, so it has a home outside the deleted tree and is the series
        // that has to stay.
        ASSERT_TRUE(m_db.AddSeriesToGroup(m_b, group));
        const long topField = AddField(top, 0, "Avg", kOriginFunction | kOriginPrimaryOutput);
        const long belowField = AddField(below, 0, "Avg", kOriginFunction | kOriginPrimaryOutput);
        const long groupField =
            AddField(0, group, "Avg", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput | kOriginPlaceholder);
        for (long f : {topField, belowField, groupField})
            AttachRows(f);
        // Counted before the deletion, because joining series adds fields to the group besides the
        // one made above.
        const long groupFields = CountById("Fields", "Group ID", group);
        ASSERT_GT(groupFields, 0);
        m_services.m_unmarked.clear();
        m_services.ClearMessages();

        bool deleted = false;
        ASSERT_NO_FATAL_FAILURE(DeleteWhileHeld(c, [&] { deleted = m_db.DeleteGroup(group, 500, true); }));

        EXPECT_EQ(deleted, c.deleted);
        for (long g : {group, sub}) {
            EXPECT_EQ(CountById("Groups & Portfolios", "Group ID", g), c.deleted ? 0 : 1) << g;
            // The group holds its own series and B, which makes 2, and the subgroup holds 1.
            EXPECT_EQ(CountById("Data Groups", "Group ID", g), c.deleted ? 0 : (g == group ? 2 : 1)) << g;
        }
        EXPECT_EQ(CountById("Fields", "Group ID", group), c.deleted ? 0 : groupFields);
        // No input was added to this field, so the last count is 0 whether it goes or stays.
        EXPECT_EQ(RowsOf(groupField), c.deleted ? Expected(0, 1, 0) : Expected(1, 1, 0));
        for (long s : {top, below})
            EXPECT_EQ(CountById("Data", "Data ID", s), c.deleted ? 0 : 1) << s;
        for (long f : {topField, belowField}) {
            EXPECT_EQ(PendingType(f), c.deleted ? kPendingDelete : kPendingNone) << f;
            EXPECT_EQ(RowsOf(f), c.deleted ? Expected(0, 0, 0) : Expected(1, 1, 0)) << f;
        }
        EXPECT_EQ(CountById("Data", "Data ID", m_b), 1) << "a series of another group stays";
        std::vector<long long> unmarked = m_services.m_unmarked;
        // Sorted so that the order in which the marks are given back does not matter; the expected
        // list is ascending because the upper series was created first.
        std::sort(unmarked.begin(), unmarked.end());
        // B is not in the list even after a refusal: it would survive the group and is therefore
        // never marked.
        const std::vector<long long> marksBack =
            c.deleted ? std::vector<long long>{} : std::vector<long long>{top, below};
        EXPECT_EQ(unmarked, marksBack);
        const std::string told = Told();
        // The search is case-sensitive, and the group's message has a capital here where the one
        // for a series does not.
        EXPECT_EQ(told.find("The portfolio is in use by another program") != std::string::npos, !c.deleted) << told;
        EXPECT_EQ(told.find("group has been deleted") != std::string::npos, c.deleted) << told;
    }
}

} // namespace
