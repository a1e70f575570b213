#pragma once

// A new portfolio in a work directory of the test's own, reached through a connection pool as the
// managers reach it. The test thread keeps one object acquired for its whole run.

#include "database/PortfolioRows.h"

#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/AppServices.h"
#include "foundation/dao/DaoRecordset.h"
#include "support/PortfolioBuilder.h"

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
    long AddSeries(const std::string& ticker) { return testsupport::PortfolioBuilder(*m_db).AddSeries(ticker); }
    // A plain field as the facade creates it; kCreateAndAnnounce leaves its column pending addition.
    long AddPlainField(long dataId, long groupId, const std::string& name, int creationFlags = 0)
    {
        return testsupport::PortfolioBuilder(*m_db).AddField(
            {.name = name, .dataId = dataId, .groupId = groupId, .creationFlags = creationFlags});
    }
    // A new field of the series whose column waits for the data manager, as a saved field's does.
    long AddFieldAwaitingColumn(long dataId, const std::string& name)
    {
        return AddPlainField(dataId, 0, name, CUDBDatabase::kCreateAndAnnounce);
    }
    // A "Fields" row in a pending state the test chooses (a rename, a deletion, a group update, an
    // unknown one), or one whose pending addition must not reach the running managers' queue yet.
    long AddPendingFieldRow(long dataId, long groupId, const std::string& name, long pendingType,
                            const std::string& pendingName = {})
    {
        portfoliorows::Insert(*m_db, "Fields",
                              {{"Data ID", DbValue(dataId)},
                               {"Group ID", DbValue(groupId)},
                               {"Name", DbValue(name)},
                               {"Origin Flags", DbValue(0L)},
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
