// Old portfolio files, fabricated in the layout their stored version had, opened with the upgrade
// allowed: the ladder converts their data and the file comes out current.

#include "database/common/FieldTypes.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDLLsTable.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/UDBDatabaseUpgradeServices.h"
#include "database/portfolio/UDBUpgradeNotices.h"
#include "database/portfolio/tables/UDBDataGroupsTable.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "database/portfolio/tables/UDBDataViewsTable.h"
#include "database/portfolio/tables/UDBExchangesTable.h"
#include "database/portfolio/tables/UDBFieldAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldCorrelationDataTable.h"
#include "database/portfolio/tables/UDBFieldCorrelationFieldsTable.h"
#include "database/portfolio/tables/UDBFieldCorrelationTable.h"
#include "database/portfolio/tables/UDBFieldDependencyTable.h"
#include "database/portfolio/tables/UDBFieldGeneticTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationRangeTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationTable.h"
#include "database/portfolio/tables/UDBFieldPerfectTable.h"
#include "database/portfolio/tables/UDBFieldSignalAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldTrainingTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "database/portfolio/tables/UDBProfitOptionsTable.h"
#include "database/portfolio/tables/UDBSettingsTable.h"
#include "database/portfolio/tables/UDBTradingFieldsTable.h"
#include "database/portfolio/tables/UDBTradingStylesTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "foundation/AppServices.h"
#include "support/FakeServices.h"

#include "CrashPointChild.h"
#include "SchemaDump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using schemadump::Exec;
using schemadump::FabricatePortfolio;
using schemadump::MakeOldTable;
using schemadump::Rows;

std::string Value(CDaoDatabase& db, const std::string& sql)
{
    const auto rows = Rows(db, sql);
    return rows.empty() ? "<none>" : rows[0][0];
}

// Records the notices the upgrade shows (as if the main window were up); a row without a series
// (data id 0) gets no series lock.
class NoticeRecorder : public testsupport::FakeServices, public database::UDBUpgradeNotices {
public:
    NoticeRecorder()
    {
        interfaceReady = true;
        SetWorkDirectory(foundation::App().GetWorkDirectory());
        m_previousApp = foundation::InstallAppServices(this);
        m_previousNotices = database::InstallUDBUpgradeNotices(this);
    }
    ~NoticeRecorder() override
    {
        database::InstallUDBUpgradeNotices(m_previousNotices);
        foundation::InstallAppServices(m_previousApp);
    }
    int LockSeriesForRead(long long dataId) override
    {
        return dataId > 0 ? FakeServices::LockSeriesForRead(dataId) : 1;
    }
    int LockSeriesForWrite(long long dataId) override
    {
        return dataId > 0 ? FakeServices::LockSeriesForWrite(dataId) : 1;
    }
    void ShowNotice(const std::string& title, const std::string& text, bool) override { m_notices[title] = text; }

    // The fields handed to the task manager for processing.
    std::set<long long> Queued() const
    {
        std::set<long long> fields;
        for (const ProcessingTask& task : processingTasks)
            fields.insert(task.fieldId);
        return fields;
    }

    std::map<std::string, std::string> m_notices;

private:
    foundation::AppServices* m_previousApp = nullptr;
    database::UDBUpgradeNotices* m_previousNotices = nullptr;
};

// A function database of the test's own, and a formula engine that knows which definitions read
// their own earlier outputs.
class FakeUpgradeServices : public database::UDBUpgradeServices {
public:
    explicit FakeUpgradeServices(const fs::path& dir)
    {
        m_functions.Create((dir / "functions.mdb").string());
        CMDBFunctionDefsTable defs(&m_functions);
        defs.OpenOrCreate(true, 0);
        defs.Close();
        CMDBFunctionDLLsTable dlls(&m_functions);
        dlls.OpenOrCreate(true, 0);
        dlls.Close();
        m_previous = database::InstallUDBUpgradeServices(this);
    }
    ~FakeUpgradeServices() override { database::InstallUDBUpgradeServices(m_previous); }

    CMDBDatabase* AcquireFunctionDatabase(const std::string& tag) override
    {
        m_acquired.push_back(tag);
        return m_functionsAvailable ? &m_functions : nullptr;
    }
    CTDBDatabase* AcquireSymbolDatabase(const std::string& tag) override
    {
        m_acquired.push_back(tag);
        return nullptr;
    }
    void Release(const std::string& tag, CKDBDatabase*) override { m_released.push_back(tag); }
    void SetProgramSetting(const std::string& key, const std::string& value) override
    {
        m_programSettings[key] = value;
    }
    bool DefinitionUsesOwnPreviousValues(CMDBDatabase&, std::int32_t id, bool& usesOwn) override
    {
        usesOwn = m_ownPrevious.count(id) > 0;
        return true;
    }

    CMDBDatabase m_functions;
    bool m_functionsAvailable = true;
    std::set<std::int32_t> m_ownPrevious;
    std::vector<std::string> m_acquired;
    std::vector<std::string> m_released;
    std::map<std::string, std::string> m_programSettings;

private:
    database::UDBUpgradeServices* m_previous = nullptr;
};

class UpgradeLadder : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        m_dir = fs::temp_directory_path() / ("orvanta-ladder-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        fs::create_directories(m_dir);
        foundation::App().SetWorkDirectory(m_dir.string() + "/");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Path() const { return (m_dir / "BWVQPort.mdb").string(); }

    // A file stored at version holding the given tables in that version's layout; fill adds rows
    // with plain SQL.
    template <typename... Tables, typename Fill> void Fabricate(int version, Fill&& fill)
    {
        FabricatePortfolio<Tables...>(Path(), (m_dir / "scratch.mdb").string(), version, std::forward<Fill>(fill));
        foundation::App().ClearMessages();
    }

    void OpenUpgraded(CUDBDatabase& db)
    {
        db.Open(CUDBDatabase::kOpenCheckSchema | CUDBDatabase::kOpenAllowUpgrade);
        std::string messages;
        for (const auto& m : foundation::App().Messages())
            messages += m.text + "\n";
        ASSERT_EQ(db.GetStatus(), kKDBOpen) << db.GetFailureReason() << "\n" << messages;
    }

    fs::path m_dir;
};

