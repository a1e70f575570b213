#pragma once

// A new portfolio in a work directory of the test's own, reached through a connection pool as the
// managers reach it. The test thread keeps one object acquired for its whole run.

#include "database/PortfolioRows.h"

#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/AppServices.h"
#include "foundation/dao/DaoRecordset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace proctest {

using foundation::DbValue;

class PortfolioFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = portfoliorows::MakeTempDir("orvanta-processing-");
        foundation::App().SetWorkDirectory(m_dir.string() + "/");
        foundation::App().ClearMessages();
        m_pool = std::make_unique<CDatabaseManager>();
        m_db = m_pool->AcquirePortfolioDatabase("T", kAcquireNoMessageBox | CUDBDatabase::kOpenCreate |
                                                         CUDBDatabase::kOpenCheckSchema);
        ASSERT_NE(m_db, nullptr);
    }
    void TearDown() override
    {
        if (m_db)
            m_pool->ReleaseDatabase("T", m_db);
        m_db = nullptr;
        m_pool.reset();
        std::filesystem::remove_all(m_dir);
    }

    void Exec(const std::string& sql, const std::vector<DbValue>& params = {}) { m_db->Execute(sql, params); }
    long long Scalar(const std::string& sql)
    {
        CDaoRecordset set(m_db);
        set.Open(kScan, sql);
        return set.IsEOF() ? -1 : set.GetFieldVariantByIndex(0).AsInt();
    }
    long AddSeries(const std::string& ticker)
    {
        portfoliorows::Insert(
            *m_db, "Data",
            {{"Ticker", DbValue(ticker)}, {"Name", DbValue(ticker)}, {"Period Flags", DbValue(0x20001L)}});
        return static_cast<long>(Scalar("SELECT MAX([Data ID]) FROM [Data]"));
    }
    long AddField(long dataId, long groupId, const std::string& name, long pendingType = 0,
                  const std::string& pendingName = {}, long origin = 0)
    {
        portfoliorows::Insert(*m_db, "Fields",
                              {{"Data ID", DbValue(dataId)},
                               {"Group ID", DbValue(groupId)},
                               {"Name", DbValue(name)},
                               {"Origin Flags", DbValue(origin)},
                               {"Type", DbValue(30L)},
                               {"Pending Update Type", DbValue(pendingType)},
                               {"Pending Update Name", DbValue(pendingName)}});
        return static_cast<long>(Scalar("SELECT MAX([Field ID]) FROM [Fields]"));
    }

    std::filesystem::path m_dir;
    std::unique_ptr<CDatabaseManager> m_pool;
    CUDBDatabase* m_db = nullptr;
};

} // namespace proctest
