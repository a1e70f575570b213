// Deleting fields, series and groups: exactly the rows that hang on them go, in every table.

#include "UDBGroupsTestFixture.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBGroupsTable.h"

#include <fstream>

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

class Deletion : public groupstest::PortfolioFixture {
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        top = ScalarLong("SELECT Min([Group ID]) FROM [Groups & Portfolios]");
        g = db.AddGroup("G", top);
        for (long* s : {&a, &b, &c}) {
            *s = AddSeries(std::string(1, static_cast<char>('A' + (s - &a))));
            ASSERT_TRUE(db.AddSeriesToGroup(*s, g));
        }
        gClose = FieldIn(0, g, "Close");
        ASSERT_NE(gClose, 0) << "joining the group reflected the series' raw field";
        gAvg = AddField(0, g, "Avg", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput | kOriginPlaceholder);
        AddInput(gAvg, gClose);
        for (long s : {a, b, c})
            avg.push_back(AddField(s, 0, "Avg", kOriginFunction | kOriginPrimaryOutput));
        aSig = AddField(a, 0, "Sig", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput, kFieldTypeSignal);
        AddInput(aSig, avg[0]);
        ASSERT_TRUE(db.AddFieldToGroupDisplay(g, gClose, false));
        ASSERT_TRUE(db.AddFieldToGroupDisplay(g, gAvg, true));
        for (long f : {gAvg, avg[0], avg[1], avg[2], aSig, gClose})
            AttachRows(f);
        services.tasks.clear();
        services.queuedFields.clear();
    }

    long FieldIn(long dataId, long groupId, const std::string& name)
    {
        const long id =
            ScalarLongP("SELECT [Field ID] FROM [Fields] WHERE [Data ID] = ? AND [Group ID] = ? AND [Name] = ?",
                        {DbValue(dataId), DbValue(groupId), DbValue(name)});
        return id < 0 ? 0 : id;
    }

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
    static std::map<std::string, long> Expected(long plain, long seriesOnly, long inputs)
    {
        std::map<std::string, long> rows;
        for (const auto& [table, column] : kFieldRows)
            rows[table + "." + column] =
                column == "Primary Output Field ID" ? inputs : (kSeriesOnly.count(table) ? seriesOnly : plain);
        return rows;
    }

    long top = 0, g = 0, a = 0, b = 0, c = 0, gClose = 0, gAvg = 0, aSig = 0;
    std::vector<long> avg;
};

TEST_F(Deletion, GroupFieldGoesAtOnceAndItsInstancesAreMarkedWithTheirDependants)
{
    db.DeleteField(gAvg, true, 500);

    EXPECT_EQ(PendingType(gAvg), -1) << "a group-level field's row goes at once";
    for (long f : avg)
        EXPECT_EQ(PendingType(f), kPendingDelete) << "instances are marked for the data manager";
    EXPECT_EQ(PendingType(aSig), kPendingDelete) << "a field computed from a deleted one goes with it";
    EXPECT_EQ(PendingType(gClose), kPendingNone);
    EXPECT_EQ(RowsOf(gAvg), Expected(0, 1, 0)) << "a group field keeps what only series fields own";
    for (long f : {avg[0], avg[1], avg[2], aSig})
        EXPECT_EQ(RowsOf(f), Expected(0, 0, 0));
    EXPECT_EQ(RowsOf(gClose), Expected(1, 1, 0));
    EXPECT_EQ(CountById("Field Inputs", "Input Field ID", gClose), 0);

    // The display column of the field went; the one after it moved up.
    EXPECT_EQ(CountById("Field Display", "Group ID", g), 1);
    EXPECT_EQ(ScalarLongP("SELECT [Order] FROM [Field Display] WHERE [Field ID] = ?", {DbValue(gClose)}), 1);

    const auto underlying = services.FindTask(8, "Underlying Data Fields");
    ASSERT_NE(underlying, 0);
    EXPECT_EQ(services.tasks[underlying - 1].steps, 3);
    EXPECT_EQ(services.tasks[0].parent, 500);
    EXPECT_EQ(services.tasks[0].steps, 4);
    std::set<long long> queued(services.queuedFields.begin(), services.queuedFields.end());
    EXPECT_EQ(queued, (std::set<long long>{avg[0], avg[1], avg[2], aSig}));
    for (long s : {a, b, c})
        EXPECT_TRUE(ScalarLongP("SELECT [Flags] FROM [Data] WHERE [Data ID] = ?", {DbValue(s)}) & 0x1000);
}