// Fields of one series: a raw column, a prediction of changes, a committee with special signal
// processing, a calculation on a definition that reads its own earlier outputs, and a fixed field
// on that definition.
TEST_F(UpgradeLadder, FieldsComputedWronglyByVersion62AreRecalculatedAndFlagged)
{
    NoticeRecorder app;
    FakeUpgradeServices services(m_dir);
    services.m_ownPrevious = {7};
    Exec(services.m_functions, "INSERT INTO \"Function DLLs\" (\"Function Def ID\", \"DLL Name\", \"DLL Path\") "
                               "VALUES (7, 'prev', '/opt/')");
    Fabricate<CUDBFieldsTable, CUDBFieldInputsTable>(62, [](CUDBDatabase& db) {
        Exec(db, "INSERT INTO Fields (\"Field ID\", \"Data ID\", \"Group ID\", Name, \"Origin Flags\", Type, "
                 "\"Function Def ID\", \"Processing Type\", \"Pending Update Type\") VALUES "
                 "(1, 1, 0, 'Close', 1, 30, 0, 0, 0),"
                 "(2, 1, 0, 'Forecast', 52, 30, 0, 0, 0),"
                 "(3, 1, 0, 'Vote', 1072, 40, 0, 0, 0),"
                 "(4, 1, 0, 'Smooth', 50, 30, 7, 0, 0),"
                 "(5, 1, 0, 'Pinned', 178, 30, 7, 0, 0),"
                 "(6, 1, 0, 'Gone', 50, 30, 7, 0, 3)");
        Exec(db, "INSERT INTO \"Field Inputs\" (\"Primary Output Field ID\", \"Order\", \"Input Field ID\", "
                 "Processing) VALUES (2, -1, 1, 2), (3, 1, 2, 32), (4, 1, 1, 0)");
    });
    CUDBDatabase db;
    OpenUpgraded(db);
    EXPECT_EQ(db.GetSetting("UDB Version", ""), "83");

    struct Case {
        int field;
        const char* processing;
        bool dllFlag;
    };
    const Case cases[] = {
        {1, "0", false},    // raw data: nothing
        {2, "1152", true},  // prediction of a change without the current value: recalculated
        {3, "1152", false}, // committee with special signal processing
        {4, "1152", true},  // reads its own earlier outputs through an external library
        {5, "0", true},     // fixed: never recalculated
        {6, "0", true},     // pending deletion: left alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const std::string where = " FROM Fields WHERE \"Field ID\" = " + std::to_string(c.field);
        EXPECT_EQ(Value(db, "SELECT \"Processing Type\"" + where), c.processing);
        EXPECT_EQ((std::stol(Value(db, "SELECT \"Origin Flags\"" + where)) & kOriginDllUsage) != 0, c.dllFlag);
    }
    EXPECT_EQ(app.Queued(), (std::set<long long>{2, 3, 4}));
    EXPECT_TRUE(app.m_notices.count("Fields Being Recalculated"));
    EXPECT_EQ(services.m_acquired, services.m_released) << "every borrowed database is given back";
}

TEST_F(UpgradeLadder, StepsWithoutTheFunctionDatabaseDoNothing)
{
    FakeUpgradeServices services(m_dir);
    services.m_functionsAvailable = false;
    services.m_ownPrevious = {7};
    Fabricate<CUDBFieldsTable>(62, [](CUDBDatabase& db) {
        Exec(db, "INSERT INTO Fields (\"Field ID\", \"Data ID\", Name, \"Origin Flags\", \"Function Def ID\", "
                 "\"Processing Type\", \"Pending Update Type\") VALUES (4, 1, 'Smooth', 50, 7, 0, 0)");
    });
    CUDBDatabase db;
    OpenUpgraded(db);
    EXPECT_EQ(Value(db, "SELECT \"Processing Type\" || ' ' || \"Origin Flags\" FROM Fields"), "0 50");
}

