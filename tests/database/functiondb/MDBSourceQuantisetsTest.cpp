// The quantisets the function database knows were made from a series (its ticker and periodicity).

#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBSeedBuilder.h"
#include "database/functiondb/MDBSolutionInfoTable.h"
#include "foundation/AppServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class MDBSourceQuantisets : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        m_root = fs::temp_directory_path() / ("orvanta-mdbsources-" + std::to_string(rd()) + std::to_string(rd()));
        m_work = m_root / "work";
        fs::create_directories(m_work);
        foundation::App().SetWorkDirectory(m_work.string());
        foundation::App().ClearMessages();
        std::string error;
        ASSERT_TRUE(
            database::MDBSeedBuilder::Build((m_root / "none").string(), (m_work / "BWVQMain.mdb").string(), error));
        m_db.OpenExisting();
        ASSERT_EQ(m_db.GetStatus(), kKDBOpen) << m_db.GetFailureReason();
    }
    void TearDown() override
    {
        m_db.Close();
        fs::remove_all(m_root);
    }

    void AddSource(std::int32_t quantiset, const std::string& ticker, std::int32_t periodicity)
    {
        CMDBSolutionInfoSet set(&m_db);
        set.Open();
        set.AddNew();
        set.m_functionDefId = quantiset;
        set.m_sourceTicker = ticker;
        set.m_sourcePeriodicity = periodicity;
        set.Update();
    }

    fs::path m_root, m_work;
    CMDBDatabase m_db;
};

TEST_F(MDBSourceQuantisets, TheQuantisetsOfOneTickerAndPeriodicity)
{
    AddSource(31, "IBM", 0x20001);
    AddSource(12, "IBM", 0x10005); // the same ticker, intraday
    AddSource(17, "IBM", 0x20001);
    AddSource(40, "IBMX", 0x20001);

    EXPECT_EQ(m_db.GetSourceQuantisetIds("IBM", 0x20001), (std::vector<std::int32_t>{31, 17}));
    EXPECT_EQ(m_db.GetSourceQuantisetIds("IBM", 0x10005), (std::vector<std::int32_t>{12}));
    EXPECT_TRUE(m_db.GetSourceQuantisetIds("MSFT", 0x20001).empty());
    EXPECT_TRUE(foundation::App().Messages().empty());

    // A failure reaches the caller's guard.
    m_db.Execute("DROP TABLE [Solution Info]");
    EXPECT_ANY_THROW((void)m_db.GetSourceQuantisetIds("IBM", 0x20001));
    foundation::App().ClearMessages();
}

} // namespace