TEST_F(Deletion, MarkedFieldIsLeftAloneAndOnlyAdvancesTheParentTask)
{
    db.DeleteField(avg[1], true, 0);
    const auto tasks = services.tasks.size();
    services.progress.clear();
    services.updates.clear();

    db.DeleteField(avg[1], true, 700);
    db.DeleteField(0, true, 700);
    db.DeleteField(987654, true, 700);

    EXPECT_EQ(services.tasks.size(), tasks);
    EXPECT_TRUE(services.updates.empty());
    EXPECT_EQ(services.progress[700], 3);
}

TEST_F(Deletion, PlaceholderStaysWhileASeriesHasItsNameUnlessForced)
{
    db.DeleteField(gClose, false, 0);
    EXPECT_EQ(PendingType(gClose), kPendingNone);

    // A series field going withdraws the group's placeholder only once no series carries the name.
    const long aClose = FieldIn(a, 0, "Close");
    const long bClose = FieldIn(b, 0, "Close");
    const long cClose = FieldIn(c, 0, "Close");
    db.DeleteField(aClose, true, 0);
    db.DeleteField(bClose, true, 0);
    EXPECT_EQ(PendingType(gClose), kPendingNone);
    db.DeleteField(cClose, true, 0);
    EXPECT_EQ(PendingType(gClose), -1);
    EXPECT_EQ(CountById("Field Display", "Field ID", gClose), 0);
}

TEST_F(Deletion, SeriesGoesWithEveryRowOfItAndTheGroupKeepsWhatOthersStillNeed)
{
    Insert("Notes", {{"Data ID", DbValue(a)}});
    Insert("Service Dates", {{"Data ID", DbValue(a)}});
    Insert("Trading Usage", {{"Data ID", DbValue(a)}});
    Insert("Data Trading", {{"Data ID", DbValue(a)}});
    Insert("Data Views", {{"Data ID", DbValue(a)}, {"Name", DbValue(std::string("' LAST '"))}});
    const long view = ScalarLong("SELECT Max([Data View ID]) FROM [Data Views]");
    Insert("Data View Fields", {{"Data View ID", DbValue(view)}});
    Insert("Data View Subcharts", {{"Data View ID", DbValue(view)}});
    const long other = db.AddGroup("Other", top);
    ASSERT_TRUE(db.AddSeriesToGroup(a, other));
    services.notifications.clear();
    const std::string table = "Data Series:" + std::to_string(a);
    ASSERT_TRUE(db.TableExists(table));

    EXPECT_TRUE(db.DeleteSeries(a, 900, true));

    EXPECT_FALSE(db.TableExists(table));
    for (const char* t :
         {"Data", "Data Groups", "Notes", "Service Dates", "Trading Usage", "Data Trading", "Data Views"})
        EXPECT_EQ(CountById(t, "Data ID", a), 0) << t;
    EXPECT_EQ(CountById("Data View Fields", "Data View ID", view), 0);
    EXPECT_EQ(CountById("Data View Subcharts", "Data View ID", view), 0);
    for (long f : {FieldIn(a, 0, "Close"), avg[0], aSig})
        EXPECT_EQ(PendingType(f), kPendingDelete);
    EXPECT_EQ(PendingType(gClose), kPendingNone) << "B and C still carry Close";
    EXPECT_EQ(PendingType(gAvg), kPendingNone);
    EXPECT_EQ(PendingType(avg[1]), kPendingNone);
    EXPECT_EQ(CountById("Data Groups", "Group ID", g), 2);
    EXPECT_EQ(CountById("Data", "Data ID", b), 1);
    EXPECT_EQ(CountById("Field Display", "Group ID", g), 2);

    // One membership notification per group that held it, after the removal notice.
    std::vector<std::pair<long long, unsigned>> seen;
    for (const auto& n : services.notifications)
        seen.emplace_back(n.dataId ? n.dataId : -n.groupId, n.flags);
    EXPECT_EQ(seen, (std::vector<std::pair<long long, unsigned>>{{a, 2u}, {-g, 0x1000000u}, {-other, 0x1000000u}}));
    EXPECT_EQ(services.tasks[0].kind, 8);
    EXPECT_EQ(services.tasks[0].steps, 5) << "three fields plus two";
    const auto messages = services.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The \"A\" data series has been deleted.");
    EXPECT_EQ(messages[0].source, -4);
}