// Version 41 series: an end-of-day series with a bar at 10:30 that is a service series in one
// group, and an intraday series with a bar at 10:30:15.
TEST_F(UpgradeLadder, SeriesOfVersion41LoseInvalidBarsAndGetPeriodsAndSources)
{
    NoticeRecorder app;
    app.accounts[2] = {"user", "secret"};
    FakeUpgradeServices services(m_dir);
    Fabricate<CUDBDataTable, CUDBGroupsTable, CUDBDataGroupsTable>(41, [](CUDBDatabase& db) {
        Exec(db, "INSERT INTO Data (\"Data ID\", Name, Ticker, \"Period Flags\", Type, Flags, \"Start Date\", "
                 "\"End Date\") VALUES (1, 'Alpha', 'AAA', 1, 0, 268435456, 45000, 45009),"
                 "(2, 'Beta', 'BBB', 2, 0, 0, 45000, 45000), (3, 'Gamma', 'CCC', 1, 0, 0, 45000, 45014)");
        Exec(db, "INSERT INTO \"Groups & Portfolios\" (\"Group ID\", \"Parent ID\", Name, \"Period Flags\") "
                 "VALUES (1, 0, 'Both', 3), (2, 0, 'Intraday', 2)");
        Exec(db, "INSERT INTO \"Data Groups\" (\"Data ID\", \"Group ID\") VALUES (1, 1)");
        Exec(db, "CREATE TABLE \"Data Series:1\" (\"Date\" DATETIME REAL PRIMARY KEY, Close DOUBLE)");
        Exec(db, "INSERT INTO \"Data Series:1\" VALUES (45000, 1), (45001, 2), (45001.4375, 3), (45002, 4)");
        Exec(db, "CREATE TABLE \"Data Series:2\" (\"Date\" DATETIME REAL PRIMARY KEY, Close DOUBLE)");
        const double ten = 45000 + 10.0 / 24;
        const double minute = 1.0 / 1440;
        db.Execute("INSERT INTO [Data Series:2] ([Date], [Close]) VALUES (?, 1), (?, 2), (?, 3)",
                   {foundation::DbValue(ten), foundation::DbValue(ten + 5 * minute),
                    foundation::DbValue(ten + 30 * minute + 15.0 / 86400)});
        Exec(db, "CREATE TABLE \"Data Series:3\" (\"Date\" DATETIME REAL PRIMARY KEY, Close DOUBLE)");
        Exec(db, "INSERT INTO \"Data Series:3\" VALUES (45000, 1), (45007, 2), (45014, 3)");
    });
    CUDBDatabase db;
    OpenUpgraded(db);

    EXPECT_EQ(Value(db, "SELECT COUNT(*) FROM \"Data Series:1\""), "3");
    EXPECT_EQ(Value(db, "SELECT COUNT(*) FROM \"Data Series:2\""), "2");
    EXPECT_EQ(Value(db, "SELECT COUNT(*) FROM \"Data Series:3\""), "3");
    struct Case {
        int id;
        const char* name;
        int period;
        int source;
        int flags;
    };
    const Case cases[] = {
        {1, "Alpha", 0x20001, 1, 0x10000030}, // service series in exactly one group
        {2, "(TICK) Beta", 0x10005, 0, 0},    // intraday: no end-of-day vendor
        {3, "Gamma", 0x20007, 2, 0x30},       // weekly bars from the vendor with an account
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto row = Rows(db, "SELECT Name, \"Period Flags\", \"Data Source ID\", Flags, \"Exchange ID\" FROM "
                                  "Data WHERE \"Data ID\" = " +
                                      std::to_string(c.id));
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(row[0][0], c.name);
        EXPECT_EQ(row[0][1], std::to_string(c.period));
        EXPECT_EQ(row[0][2], std::to_string(c.source));
        EXPECT_EQ(row[0][3], std::to_string(c.flags));
        EXPECT_EQ(row[0][4], "0") << "no symbol database: no exchange";
    }
    // The group dates follow its series; the group without series has none.
    EXPECT_EQ(Value(db, "SELECT \"Earliest First Date\" || ' ' || \"Latest Last Date\" || ' ' || \"Period Flags\" "
                        "FROM \"Groups & Portfolios\" WHERE \"Group ID\" = 1"),
              "45000.0 45009.0 131073");
    EXPECT_EQ(Value(db, "SELECT \"Period Flags\" FROM \"Groups & Portfolios\" WHERE \"Group ID\" = 2"), "0");
    EXPECT_EQ(Value(db, "SELECT COUNT(*) FROM \"Data Sources\""), "9");
    EXPECT_EQ(Value(db, "SELECT COUNT(*) FROM Exchanges"), "38");
    ASSERT_TRUE(app.m_notices.count("Invalid Dates Removed"));
    EXPECT_NE(app.m_notices["Invalid Dates Removed"].find("\n\tAlpha (AAA)"), std::string::npos);
    ASSERT_TRUE(app.m_notices.count("Tick Data Modified"));
    EXPECT_NE(app.m_notices["Tick Data Modified"].find("(TICK) Beta"), std::string::npos);
}

TEST_F(UpgradeLadder, SkippingDuplicatesKeepsTheSourceOfASeriesInTwoGroups)
{
    NoticeRecorder app;
    app.settings["Service Skip Duplicates"] = "True";
    FakeUpgradeServices services(m_dir);
    Fabricate<CUDBDataTable, CUDBGroupsTable, CUDBDataGroupsTable>(41, [](CUDBDatabase& db) {
        Exec(db, "INSERT INTO Data (\"Data ID\", Name, Ticker, \"Period Flags\", Type, Flags) VALUES "
                 "(1, 'Alpha', 'AAA', 1, 0, 268435456), (2, 'Beta', 'BBB', 1, 0, 268435456)");
        Exec(db, "INSERT INTO \"Groups & Portfolios\" (\"Group ID\", \"Parent ID\", Name) VALUES (1, 0, 'A'), "
                 "(2, 0, 'B')");
        Exec(db, "INSERT INTO \"Data Groups\" (\"Data ID\", \"Group ID\") VALUES (1, 1), (1, 2), (2, 2)");
    });
    CUDBDatabase db;
    OpenUpgraded(db);
    EXPECT_EQ(Value(db, "SELECT \"Data Source ID\" FROM Data WHERE \"Data ID\" = 1"), "0");
    EXPECT_EQ(Value(db, "SELECT \"Data Source ID\" FROM Data WHERE \"Data ID\" = 2"), "1");
    EXPECT_EQ(services.m_programSettings["Service Source Override"], "False");
}

