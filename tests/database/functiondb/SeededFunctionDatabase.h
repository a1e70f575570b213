#pragma once

// A function database built from the program's seed in a work directory of the test's own, and
// opened: the fixture of the tests that read and write its tables.

#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBSeedBuilder.h"
#include "foundation/AppServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace mdbtest {

class SeededFunctionDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        m_root = std::filesystem::temp_directory_path() / ("orvanta-mdb-" + std::to_string(rd()) + std::to_string(rd()));
        m_work = m_root / "work";
        std::filesystem::create_directories(m_work);
        foundation::App().SetWorkDirectory(m_work.string());
        foundation::App().ClearMessages();
        std::string error;
        ASSERT_TRUE(
            database::MDBSeedBuilder::Build((m_root / "none").string(), (m_work / "BWVQMain.mdb").string(), error))
            << error;
        m_db.OpenExisting();
        ASSERT_EQ(m_db.GetStatus(), kKDBOpen) << m_db.GetFailureReason();
    }
    void TearDown() override
    {
        m_db.Close();
        std::filesystem::remove_all(m_root);
    }

    std::filesystem::path m_root, m_work;
    CMDBDatabase m_db;
};

} // namespace mdbtest