TEST_F(Deletion, SeriesInUseIsNotTouched)
{
    services.busySeries.insert(b);
    EXPECT_FALSE(db.DeleteSeries(b, 0, true));
    EXPECT_EQ(CountById("Data", "Data ID", b), 1);
    EXPECT_EQ(PendingType(avg[1]), kPendingNone);
    EXPECT_EQ(CountById("Data Groups", "Data ID", b), 1);
    const auto messages = services.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              "The \"B\" data series could not be accessed to be deleted. Please wait and try again.");
    EXPECT_EQ(messages[0].type, 1);
    EXPECT_EQ(services.updates, (std::vector<std::string>{"+DData", "-DData"}));
}

TEST_F(Deletion, SeriesWithoutValueTableStillLosesItsRows)
{
    db.DeleteTableDef("Data Series:" + std::to_string(c));
    EXPECT_TRUE(db.DeleteSeries(c));
    EXPECT_EQ(CountById("Data", "Data ID", c), 0);
    EXPECT_EQ(CountById("Data Groups", "Data ID", c), 0);
    EXPECT_TRUE(services.Messages().empty());
}

TEST_F(Deletion, RemovingASeriesFromAGroupWithdrawsWhatItSupplied)
{
    const long only = AddField(c, 0, "OnlyC", kOriginRawData);
    ASSERT_TRUE(db.AddSeriesToGroup(c, g)); // already a member: nothing changes
    db.CreateGroupFieldsFrom(c, 0, g);
    const long gOnly = FieldIn(0, g, "OnlyC");
    ASSERT_NE(gOnly, 0);

    db.RemoveSeriesFromGroup(c, g);

    EXPECT_EQ(Count("Data Groups", "[Data ID] = ? AND [Group ID] = ?", {DbValue(c), DbValue(g)}), 0);
    EXPECT_EQ(PendingType(gOnly), -1) << "no series of the group carries the name any more";
    EXPECT_EQ(PendingType(gClose), kPendingNone) << "A and B still carry Close";
    EXPECT_EQ(PendingType(gAvg), kPendingNone);
    EXPECT_EQ(PendingType(only), kPendingNone) << "the series keeps its own fields";
    EXPECT_TRUE(ScalarLongP("SELECT [Flags] FROM [Data] WHERE [Data ID] = ?", {DbValue(c)}) & 0x1000);

    // Not a member: still recomputes and notifies.
    services.notifications.clear();
    db.RemoveSeriesFromGroup(c, g);
    ASSERT_EQ(services.notifications.size(), 1u);
    EXPECT_EQ(services.notifications[0].flags, 0x1000000u);
}

TEST_F(Deletion, LeavingOrLosingAServiceGroupClearsTheSeriesServiceMarks)
{
    const long other = db.AddGroup("Other", top);
    ASSERT_TRUE(db.AddSeriesToGroup(c, other));
    db.Execute("UPDATE [Groups & Portfolios] SET [Flags] = 8192 WHERE [Group ID] = ?", {DbValue(g)});
    db.Execute("UPDATE [Data] SET [Flags] = 268435456, [Signal Service] = ? WHERE [Data ID] IN (?, ?)",
               {DbValue(aSig), DbValue(b), DbValue(c)});
    ASSERT_NE(ScalarLongP("SELECT [Flags] FROM [Data] WHERE [Data ID] = ?", {DbValue(c)}) & 0x10000000, 0);

    db.RemoveSeriesFromGroup(b, g);
    EXPECT_EQ(ScalarLongP("SELECT [Flags] FROM [Data] WHERE [Data ID] = ?", {DbValue(b)}) & 0x10000000, 0);
    EXPECT_EQ(ScalarLongP("SELECT [Signal Service] FROM [Data] WHERE [Data ID] = ?", {DbValue(b)}), 0);

    EXPECT_TRUE(db.DeleteGroup(g));
    EXPECT_EQ(ScalarLongP("SELECT [Flags] FROM [Data] WHERE [Data ID] = ?", {DbValue(c)}) & 0x10000000, 0)
        << "a series that survives the group loses the mark too";
}