// Version 18 fields: a next-day signal analysis, a group field left without its primary-output
// bit, and inputs whose dependencies are rebuilt.
TEST_F(UpgradeLadder, FieldsOfVersion18AreRepaired)
{
    NoticeRecorder app;
    FakeUpgradeServices services(m_dir);
    Fabricate<CUDBFieldsTable, CUDBFieldInputsTable, CUDBFieldDependencyTable, CUDBProfitOptionsTable, CUDBDataTable,
              CUDBGroupsTable, CUDBDataGroupsTable>(18, [](CUDBDatabase& db) {
        Exec(db, "INSERT INTO Data (\"Data ID\", Name, Ticker) VALUES (1, 'Alpha', 'AAA'), (2, 'Beta', 'BBB')");
        Exec(db, "INSERT INTO \"Groups & Portfolios\" (\"Group ID\", \"Parent ID\", Name) VALUES (1, 0, 'G')");
        Exec(db, "INSERT INTO \"Data Groups\" (\"Data ID\", \"Group ID\") VALUES (1, 1)");
        Exec(db, "INSERT INTO Fields (\"Field ID\", \"Data ID\", \"Group ID\", Name, \"Origin Flags\", Type, "
                 "\"Primary Output Field ID\") VALUES "
                 "(1, 1, 0, 'Close', 1, 30, 0), (2, 1, 0, 'Trend', 50, 30, 0),"
                 "(3, 0, 1, 'Echo', 16, 30, 4), (4, 1, 0, 'Echo', 2, 30, 0), (5, 2, 0, 'Close', 1, 30, 0),"
                 "(6, 1, 0, 'Spread', 50, 30, 0)");
        Exec(db, "INSERT INTO \"Field Inputs\" (\"Primary Output Field ID\", \"Order\", \"Input Field ID\", "
                 "\"Lead Size\", \"Processing Size\") VALUES (2, -1, 1, 0, 2), (2, 1, 1, 0, 0), (6, 1, 1, 0, 0), "
                 "(6, 2, 5, 0, 0)");
        Exec(db, "INSERT INTO \"Field Dependency\" (\"Field ID\", \"Required ID\", Type, Reference) "
                 "VALUES (9, 9, 1, 1)");
        Exec(db, "INSERT INTO \"Profit Options\" (\"Field ID\", \"Data ID\", \"Group ID\", \"Trade Type\") "
                 "VALUES (2, 0, 0, 1)");
    });
    CUDBDatabase db;
    OpenUpgraded(db);

    // Next-day trading: the desired output loses its processing size, the inputs lead by one.
    EXPECT_EQ(Value(db, "SELECT \"Processing Size\" FROM \"Field Inputs\" WHERE \"Primary Output Field ID\" = 2 "
                        "AND \"Order\" = -1"),
              "0");
    EXPECT_EQ(Value(db, "SELECT \"Lead Size\" FROM \"Field Inputs\" WHERE \"Primary Output Field ID\" = 2 "
                        "AND \"Order\" = 1"),
              "1");
    EXPECT_TRUE(app.Queued().count(2));
    EXPECT_TRUE(app.m_notices.count("Signal Analysis Fields Corrected"));
    // The profit options became a shared trading style that the field uses.
    EXPECT_EQ(Value(db, "SELECT COUNT(*) FROM \"Profit Options\""), "0");
    EXPECT_EQ(
        Rows(db, "SELECT u.Type, s.Name FROM \"Trading Usage\" u JOIN \"Trading Styles\" s ON "
                 "s.\"Trading Style ID\" = u.\"Trading Style ID\" WHERE u.\"Field ID\" = 2 ORDER BY 1"),
        (std::vector<std::vector<std::string>>{{"0", "Migrated Trading Style"}, {"1", "Migrated Trading Style"}}));
    EXPECT_TRUE(app.m_notices.count("Settings Converted to Trading Styles"));
    // The group field's instance is its definition's primary output again.
    EXPECT_EQ(std::stol(Value(db, "SELECT \"Origin Flags\" FROM Fields WHERE \"Field ID\" = 4")) & 0x20, 0x20);
    EXPECT_TRUE(app.m_notices.count("Group Field Settings Repaired"));
    // Dependencies rebuilt from the inputs and the migrated style's price field (reference 16);
    // the stale row is gone. An input of another series names that series.
    EXPECT_EQ(Rows(db, "SELECT \"Field ID\", \"Required ID\", Type, Reference, \"Required Data ID\" FROM "
                       "\"Field Dependency\" ORDER BY 1, 2, 4"),
              (std::vector<std::vector<std::string>>{{"2", "1", "1", "1", "0"},
                                                     {"2", "1", "1", "16", "0"},
                                                     {"6", "1", "1", "1", "0"},
                                                     {"6", "5", "1", "1", "2"}}));
}

// Version 57 trading styles: the old default style of version 2.1 named as such, sizing moved to
// its own columns, optimisation ranges set, and today's default styles added.
TEST_F(UpgradeLadder, TradingStylesOfVersion57GetTheirNewSettings)
{
    Fabricate<CUDBTradingStylesTable>(57, [](CUDBDatabase& db) {
        Exec(db, "INSERT INTO \"Trading Styles\" (\"Trading Style ID\", Name, Investment, Flags) "
                 "VALUES (5, 'Default Trading Style for v3.0', 2000, " +
                     std::to_string(0x40010) + ")");
        db.SetSetting("Default SigOpt Style", "5");
    });
    CUDBDatabase db;
    OpenUpgraded(db);
    EXPECT_EQ(db.GetSetting("UDB Version", ""), "83");
    EXPECT_EQ(Rows(db, "SELECT Name, Flags, \"Lot Size\", \"Position Size\", Investment, \"Market Type\", "
                       "\"Optimization Flags\" FROM \"Trading Styles\" WHERE \"Trading Style ID\" = 5"),
              (std::vector<std::vector<std::string>>{
                  {"Default Trading Style for v2.1", "16", "0.0", "2000.0", "0.0", "1", "170"}}));
    EXPECT_EQ(db.GetSetting("Default SigOpt Style", ""), "0");
    EXPECT_EQ(Value(db, "SELECT COUNT(*) FROM \"Trading Styles\" WHERE Name = 'Default Futures Trading Style'"), "1");
}

// The profit options went into trading styles at version 24: a file stored at 23 gets the table
// for that conversion, one stored at 24 no longer has it.
TEST_F(UpgradeLadder, ProfitOptionsBelongToFilesBeforeVersion24)
{
    for (const auto& [version, exists] : {std::pair{23, true}, std::pair{24, false}}) {
        SCOPED_TRACE(version);
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        Fabricate<CUDBFieldsTable>(version, [](CUDBDatabase&) {});
        CUDBDatabase db;
        OpenUpgraded(db);
        EXPECT_EQ(db.TableExists("Profit Options"), exists);
    }
}

