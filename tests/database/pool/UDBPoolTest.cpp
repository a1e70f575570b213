// The connection pool opens the portfolio database itself, and the pooled portfolio reaches the
// function database through the pool for the names and preprocessing of definitions.

#include "database/pool/DatabaseManager.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBSeedBuilder.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "foundation/AppServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

class UDBPool : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        m_root = fs::temp_directory_path() / ("orvanta-udbpool-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_root / "work");
        std::string error;
        ASSERT_TRUE(database::MDBSeedBuilder::Build((m_root / "none").string(),
                                                    (m_root / "install/Seed/BWVQSeed.mdb").string(), error));
        foundation::App().SetInstallDirectory((m_root / "install").string());
        foundation::App().SetWorkDirectory((m_root / "work").string() + "/");
        foundation::App().ClearMessages();
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path m_root;
};

TEST_F(UDBPool, PortfolioIsOpenedFullyOnceThenQuicklyAndReachesTheFunctionDatabase)
{
    CDatabaseManager pool;
    long defId = 0;
    {
        // A user definition with a name and a default preprocessing (1: the change).
        CMDBDatabase* functions = pool.AcquireFunctionDatabase("T", kMDBOpenCreate | kAcquireValidate);
        ASSERT_NE(functions, nullptr);
        CMDBFunctionDefsSet set(functions);
        set.Open();
        set.AddNew();
        set.m_nameInSelection = "Smoothed Change";
        set.m_nameInFormula = "SmChange";
        set.m_defaultPreprocessing = 1;
        set.Update();
        set.Close();
        CMDBFunctionDefsSet added(functions);
        added.SetFilterEquals(CMDBFunctionDefsTable::kNameInSelection,
                              foundation::DbValue(std::string("Smoothed Change")));
        added.Open(kDaoReadOnly);
        ASSERT_FALSE(added.IsEOF());
        defId = added.m_functionDefId;
        added.Close();
        pool.ReleaseDatabase("T", functions);
    }

    EXPECT_EQ(pool.AcquirePortfolioDatabase("T", kAcquireNoMessageBox), nullptr)
        << "no file, and no leave to create one";
    CUDBDatabase* portfolio = pool.AcquirePortfolioDatabase("T", kAcquireNoMessageBox | CUDBDatabase::kOpenCreate |
                                                                     CUDBDatabase::kOpenCheckSchema);
    ASSERT_NE(portfolio, nullptr);
    EXPECT_EQ(portfolio->GetStatus(), kKDBOpen);
    EXPECT_EQ(portfolio->GetSetting("UDB Version", ""), "83") << "the first open is the full one";
    EXPECT_EQ(pool.AcquirePortfolioDatabase("T2"), portfolio) << "nested acquisitions share the object";
    pool.ReleaseDatabase("T2", portfolio);

    std::string name;
    EXPECT_TRUE(portfolio->LookupFunctionDefName(defId, name));
    EXPECT_EQ(name, "Smoothed Change");
    EXPECT_TRUE(portfolio->LookupFunctionDefName(99999, name)) << "the database answered";
    EXPECT_EQ(name, "");
    EXPECT_EQ(portfolio->GetDefaultPreprocessing(defId, true), CUDBDatabase::kPreprocessChange);
    EXPECT_EQ(portfolio->GetDefaultPreprocessing(99999, true), CUDBDatabase::kPreprocessValue);

    // The field header text names the definition.
    const long dataId = portfolio->FindOrAddSeries("S", 0x20001, true);
    {
        CUDBFieldsSet set(portfolio);
        set.Open();
        set.AddNew();
        set.m_name = "Chg";
        set.m_dataID = dataId;
        set.m_originFlags = kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput;
        set.m_functionDefID = static_cast<std::int32_t>(defId);
        set.Update();
    }
    CUDBFieldsSet set(portfolio);
    set.Open(kDaoReadOnly);
    std::ostringstream out;
    EXPECT_TRUE(set.WriteText(out, false, dataId, 0));
    EXPECT_NE(out.str().find(" FUNCTION: Smoothed Change\n"), std::string::npos) << out.str();
    set.Close();
    pool.ReleaseDatabase("T", portfolio);
    EXPECT_TRUE(pool.AreAllReleased());

    // Once validated, later objects open the existing file without the checks.
    pool.SetUserInterfaceThread(std::this_thread::get_id());
    CUDBDatabase* again = pool.AcquirePortfolioDatabase("T", kAcquireCloseOnRelease);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetStatus(), kKDBOpen);
    EXPECT_EQ(again->FindOrAddSeries("S", 0x20001, false), dataId);
    pool.ReleaseDatabase("T", again);
    EXPECT_TRUE(pool.AreAllReleased());
    for (const auto& m : foundation::App().Messages())
        ADD_FAILURE() << "message: " << m.text;
}

} // namespace