TEST_F(Deletion, GroupGoesWithItsSeriesFieldsAndRowsAndSiblingsCloseRanks)
{
    const long before = db.AddGroup("Before", top);
    const long after = db.AddGroup("After", top);
    const long sub = db.AddGroup("Sub", g);
    const long d = AddSeries("D");
    ASSERT_TRUE(db.AddSeriesToGroup(d, sub));
    ASSERT_TRUE(db.AddSeriesToGroup(a, sub)); // in G and in its subgroup only
    const long keep = db.AddGroup("Keep", top);
    ASSERT_TRUE(db.AddSeriesToGroup(b, keep)); // B survives in another group
    Insert("Notes", {{"Group ID", DbValue(g)}});
    Insert("Service Dates", {{"Group ID", DbValue(g)}});
    services.ClearMessages();
    const long order =
        static_cast<short>(ScalarLongP("SELECT [Order] FROM [Groups & Portfolios] WHERE [Group ID] = ?", {DbValue(g)}));

    EXPECT_TRUE(db.DeleteGroup(g, 1000, true));

    for (long s : {a, c, d})
        EXPECT_EQ(CountById("Data", "Data ID", s), 0) << s;
    EXPECT_EQ(CountById("Data", "Data ID", b), 1);
    EXPECT_EQ(Count("Data Groups", "[Data ID] = ?", {DbValue(b)}), 1);
    EXPECT_EQ(PendingType(avg[1]), kPendingDelete) << "its definition lived only in the deleted group";
    EXPECT_EQ(PendingType(FieldIn(b, 0, "Close")), kPendingNone);
    for (long group : {g, sub}) {
        EXPECT_EQ(CountById("Groups & Portfolios", "Group ID", group), 0);
        EXPECT_EQ(CountById("Field Display", "Group ID", group), 0);
        EXPECT_EQ(CountById("Fields", "Group ID", group), 0);
        EXPECT_EQ(CountById("Data Groups", "Group ID", group), 0);
    }
    EXPECT_EQ(CountById("Notes", "Group ID", g), 0);
    EXPECT_EQ(CountById("Service Dates", "Group ID", g), 0);
    // G was the first child of the top group: every later sibling moves up one place.
    for (auto [group, expected] : {std::pair{before, order}, {after, order + 1}, {keep, order + 2}})
        EXPECT_EQ(ScalarLongP("SELECT [Order] FROM [Groups & Portfolios] WHERE [Group ID] = ?", {DbValue(group)}),
                  expected);
    const auto messages = services.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The \"G\" group has been deleted.");
}

TEST_F(Deletion, GroupWithASeriesInUseStaysAndSaysSo)
{
    services.busySeries.insert(c);
    EXPECT_FALSE(db.DeleteGroup(g, 0, true));
    EXPECT_EQ(CountById("Groups & Portfolios", "Group ID", g), 1);
    EXPECT_EQ(CountById("Data", "Data ID", c), 1);
    EXPECT_EQ(CountById("Data", "Data ID", a), 0);
    const auto messages = services.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The \"G\" group could not be deleted. Please try again in a minute.");
    EXPECT_EQ(messages[0].type, 0);

    EXPECT_FALSE(db.DeleteGroup(0));
    EXPECT_FALSE(db.DeleteGroup(-3));
}

TEST_F(Deletion, ThirdOfFiveDisplayColumnsCloseRanksAndTradingStylesKeepTheName)
{
    std::vector<long> columns;
    for (int i = 0; i < 5; ++i) {
        columns.push_back(AddField(0, top, "T" + std::to_string(i), kOriginFunction | kOriginHasInputs));
        ASSERT_TRUE(db.AddFieldToGroupDisplay(top, columns.back(), false));
    }
    Insert("Trading Fields", {{"Trading Style ID", DbValue(7L)},
                              {"Field ID", DbValue(columns[2])},
                              {"Field Name", DbValue(std::string("T2"))}});

    db.DeleteField(columns[2], true, 0);

    std::vector<long> orders;
    for (long f : {columns[0], columns[1], columns[3], columns[4]})
        orders.push_back(ScalarLongP("SELECT [Order] FROM [Field Display] WHERE [Field ID] = ?", {DbValue(f)}));
    EXPECT_EQ(orders, (std::vector<long>{1, 2, 3, 4}));
    EXPECT_EQ(
        ScalarLongP("SELECT [Field ID] FROM [Trading Fields] WHERE [Field Name] = ?", {DbValue(std::string("T2"))}), 0);
    EXPECT_EQ(CountById("Trading Fields", "Trading Style ID", 7), 1); // a new portfolio has its default styles too
}