TEST_F(UpgradeLadder, InterruptedProcessingIsClearedOnEveryOpen)
{
    Fabricate<CUDBFieldsTable>(83, [](CUDBDatabase& db) {
        Exec(db, "INSERT INTO Fields (\"Field ID\", \"Data ID\", Name, \"Priority Flags\", \"Pending Update Type\") "
                 "VALUES (1, 1, 'A', " +
                     std::to_string(0x430010) + ", 0), (2, 1, 'B', " + std::to_string(0x410000) +
                     ", 3), (3, 1, 'C', 4, 0)");
    });
    CUDBDatabase db;
    OpenUpgraded(db);
    EXPECT_EQ(Rows(db, "SELECT \"Priority Flags\" FROM Fields ORDER BY \"Field ID\""),
              (std::vector<std::vector<std::string>>{{"16"}, {std::to_string(0x410000)}, {"4"}}));
}

} // namespace

namespace {

using Table = std::vector<std::vector<std::string>>;

// An old file under construction: the tables a case needs in the layout of its stored version,
// rows added with plain SQL. Tables a case does not make are created new by the open.
class OldFile {
public:
    OldFile(CUDBDatabase& db, CUDBDatabase& scratch, int version) : m_db(db), m_scratch(scratch), m_version(version) {}
    template <typename T> OldFile& Make()
    {
        MakeOldTable<T>(m_db, m_scratch, m_version);
        return *this;
    }
    OldFile& Sql(const std::string& sql)
    {
        Exec(m_db, sql);
        return *this;
    }
    CUDBDatabase& Db() { return m_db; }

private:
    CUDBDatabase& m_db;
    CUDBDatabase& m_scratch;
    int m_version;
};

// One ladder step: an old file on which the step has something to do, and what a query reads
// after the upgrade. Skipping the step leaves a different answer.
struct StepCase {
    int step;
    int version;
    void (*fabricate)(OldFile&);
    const char* query;
    Table expected;
};

// Fields of one series for the signal-analysis steps: a signal field waiting for its first
// analysis, a fixed one, and a field named "Date" whose stale analysis rows go.
void signalFields(OldFile& f)
{
    f.Make<CUDBFieldsTable>().Make<CUDBFieldSigAnalTable>();
    f.Sql("INSERT INTO Fields (\"Field ID\", \"Data ID\", Name, \"Origin Flags\", Type, \"Processing Type\") "
          "VALUES (1, 1, 'Date', 1, 30, 0), (2, 1, 'Buy', 50, 40, 0), (3, 1, 'Held', 178, 40, 0)");
    f.Sql("INSERT INTO \"Field Signal Analysis\" (\"Field ID\") VALUES (1), (2)");
}

// One series with three bars and no stored range.
void seriesWithoutRange(OldFile& f)
{
    f.Make<CUDBDataTable>().Sql("INSERT INTO Data (\"Data ID\", Name, Ticker) VALUES (1, 'Alpha', 'AAA')");
    f.Sql("CREATE TABLE \"Data Series:1\" (\"Date\" DATETIME REAL PRIMARY KEY, Close DOUBLE)");
    f.Sql("INSERT INTO \"Data Series:1\" VALUES (45000, 1), (45001, 2), (45002, 3)");
}

void nothing(OldFile&) {}

constexpr const char* kSignalQuery = "SELECT \"Field ID\", \"Processing Type\", (SELECT COUNT(*) FROM \"Field Signal "
                                     "Analysis\" a WHERE a.\"Field ID\" = f.\"Field ID\") FROM Fields f ORDER BY 1";
const Table kSignalRows = {{"1", "0", "0"}, {"2", "576", "1"}, {"3", "0", "0"}};
constexpr const char* kRangeQuery = "SELECT \"Start Date\", \"End Date\" FROM Data";
constexpr const char* kSourcesQuery = "SELECT COUNT(*) FROM \"Data Sources\"";
constexpr const char* kExchangesQuery = "SELECT COUNT(*) FROM Exchanges";
constexpr const char* kSigAnalQuery = "SELECT COUNT(*) FROM \"SigAnal Settings\"";

const StepCase kStepCases[] = {
    // Market types come from the series type before version 69 (index '$' tickers are 3), and
    // are copied from it from then on; the conversion series goes.
    {36,
     68,
     [](OldFile& f) {
         f.Make<CUDBDataTable>().Sql(
             "INSERT INTO Data (\"Data ID\", Name, Ticker, Type) VALUES (1, 'Stock', 'AAA', 0), "
             "(2, 'Index', '$SPX', 0), (3, 'Future', 'ES', 1), (4, 'Fund', 'FFF', 2)");
     },
     "SELECT \"Data ID\", \"Field ID\", \"Market Type\" FROM \"Data Trading\" ORDER BY 1",
     {{"1", "0", "1"}, {"2", "0", "3"}, {"3", "0", "5"}, {"4", "0", "2"}}},
    {36,
     70,
     [](OldFile& f) {
         f.Make<CUDBDataTable>().Sql("INSERT INTO Data (\"Data ID\", Name, Ticker, Type, \"Base Conversion Data ID\") "
                                     "VALUES (1, 'Stock', 'AAA', 4, 2), (2, 'Index', '$SPX', 3, 0)");
     },
     "SELECT d.\"Data ID\", t.\"Market Type\", d.\"Base Conversion Data ID\" FROM Data d LEFT JOIN \"Data Trading\" t "
     "ON t.\"Data ID\" = d.\"Data ID\" AND t.\"Field ID\" = 0 ORDER BY 1",
     {{"1", "4", "0"}, {"2", "3", "0"}}},
    // The training defaults (field -1) and the group defaults (field 0) take the new topology
    // flags; every other row none.
    {46,
     82,
     [](OldFile& f) {
         f.Make<CUDBFieldGeneticTable>().Sql("INSERT INTO \"Field Genetic\" (\"Field ID\", Type) VALUES (-1, 10), "
                                             "(0, 10), (5, 10), (0, 11)");
     },
     "SELECT \"Field ID\", Type, \"Topology Flags:0\", \"Topology Flags:1\" FROM \"Field Genetic\" ORDER BY 1, 2",
     {{"-1", "10", "2113929318", "0"}, {"0", "10", "-2", "2097151"}, {"0", "11", "0", "0"}, {"5", "10", "0", "0"}}},
    // Old correlation results go, as the wizard that made them changed.
    {2,
     19,
     [](OldFile& f) {
         f.Make<CUDBFieldCorrelationTable>()
             .Make<CUDBFieldCorrelationDataTable>()
             .Make<CUDBFieldCorrelationFieldsTable>();
         f.Sql("INSERT INTO \"Field Correlation\" DEFAULT VALUES")
             .Sql("INSERT INTO \"Field Correlation Data\" DEFAULT VALUES")
             .Sql("INSERT INTO \"Field Correlation Fields\" DEFAULT VALUES");
     },
     "SELECT (SELECT COUNT(*) FROM \"Field Correlation\"), (SELECT COUNT(*) FROM \"Field Correlation Data\"), "
     "(SELECT COUNT(*) FROM \"Field Correlation Fields\")",
     {{"0", "0", "0"}}},
    // Signal fields are analysed again (and the old profit table emptied), three times over the
    // versions, each run only when no earlier one did.
    {3,
     20,
     [](OldFile& f) {
         signalFields(f);
         f.Sql("CREATE TABLE \"Field Profit\" (\"Field ID\" INTEGER)").Sql("INSERT INTO \"Field Profit\" VALUES (2)");
     },
     "SELECT COUNT(*) FROM \"Field Profit\"",
     {{"0"}}},
    {3, 20, signalFields, kSignalQuery, kSignalRows},
    {6, 24, signalFields, kSignalQuery, kSignalRows},
    {8, 26, signalFields, kSignalQuery, kSignalRows},
    // Series ranges read again from the bars: with the periods before version 26, without them up
    // to version 30.
    {7, 25, seriesWithoutRange, kRangeQuery, {{"45000.0", "45002.0"}}},
    {10, 30, seriesWithoutRange, kRangeQuery, {{"45000.0", "45002.0"}}},
    // Columns that arrive with the step's version take the step's values. The signal columns are
    // added as 0, so their step shows on a file whose earlier conversion stopped after adding them
    // and which was then used: the stored version is still the old one.
    {11,
     32,
     [](OldFile& f) {
         f.Make<CUDBDataTable>();
         for (const char* column : {"Signal Primary", "Signal Secondary", "Signal Service"})
             f.Sql("ALTER TABLE Data ADD COLUMN \"" + std::string(column) + "\" INTEGER");
         f.Sql("INSERT INTO Data (\"Data ID\", Name, \"Signal Primary\", \"Signal Secondary\", \"Signal Service\") "
               "VALUES (1, 'Alpha', 3, 4, 5)");
     },
     "SELECT \"Signal Primary\", \"Signal Secondary\", \"Signal Service\" FROM Data",
     {{"0", "0", "0"}}},
    // The same for the usage offsets: a conversion from version 35 that was interrupted after
    // adding them must not fail the table when it runs again, and its step then clears them.
    {13,
     35,
     [](OldFile& f) {
         f.Make<CUDBTradingUsageTable>();
         for (const char* column : {"Start Offset", "Start Offset Units"})
             f.Sql("ALTER TABLE \"Trading Usage\" ADD COLUMN \"" + std::string(column) + "\" INTEGER");
         f.Sql("INSERT INTO \"Trading Usage\" (\"Field ID\", \"Trading Style ID\", Type, \"Start Offset\", "
               "\"Start Offset Units\") VALUES (1, 2, 0, 3, 4)");
     },
     "SELECT \"Field ID\", \"Trading Style ID\", \"Start Offset\", \"Start Offset Units\" FROM \"Trading Usage\"",
     {{"1", "2", "0", "0"}}},
    {18,
     43,
     [](OldFile& f) { f.Make<CUDBDataViewsTable>().Sql("INSERT INTO \"Data Views\" (Name) VALUES ('V')"); },
     "SELECT \"Data Load Size\", \"Data Load Units\", \"Chart Display Size\", \"Chart Display Units\" FROM "
     "\"Data Views\"",
     {{"0", "0", "0", "0"}}},
    {27,
     59,
     [](OldFile& f) {
         f.Make<CUDBFieldTrainingTable>().Sql("INSERT INTO \"Field Training\" (\"Field ID\") VALUES (1)");
     },
     "SELECT \"Target Ratio\" FROM \"Field Training\"",
     {{"10"}}},
    // Default rows an old file lacks, each written by the one step its version runs.
    {16, 44, nothing, kSigAnalQuery, {{"15"}}},
    {21, 50, nothing, kSigAnalQuery, {{"15"}}},
    {37, 72, nothing, kSigAnalQuery, {{"15"}}},
    {20,
     49,
     nothing,
     "SELECT (SELECT COUNT(*) FROM \"Data Sources\"), (SELECT COUNT(*) FROM Exchanges)",
     {{"9", "38"}}},
    {22, 51, nothing, kSourcesQuery, {{"9"}}},
    {26, 55, nothing, kSourcesQuery, {{"9"}}},
    {32, 67, nothing, kSourcesQuery, {{"9"}}},
    {41, 73, nothing, kSourcesQuery, {{"9"}}}, // from 74 on, step 45 writes them as well
    {38, 73, nothing, kExchangesQuery, {{"38"}}},
    {44, 80, nothing, "SELECT COUNT(*) FROM \"Trading Styles\" WHERE Name = 'Default Futures Trading Style'", {{"1"}}},
    // Before version 75 the old default style is named as the version it came from.
    {39,
     74,
     [](OldFile& f) {
         f.Make<CUDBTradingStylesTable>().Sql(
             "INSERT INTO \"Trading Styles\" (\"Trading Style ID\", Name) VALUES (5, 'Default Trading Style')");
     },
     "SELECT Name FROM \"Trading Styles\" WHERE \"Trading Style ID\" = 5",
     {{"Default Trading Style for v3.0"}}},
    // A value table's date index is made again as its primary (unique) index.
    {12,
     34,
     [](OldFile& f) {
         f.Make<CUDBDataTable>().Sql("INSERT INTO Data (\"Data ID\", Name, Ticker) VALUES (1, 'Alpha', 'AAA')");
         f.Sql("CREATE TABLE \"Data Series:1\" (\"Date\" DATETIME REAL, Close DOUBLE)")
             .Sql("CREATE INDEX \"Data Series:1.Date\" ON \"Data Series:1\" (\"Date\")");
     },
     "SELECT \"unique\" FROM pragma_index_list('Data Series:1')",
     {{"1"}}},
    // Also when the old index is gone (a conversion killed between dropping and making it).
    {12,
     34,
     [](OldFile& f) {
         f.Make<CUDBDataTable>().Sql("INSERT INTO Data (\"Data ID\", Name, Ticker) VALUES (1, 'Alpha', 'AAA')");
         f.Sql("CREATE TABLE \"Data Series:1\" (\"Date\" DATETIME REAL, Close DOUBLE)");
     },
     "SELECT \"unique\" FROM pragma_index_list('Data Series:1')",
     {{"1"}}},
    // Fields without a name go; pending updates other than deletions are forgotten.
    {17,
     40,
     [](OldFile& f) {
         f.Make<CUDBFieldsTable>().Sql(
             "INSERT INTO Fields (\"Field ID\", \"Data ID\", Name, \"Pending Update Type\", \"Pending Update Name\") "
             "VALUES (1, 1, '', 0, ''), (2, 1, 'Renamed', 2, 'Old'), (3, 1, 'Gone', 3, '')");
     },
     "SELECT \"Field ID\", \"Pending Update Type\", \"Pending Update Name\" FROM Fields ORDER BY 1",
     {{"2", "0", ""}, {"3", "3", ""}}},
    // A dependency on another series' field names that series.
    {19,
     46,
     [](OldFile& f) {
         f.Make<CUDBFieldsTable>().Make<CUDBFieldDependencyTable>();
         f.Sql("INSERT INTO Fields (\"Field ID\", \"Data ID\", Name) VALUES (1, 1, 'A'), (2, 2, 'B'), (3, 1, 'C')");
         f.Sql("INSERT INTO \"Field Dependency\" (\"Field ID\", \"Required ID\", Type, Reference) VALUES "
               "(1, 2, 1, 1), (3, 1, 1, 1)");
     },
     "SELECT \"Field ID\", \"Required Data ID\" FROM \"Field Dependency\" ORDER BY 1",
     {{"1", "2"}, {"3", "0"}}},
    // Training dates and shares move to the optimisation settings, analysis ranges to the
    // optimisation ranges.
    {23,
     52,
     [](OldFile& f) {
         f.Make<CUDBFieldTrainingTable>().Make<CUDBFieldAnalysisTable>();
         f.Sql("INSERT INTO \"Field Training\" (\"Field ID\", \"Start Date\", \"End Date\", \"Cross Val Percent\", "
               "\"Testing Percent\", \"Test Set Order\") VALUES (1, 45000, 45100, 10, 20, 3), (2, 45000, 45100, 0, 0, "
               "9)");
         f.Sql("INSERT INTO \"Field Analysis\" (\"Field ID\", Subset, \"Start Date\", \"End Date\") VALUES "
               "(1, 2, 45010, 45020)");
     },
     "SELECT 'o', \"Field ID\", \"Start Date\", \"End Date\", \"CrossVal Percent\", \"Testing Percent\", Flags FROM "
     "\"Field Optimization\" UNION ALL SELECT 'r', \"Field ID\", \"Start Date\", \"End Date\", Subset, '', '' FROM "
     "\"Field OptimizationRange\" ORDER BY 1, 2",
     {{"o", "1", "45000.0", "45100.0", "10", "20", "3"},
      {"o", "2", "45000.0", "45100.0", "0", "0", "0"},
      {"r", "1", "45010.0", "45020.0", "2", "", ""}}},
    // Optimisation bounds start at the input's value.
    {24,
     57,
     [](OldFile& f) {
         f.Make<CUDBFieldInputsTable>().Sql("INSERT INTO \"Field Inputs\" (\"Primary Output Field ID\", \"Order\", "
                                            "\"Input Field ID\", \"Numeric Value\") VALUES (1, 1, 0, 2.5)");
     },
     "SELECT \"Optimization Minimum\", \"Optimization Maximum\" FROM \"Field Inputs\"",
     {{"2.5", "2.5"}}},
    // Optimal signals that limit their drawdown take type 8; irregular improvement generations
    // are cleared unless the row says they are exact.
    {30,
     63,
     [](OldFile& f) {
         f.Make<CUDBFieldsTable>().Make<CUDBFieldOptimalTable>().Make<CUDBFieldGeneticTable>();
         f.Sql("INSERT INTO Fields (\"Field ID\", \"Data ID\", Name, \"Origin Flags\", Type) VALUES "
               "(1, 1, 'Best', 272, 40), (2, 1, 'Plain', 16, 40)");
         f.Sql("INSERT INTO \"Field Perfect\" (\"Field ID\", Type, \"Maximum Drawdown\") VALUES (1, 4, 5), (2, 4, 5)");
         f.Sql("INSERT INTO \"Field Genetic\" (\"Field ID\", Type, Flags, \"Improvement Generations\") VALUES "
               "(1, 10, 0, 7), (2, 10, 0, 13), (3, 10, 8, 13), (4, 10, 0, 255)");
     },
     "SELECT 'p', \"Field ID\", Type FROM \"Field Perfect\" UNION ALL SELECT 'g', \"Field ID\", \"Improvement "
     "Generations\" FROM \"Field Genetic\" ORDER BY 1 DESC, 2",
     {{"p", "1", "8"}, {"p", "2", "4"}, {"g", "1", "7"}, {"g", "2", "0"}, {"g", "3", "13"}, {"g", "4", "0"}}},
    // One open and close time for the trading weekdays becomes a time per weekday; an exchange
    // that traded every day trades all day on each.
    {35,
     69,
     [](OldFile& f) {
         f.Make<CUDBExchangesTable>().Sql(
             "INSERT INTO Exchanges (\"Exchange ID\", Name, \"Open Time\", \"Close Time\", Flags) VALUES "
             "(101, 'Weekdays', 0.375, 0.6875, " +
             std::to_string(0x3E000000) + "), (102, 'Always', 0.375, 0.6875, 1)");
     },
     "SELECT Name, Flags, \"Open Time:0\", \"Close Time:0\", \"Open Time:1\", \"Close Time:1\" FROM Exchanges "
     "WHERE Name IN ('Weekdays', 'Always') ORDER BY 1",
     {{"Always", std::to_string(0x7F000000), "0.0", "0.999988425925926", "0.0", "0.999988425925926"},
      {"Weekdays", std::to_string(0x3E000000), "0.0", "0.999988425925926", "0.375", "0.6875"}}},
    // Usage rows lose their old flags; a style of another market than its series' is flagged.
    {40,
     76,
     [](OldFile& f) {
         f.Make<CUDBTradingUsageTable>().Make<CUDBTradingStylesTable>().Make<CUDBFieldsTable>();
         f.Make<CUDBDataTable>().Make<CUDBDataTradingTable>();
         f.Sql("INSERT INTO Data (\"Data ID\", Name, Ticker) VALUES (1, 'Alpha', 'AAA')");
         f.Sql("INSERT INTO \"Data Trading\" (\"Data ID\", \"Field ID\", \"Market Type\") VALUES (1, 0, 1)");
         f.Sql("INSERT INTO Fields (\"Field ID\", \"Data ID\", Name) VALUES (1, 1, 'Signal'), (2, 1, 'Other')");
         f.Sql("INSERT INTO \"Trading Styles\" (\"Trading Style ID\", Name, \"Market Type\") VALUES "
               "(1, 'Futures', 5), (2, 'Stocks', 1)");
         f.Sql("INSERT INTO \"Trading Usage\" (\"Field ID\", \"Trading Style ID\", Type) VALUES (1, 1, 1), (2, 2, 1)");
     },
     "SELECT \"Field ID\", Flags FROM \"Trading Usage\" ORDER BY 1",
     {{"1", "1"}, {"2", "0"}}},
};

TEST_F(UpgradeLadder, EachStepChangesTheFileOfItsStoredVersion)
{
    for (const auto& c : kStepCases) {
        SCOPED_TRACE("step " + std::to_string(c.step) + " from version " + std::to_string(c.version));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        {
            NoticeRecorder app;
            FakeUpgradeServices services(m_dir);
            {
                CUDBDatabase old;
                old.Create(Path());
                CUDBDatabase scratch;
                scratch.Create((m_dir / "scratch.mdb").string());
                CUDBSettingsTable settings(&old);
                ASSERT_TRUE(settings.OpenOrCreate(true, 0));
                settings.Close();
                OldFile file(old, scratch, c.version);
                old.SetSetting("UDB Version", std::to_string(c.version));
                try {
                    c.fabricate(file);
                } catch (const std::exception& e) {
                    ADD_FAILURE() << "the old file could not be made: " << e.what();
                    continue;
                }
            }
            foundation::App().ClearMessages();
            CUDBDatabase db;
            OpenUpgraded(db);
            EXPECT_EQ(db.GetSetting("UDB Version", ""), "83");
            EXPECT_EQ(Rows(db, c.query), c.expected);
        }
    }
}

// A conversion from version 35 killed between adding the two usage-offset columns: the next open
// finishes it, every row is still there, and later opens work as on any current file.
TEST_F(UpgradeLadder, UsageConversionKilledBetweenItsColumnsIsFinishedByTheNextOpen)
{
    NoticeRecorder app;
    FakeUpgradeServices services(m_dir);
    Fabricate<CUDBTradingUsageTable, CUDBDataTable>(35, [](CUDBDatabase& db) {
        Exec(db, "INSERT INTO Data (\"Data ID\", Name, Ticker) VALUES (1, 'Alpha', 'AAA')");
        Exec(db, "INSERT INTO \"Trading Usage\" (\"Data ID\", \"Field ID\", \"Trading Style ID\", Type) "
                 "VALUES (1, 0, 2, 0), (1, 5, 3, 1)");
    });
    const auto outcome = crashtest::RunKilledAtStep(1, [] {
        CUDBDatabase db;
        db.Open(CUDBDatabase::kOpenCheckSchema | CUDBDatabase::kOpenAllowUpgrade);
    });
    ASSERT_EQ(outcome, crashtest::Outcome::Killed);
    {
        CUDBDatabase raw;
        raw.CDaoDatabase::Open(Path());
        ASSERT_EQ(Value(raw, "SELECT COUNT(*) FROM pragma_table_info('Trading Usage') WHERE name = 'Start Offset'"),
                  "1")
            << "the kill comes after the first column is in";
        EXPECT_EQ(raw.GetSetting("UDB Version", ""), "35");
    }

    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE("open " + std::to_string(open + 1));
        CUDBDatabase db;
        OpenUpgraded(db);
        EXPECT_EQ(db.GetSetting("UDB Version", ""), "83");
        EXPECT_EQ(Rows(db, "SELECT \"Data ID\", \"Field ID\", \"Trading Style ID\", Type, \"Start Offset\", "
                           "\"Start Offset Units\" FROM \"Trading Usage\" ORDER BY 2"),
                  (Table{{"1", "0", "2", "0", "0", "0"}, {"1", "5", "3", "1", "0", "0"}}));
        EXPECT_EQ(Value(db, "SELECT Name FROM Data WHERE \"Data ID\" = 1"), "Alpha");
    }
}

} // namespace
