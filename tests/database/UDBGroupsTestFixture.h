#pragma once

// Fixture of the deletion, membership and bar tests: a complete new portfolio (every table, the
// default rows) in a work directory of its own, and application services that grant series locks
// and record tasks, updates, notifications and file deletions.

#include "PortfolioRows.h"
#include "UDBSeriesTestFixture.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataGroupsTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBSeriesTable.h"

#include "foundation/AppServices.h"
#include "foundation/time/DateTime.h"
#include "support/PortfolioBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace groupstest {

using foundation::DateTime;
using foundation::DbValue;
using foundation::TaskHandle;

class RecordingServices : public seriestest::LockingServices {
public:
    struct Task {
        TaskHandle parent;
        int kind;
        std::string name;
        long long id;
        int steps;
    };

    TaskHandle AddTask(TaskHandle parent, int kind, const std::string& name, int steps) override
    {
        m_tasks.push_back({parent, kind, name, 0, steps});
        return static_cast<TaskHandle>(m_tasks.size());
    }
    TaskHandle AddSeriesTask(TaskHandle parent, int kind, long long dataId, int steps, const std::string&) override
    {
        m_tasks.push_back({parent, kind, "series", dataId, steps});
        return static_cast<TaskHandle>(m_tasks.size());
    }
    TaskHandle AddGroupTask(TaskHandle parent, int kind, long long groupId, int steps, const std::string&) override
    {
        m_tasks.push_back({parent, kind, "group", groupId, steps});
        return static_cast<TaskHandle>(m_tasks.size());
    }
    // With grantReads at 0 or more, only that many further read locks are granted.
    int LockSeriesForRead(long long dataId) override
    {
        if (m_grantReads == 0)
            return 1;
        if (m_grantReads > 0)
            --m_grantReads;
        return LockingServices::LockSeriesForRead(dataId);
    }
    int MarkSeriesDeleted(long long dataId) override
    {
        if (m_onMark)
            m_onMark();
        if (m_busySeries.count(dataId))
            return 1;
        ++m_marks[dataId];
        return 0;
    }
    void UnmarkSeriesDeleted(long long dataId) override
    {
        m_unmarked.push_back(dataId);
        --m_marks[dataId];
    }
    void BeginUpdate(const std::string& name) override
    {
        m_updates.push_back("+" + name);
        ++m_openUpdates;
    }
    void EndUpdate(const std::string& name, bool) override
    {
        m_updates.push_back("-" + name);
        --m_openUpdates;
    }
    bool AcquireGlobalLock(int lockNumber) override
    {
        return !m_refuseGlobalLock && LockingServices::AcquireGlobalLock(lockNumber);
    }
    void AdvanceTaskProgress(TaskHandle task, int steps) override
    {
        LockingServices::AdvanceTaskProgress(task, steps);
        if (m_onProgress)
            std::exchange(m_onProgress, {})();
    }

    // The task of that kind and name added last; 0 when none.
    TaskHandle FindTask(int kind, const std::string& name) const
    {
        for (std::size_t i = m_tasks.size(); i > 0; --i)
            if (m_tasks[i - 1].kind == kind && m_tasks[i - 1].name == name)
                return static_cast<TaskHandle>(i);
        return 0;
    }

    std::vector<Task> m_tasks;
    std::set<long long> m_busySeries;
    std::vector<long long> m_unmarked;
    std::map<long long, int> m_marks; // series -> deletion marks standing
    std::vector<std::string> m_updates;
    int m_openUpdates = 0;
    bool m_refuseGlobalLock = false;
    int m_grantReads = -1;
    // Runs once, at the next progress step (in the middle of an operation).
    std::function<void()> m_onProgress;
    std::function<void()> m_onMark; // as each series is marked for deletion
};

class PortfolioFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = portfoliorows::MakeTempDir("orvanta-groups-");
        m_previous = foundation::InstallAppServices(&m_services);
        m_services.SetWorkDirectory(m_dir.string() + "/");
        m_db.Open(CUDBDatabase::kOpenCreate | CUDBDatabase::kOpenCheckSchema);
        ASSERT_EQ(m_db.GetStatus(), kKDBOpen) << m_db.GetFailureReason();
        m_services.ClearMessages();
        m_services.m_tasks.clear();
        m_services.progress.clear();
        m_services.completed.clear();
        m_services.seriesNotices.clear();
    }
    void TearDown() override
    {
        EXPECT_EQ(m_services.m_openUpdates, 0) << "every named update that began has ended";
        EXPECT_EQ(m_services.HeldReadLocks(), 0) << "every read lock is given back";
        m_db.Close();
        foundation::InstallAppServices(m_previous);
        std::filesystem::remove_all(m_dir);
    }

    // ---- rows ----

    void Insert(const std::string& table, const std::vector<std::pair<std::string, DbValue>>& columns)
    {
        portfoliorows::Insert(m_db, table, columns);
    }

    long Count(const std::string& table, const std::string& where = {}, const std::vector<DbValue>& params = {})
    {
        CDaoRecordset set(&m_db);
        set.m_filter = where;
        set.m_filterParams = params;
        set.Open(kDaoReadOnly | kDaoForwardOnly, "SELECT * FROM [" + table + "]");
        long n = 0;
        for (; set.IsOpen() && !set.IsEOF(); set.MoveNext())
            ++n;
        return n;
    }
    long CountById(const std::string& table, const std::string& column, long id)
    {
        return Count(table, "[" + column + "] = ?", {DbValue(id)});
    }

    // A series with a value table and raw "Close" field; returns its data id.
    long AddSeries(const std::string& ticker, std::int32_t period = 0x20001, std::int32_t exchangeId = 0)
    {
        return portfoliorows::AddSeries(m_db, ticker, period, exchangeId);
    }

    // A "Fields" row; returns its id. A plain raw field is the facade's own; the other rows carry
    // what the facade would set otherwise (a computed series field's processing mark, a primary
    // output naming itself, priority bits).
    long AddField(long dataId, long groupId, const std::string& name, std::uint32_t origin, short type = 30,
                  long primaryOutput = 0, std::uint32_t priority = 0)
    {
        if ((origin & kOriginRawData) && !(origin & kOriginPrimaryOutput) && (dataId > 0) != (groupId > 0) &&
            primaryOutput == 0 && priority == 0)
            return testsupport::PortfolioBuilder(m_db).AddField(
                {.name = name, .dataId = dataId, .groupId = groupId, .origin = origin, .type = type});
        return portfoliorows::AddField(m_db, {.dataId = dataId,
                                              .groupId = groupId,
                                              .name = name,
                                              .origin = origin,
                                              .type = type,
                                              .priority = priority,
                                              .primaryOutput = primaryOutput});
    }

    void AddInput(long user, long input, std::int32_t processing = 0, short order = 1)
    {
        portfoliorows::AddInput(m_db, user, input, processing, order);
    }

    short PendingType(long fieldId)
    {
        CUDBFieldsSet set(&m_db);
        set.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        set.Open(kDaoReadOnly);
        return set.IsEOF() ? short(-1) : set.m_pendingUpdateType;
    }

    // The first column of the first row of "SELECT ... FROM ... [WHERE filter]", the filter's "?"
    // bound to params; -1 when there is no row or the value is null.
    long ScalarLong(const std::string& sql, const std::vector<DbValue>& params = {})
    {
        const auto where = sql.find(" WHERE ");
        if (where == std::string::npos)
            return portfoliorows::ScalarLong(m_db, sql, {}, {});
        return portfoliorows::ScalarLong(m_db, sql.substr(0, where), sql.substr(where + 7), params);
    }
    long ScalarLongP(const std::string& sql, const std::vector<DbValue>& params) { return ScalarLong(sql, params); }

    std::filesystem::path m_dir;
    RecordingServices m_services;
    foundation::AppServices* m_previous = nullptr;
    class TestPortfolio : public CUDBDatabase {
    public:
        long FindOrAddSeriesForTest(const std::string& ticker, std::int32_t period, std::int32_t exchangeId)
        {
            return portfoliorows::AddSeriesRow(*this, ticker, period, exchangeId);
        }
    } m_db;
};

} // namespace groupstest