TEST_F(Deletion, DependantsGoOrOnlyLoseTheInputByHowTheyUseIt)
{
    const long base = AddField(b, 0, "Base", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
    const long plainUser = AddField(b, 0, "U1", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
    const long tolerant =
        AddField(b, 0, "U2", kOriginPrediction | kOriginHasInputs | kOriginPrimaryOutput | kOriginNoDisabledInputs);
    const long strict = AddField(b, 0, "U3", kOriginPrediction | kOriginHasInputs | kOriginPrimaryOutput);
    const long secondary = AddField(b, 0, "Base2", kOriginFunction, 30, base);
    AddInput(plainUser, base);
    AddInput(tolerant, base, 0x1000000);
    AddInput(tolerant, b, 0, 2); // another input stays
    AddInput(strict, base, 0x1000000);

    db.DeleteField(base, true, 0);

    EXPECT_EQ(PendingType(plainUser), kPendingDelete);
    EXPECT_EQ(PendingType(strict), kPendingDelete);
    EXPECT_EQ(PendingType(secondary), kPendingDelete) << "a secondary output goes with its definition";
    EXPECT_EQ(PendingType(tolerant), kPendingNone);
    EXPECT_EQ(CountById("Field Inputs", "Primary Output Field ID", tolerant), 1);
    EXPECT_EQ(CountById("Field Inputs", "Input Field ID", base), 0);
}

// A series field being optimised (processing 3200 or above) that took the deleted field as an
// input added for the optimisation only loses that input; below that it goes too.
TEST_F(Deletion, AddedInputOfAFieldBeingOptimisedIsOnlyDetached)
{
    const long base = AddField(b, 0, "Base", kOriginFunction | kOriginPrimaryOutput);
    struct Case {
        const char* name;
        std::int32_t processing;
        short pending;
    };
    const Case cases[] = {{"Optimised", kProcessOptimize, kPendingNone},
                          {"Beyond", kProcessOptimize + 1, kPendingNone},
                          {"Below", kProcessOptimize - 1, kPendingDelete}};
    std::vector<long> users;
    for (const auto& c : cases) {
        users.push_back(
            AddField(b, 0, c.name, kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput | kOriginOwnInputs));
        AddInput(users.back(), base, kInputMarked);
        db.Execute("UPDATE [Fields] SET [Processing Type] = ? WHERE [Field ID] = ?",
                   {DbValue(c.processing), DbValue(users.back())});
    }

    db.DeleteField(base, true, 0);

    for (std::size_t i = 0; i < users.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(PendingType(users[i]), cases[i].pending);
    }
    EXPECT_EQ(CountById("Field Inputs", "Input Field ID", base), 0);
}

TEST_F(Deletion, PredictionLosesItsNetworkFilesAnalysisAndProgressTables)
{
    const long p =
        AddField(a, 0, "Net", kOriginPrediction | kOriginHasInputs | kOriginPrimaryOutput, kFieldTypeSignal, 0, 0x14);
    for (const char* which : {"PQ Weights ", "PQ State "})
        std::ofstream(dir / (which + std::to_string(p) + ".pqw")) << "w";
    for (const char* suffix : {"_L", "_T", "_S"})
        db.Execute("CREATE TABLE [Field Progress:" + std::to_string(p) + suffix + "] (x INTEGER)");
    for (const char* table :
         {"Field Analysis", "Field Postprocessing", "Field Training", "Field Genetic", "Field Components"})
        Insert(table, {{"Field ID", DbValue(p)}});

    db.DeleteField(p, true, 0);

    for (const char* which : {"PQ Weights ", "PQ State "})
        EXPECT_FALSE(std::filesystem::exists(dir / (which + std::to_string(p) + ".pqw")));
    for (const char* suffix : {"_L", "_T", "_S"})
        EXPECT_FALSE(db.TableExists("Field Progress:" + std::to_string(p) + suffix)) << suffix;
    for (const char* table :
         {"Field Analysis", "Field Postprocessing", "Field Training", "Field Genetic", "Field Components"})
        EXPECT_EQ(CountById(table, "Field ID", p), 0) << table;
    // Its queued priority changes are cancelled.
    EXPECT_EQ(Count("Field Updates", "[Field ID] = ? AND [Action] = 3", {DbValue(p)}), 2);
}

TEST_F(Deletion, RefusedGlobalLockLeavesTheNetworkFilesAndGoesOn)
{
    const long p = AddField(a, 0, "Net", kOriginPrediction | kOriginPrimaryOutput);
    const auto weights = dir / ("PQ Weights " + std::to_string(p) + ".pqw");
    std::ofstream(weights) << "w";
    services.refuseGlobalLock = true;
    db.DeleteField(p, true, 0);
    EXPECT_TRUE(std::filesystem::exists(weights));
    EXPECT_EQ(PendingType(p), kPendingDelete);
}

TEST_F(Deletion, FieldTakesItsPrivateTradingStylesAlong)
{
    if (!db.TableExists("Trading Styles"))
        db.Execute("CREATE TABLE [Trading Styles] ([Trading Style ID] INTEGER PRIMARY KEY, [Parent Field ID] INTEGER)");
    Insert("Trading Styles", {{"Parent Field ID", DbValue(aSig)}});
    Insert("Trading Styles", {{"Parent Field ID", DbValue(0L)}});
    const long shared = CountById("Trading Styles", "Parent Field ID", 0);

    db.DeleteField(aSig, true, 0);

    EXPECT_EQ(CountById("Trading Styles", "Parent Field ID", aSig), 0);
    EXPECT_EQ(CountById("Trading Styles", "Parent Field ID", 0), shared) << "shared styles stay";
}

TEST_F(Deletion, FixedInputGoesWithItsOnlyUserAndStaysForASharedOne)
{
    const long fixedOnly = AddField(b, 0, "aux1", kOriginFunction | kOriginFixed | kOriginHasInputs);
    const long fixedShared = AddField(b, 0, "aux2", kOriginFunction | kOriginFixed | kOriginHasInputs);
    const long user = AddField(b, 0, "User", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
    const long other = AddField(b, 0, "Other", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
    AddInput(user, fixedOnly);
    AddInput(user, fixedShared, 0, 2);
    AddInput(user, 0, 0, 3); // a constant never leads to a deletion
    AddInput(other, fixedShared);

    db.DeleteField(user, true, 0);

    EXPECT_EQ(PendingType(fixedOnly), -1) << "a fixed field's row goes at once";
    EXPECT_EQ(PendingType(fixedShared), kPendingNone);
    EXPECT_EQ(CountById("Field Inputs", "Primary Output Field ID", user), 0);
    EXPECT_EQ(CountById("Field Inputs", "Primary Output Field ID", other), 1);
}

TEST(DeletionHelpers, NetworkFileNamesAreMadeFromTheFieldId)
{
    const std::string work = foundation::App().GetWorkDirectory();
    foundation::App().SetWorkDirectory("/w/");
    EXPECT_EQ(CUDBDatabase::GetNetworkFileName(1234, false), "/w/PQ Weights 1234.pqw");
    EXPECT_EQ(CUDBDatabase::GetNetworkFileName(1234, true), "/w/PQ State 1234.pqw");
    EXPECT_EQ(CUDBDatabase::GetNetworkFileName(0, true), "");
    foundation::App().SetWorkDirectory(work);
}

TEST_F(Deletion, DeleteTableSafeIgnoresMissingAndEmptyNames)
{
    EXPECT_FALSE(db.DeleteTableSafe(""));
    EXPECT_FALSE(db.DeleteTableSafe("Field Progress:999_L"));
    EXPECT_TRUE(services.Messages().empty());
    db.DeleteDataView(4242);
    EXPECT_TRUE(services.Messages().empty());
}

} // namespace
