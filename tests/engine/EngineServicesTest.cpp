// The services the engine installs at start-up, over a connection pool with the seeded function
// database and the installation's symbol database: old portfolios opened through the pool get the
// upgrade steps that borrow those databases done.

#include "engine/EngineServices.h"
#include "database/pool/DatabaseManager.h"
#include "database/common/FieldTypes.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/portfolio/tables/UDBDataGroupsTable.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/UDBDatabaseUpgradeServices.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "database/portfolio/tables/UDBSettingsTable.h"
#include "engine/functions/CalculationFunction.h"
#include "foundation/AppServices.h"

#include "database/SchemaDump.h"
#include "BuildDir.h"

#include "support/FakeServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using schemadump::Exec;
using schemadump::MakeOldTable;
using schemadump::Rows;

// The application as the upgrade sees it: the fake's profile settings and processing tasks, and
// series locks granted only for a real series.
class TestApp : public testsupport::FakeServices {
public:
    TestApp() { m_previous = foundation::InstallAppServices(this); }
    ~TestApp() override { foundation::InstallAppServices(m_previous); }
    int LockSeriesForRead(long long dataId) override { return dataId > 0 ? 0 : 1; }
    int LockSeriesForWrite(long long dataId) override { return dataId > 0 ? 0 : 1; }

    // The fields handed to the task manager, each once.
    std::set<long long> ProcessingFields() const
    {
        std::set<long long> fields;
        for (const ProcessingTask& task : processingTasks)
            fields.insert(task.fieldId);
        return fields;
    }

private:
    foundation::AppServices* m_previous = nullptr;
};

class EngineServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path data = testsupport::BuildDataDir();
        std::random_device rd;
        m_root = fs::temp_directory_path() / ("orvanta-engsvc-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        fs::create_directories(m_root / "install/Seed");
        fs::create_directories(m_root / "work");
        fs::copy_file(data / "Seed" / CMDBDatabase::kSeedFileName,
                      m_root / "install/Seed" / CMDBDatabase::kSeedFileName);
        fs::copy_file(data / "BWVQSym.mdb", m_root / "install/BWVQSym.mdb");
        m_app.SetInstallDirectory((m_root / "install").string() + "/");
        m_app.SetWorkDirectory((m_root / "work").string() + "/");
        m_pool = std::make_unique<CDatabaseManager>();
        // The function database comes from the seed and stays open for the test.
        m_functions = m_pool->AcquireFunctionDatabase("T", kAcquireValidate | kMDBOpenCreate);
        ASSERT_NE(m_functions, nullptr);
    }
    void TearDown() override
    {
        engine::RemoveEngineServices();
        if (m_functions)
            m_pool->ReleaseDatabase("T", m_functions);
        m_pool.reset();
        fs::remove_all(m_root);
    }

    std::string PortfolioPath() const { return (m_root / "work/BWVQPort.mdb").string(); }

    // A portfolio stored at version holding the given tables in that version's layout.
    template <typename... Tables, typename Fill> void Fabricate(int version, Fill&& fill)
    {
        schemadump::FabricatePortfolio<Tables...>(PortfolioPath(), (m_root / "scratch.mdb").string(), version,
                                                  std::forward<Fill>(fill));
        m_app.ClearMessages();
    }

    // The portfolio acquired through the pool with the upgrade allowed, as the program opens it.
    CUDBDatabase* OpenThroughPool()
    {
        CUDBDatabase* db = m_pool->AcquirePortfolioDatabase("T", kAcquireValidate | CUDBDatabase::kOpenAllowUpgrade);
        std::string messages;
        for (const auto& m : m_app.Messages())
            messages += m.text + "\n";
        EXPECT_NE(db, nullptr) << messages;
        return db;
    }

    TestApp m_app;
    fs::path m_root;
    std::unique_ptr<CDatabaseManager> m_pool;
    CMDBDatabase* m_functions = nullptr;
};

// Version 62 fields: one on the seed's "Previous Output" definition (reads its own earlier
// outputs), one on "Add", one on a user definition computed by a library, and a prediction.
TEST_F(EngineServices, Version62FieldsOnOwnPreviousDefinitionsAreRecalculatedAndLibraryUsersFlagged)
{
    engine::InstallEngineServices(*m_pool);
    m_functions->Execute("INSERT INTO [Function DLLs] ([Function Def ID], [DLL Name], [DLL Path]) VALUES (?, ?, ?)",
                         {10500, std::string("mine.so"), std::string("/opt/")});
    Fabricate<CUDBFieldsTable>(62, [](CUDBDatabase& db) {
        Exec(db, "INSERT INTO Fields (\"Field ID\", \"Data ID\", \"Group ID\", Name, \"Origin Flags\", Type, "
                 "\"Function Def ID\", \"Processing Type\", \"Pending Update Type\") VALUES "
                 "(1, 1, 0, 'Close', 1, 30, 0, 0, 0),"
                 "(2, 1, 0, 'Echo', 50, 30, 55, 0, 0),"
                 "(3, 1, 0, 'Sum', 50, 30, 2, 0, 0),"
                 "(4, 1, 0, 'Mine', 50, 30, 10500, 0, 0),"
                 "(5, 1, 0, 'Forecast', 52, 30, 0, 0, 0)");
    });
    CUDBDatabase* db = OpenThroughPool();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->GetSetting("UDB Version", ""), "83");

    struct Case {
        int field;
        const char* processing;
        bool libraryFlag;
    };
    const Case cases[] = {
        {1, "0", false},    // raw data
        {2, "1152", false}, // reads its own earlier outputs: recalculated
        {3, "0", false},    // plain arithmetic
        {4, "0", true},     // its definition is computed by a library
        {5, "0", true},     // predictions run in an engine library
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const auto row = Rows(*db, "SELECT \"Processing Type\", \"Origin Flags\" FROM Fields WHERE \"Field ID\" = " +
                                       std::to_string(c.field));
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(row[0][0], c.processing);
        EXPECT_EQ((std::stol(row[0][1]) & kOriginDllUsage) != 0, c.libraryFlag);
    }
    EXPECT_EQ(m_app.ProcessingFields(), (std::set<long long>{2}));
    m_pool->ReleaseDatabase("T", db);
}

// Version 40 series: one whose ticker the symbol database knows and one it does not, both service
// series; one of them is held by two groups and duplicates are skipped.
TEST_F(EngineServices, Version40SeriesGetExchangesFromTheSymbolDatabaseAndTheOverrideIsWritten)
{
    engine::InstallEngineServices(*m_pool);
    engine::InstallEngineServices(*m_pool); // a second call changes nothing
    m_app.settings["Service Skip Duplicates"] = "True";
    m_pool->SetSetting("Service Source Override", "True");
    Fabricate<CUDBDataTable, CUDBGroupsTable, CUDBDataGroupsTable, CUDBFieldsTable>(40, [](CUDBDatabase& db) {
        Exec(db, "INSERT INTO Data (\"Data ID\", Name, Ticker, \"Period Flags\", Type, Flags) VALUES "
                 "(1, 'Coke', 'KO', 1, 0, 268435456), (2, 'Unknown', 'NOPE', 1, 0, 268435456)");
        Exec(db, "INSERT INTO \"Groups & Portfolios\" (\"Group ID\", \"Parent ID\", Name) VALUES (1, 0, 'A'), "
                 "(2, 0, 'B')");
        Exec(db, "INSERT INTO \"Data Groups\" (\"Data ID\", \"Group ID\") VALUES (1, 1), (2, 1), (2, 2)");
    });
    CUDBDatabase* db = OpenThroughPool();
    ASSERT_NE(db, nullptr);

    const std::string us = Rows(*db, "SELECT \"Exchange ID\" FROM Exchanges WHERE Name = "
                                     "'All United States Exchanges'")[0][0];
    EXPECT_EQ(Rows(*db, "SELECT \"Data ID\", \"Exchange ID\", \"Data Source ID\" FROM Data ORDER BY 1"),
              (std::vector<std::vector<std::string>>{{"1", us, "1"}, {"2", "0", "0"}}));
    EXPECT_EQ(m_pool->GetSetting("Service Source Override", ""), "False");
    m_pool->ReleaseDatabase("T", db);
}

// Without the services (headless start) the same file upgrades but assigns no exchange, and the
// installed services give the databases they borrowed back to the pool.
TEST_F(EngineServices, ServicesAreInstalledOnceAndRemoved)
{
    engine::InstallEngineServices(*m_pool);
    database::UDBUpgradeServices* installed = database::GetUDBUpgradeServices();
    ASSERT_NE(installed, nullptr);
    engine::InstallEngineServices(*m_pool);
    EXPECT_EQ(database::GetUDBUpgradeServices(), installed);

    CMDBDatabase* borrowed = installed->AcquireFunctionDatabase("UDB:RFWPF");
    EXPECT_EQ(borrowed, m_functions) << "the thread's pooled object is shared";
    installed->Release("UDB:RFWPF", borrowed);
    bool usesOwn = true;
    EXPECT_TRUE(installed->DefinitionUsesOwnPreviousValues(*m_functions, 2, usesOwn));
    EXPECT_FALSE(usesOwn);
    EXPECT_TRUE(installed->DefinitionUsesOwnPreviousValues(*m_functions, 80, usesOwn));
    EXPECT_TRUE(usesOwn);
    EXPECT_FALSE(installed->DefinitionUsesOwnPreviousValues(*m_functions, 999999, usesOwn)) << "no such definition";

    engine::RemoveEngineServices();
    EXPECT_EQ(database::GetUDBUpgradeServices(), nullptr);

    Fabricate<CUDBDataTable, CUDBGroupsTable, CUDBDataGroupsTable>(40, [](CUDBDatabase& db) {
        Exec(db, "INSERT INTO Data (\"Data ID\", Name, Ticker, \"Period Flags\", Type, Flags) VALUES "
                 "(1, 'Coke', 'KO', 1, 0, 0)");
    });
    CUDBDatabase* db = OpenThroughPool();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(Rows(*db, "SELECT \"Exchange ID\" FROM Data")[0][0], "0");
    m_pool->ReleaseDatabase("T", db);
    m_pool->ReleaseDatabase("T", m_functions);
    m_functions = nullptr;
    EXPECT_TRUE(m_pool->AreAllReleased());
}

} // namespace
