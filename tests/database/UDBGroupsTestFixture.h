#pragma once

// Fixture of the deletion, membership and bar tests: a complete new portfolio (every table, the
// default rows) in a work directory of its own, and application services that grant series locks
// and record tasks, updates, notifications and file deletions.

#include "PortfolioRows.h"
#include "UDBSeriesTestFixture.h"
#include "database/portfolio/tables/UDBDataGroupsTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBSeriesTable.h"

#include "foundation/AppServices.h"
#include "foundation/time/DateTime.h"

#include <gtest/gtest.h>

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
        tasks.push_back({parent, kind, name, 0, steps});
        return static_cast<TaskHandle>(tasks.size());
    }
    TaskHandle AddSeriesTask(TaskHandle parent, int kind, long long dataId, int steps, const std::string&) override
    {
        tasks.push_back({parent, kind, "series", dataId, steps});
        return static_cast<TaskHandle>(tasks.size());
    }
    TaskHandle AddGroupTask(TaskHandle parent, int kind, long long groupId, int steps, const std::string&) override
    {
        tasks.push_back({parent, kind, "group", groupId, steps});
        return static_cast<TaskHandle>(tasks.size());
    }
    // With grantReads at 0 or more, only that many further read locks are granted.
    int LockSeriesForRead(long long dataId) override
    {
        if (grantReads == 0)
            return 1;
        if (grantReads > 0)
            --grantReads;
        return LockingServices::LockSeriesForRead(dataId);
    }
    int MarkSeriesDeleted(long long dataId) override { return busySeries.count(dataId) ? 1 : 0; }
    void NotifyFieldChanged(long long fieldId, int changeKind, DateTime, DateTime, long long) override
    {
        fieldNotifications.emplace_back(fieldId, changeKind);
    }
    void QueueFieldUpdate(long long fieldId) override { queuedFields.push_back(fieldId); }
    void BeginUpdate(const std::string& name) override
    {
        updates.push_back("+" + name);
        ++openUpdates;
    }
    void EndUpdate(const std::string& name, bool) override
    {
        updates.push_back("-" + name);
        --openUpdates;
    }
    bool AcquireGlobalLock(int lockNumber) override
    {
        return !refuseGlobalLock && AppServices::AcquireGlobalLock(lockNumber);
    }

    // The task of that kind and name added last; 0 when none.
    TaskHandle FindTask(int kind, const std::string& name) const
    {
        for (std::size_t i = tasks.size(); i > 0; --i)
            if (tasks[i - 1].kind == kind && tasks[i - 1].name == name)
                return static_cast<TaskHandle>(i);
        return 0;
    }

    std::vector<Task> tasks;
    std::set<long long> busySeries;
    std::vector<std::pair<long long, int>> fieldNotifications;
    std::vector<long long> queuedFields;
    std::vector<std::string> updates;
    int openUpdates = 0;
    bool refuseGlobalLock = false;
    int grantReads = -1;
};

class PortfolioFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = portfoliorows::MakeTempDir("orvanta-groups-");
        previous = foundation::InstallAppServices(&services);
        services.SetWorkDirectory(dir.string() + "/");
        db.Open(CUDBDatabase::kOpenCreate | CUDBDatabase::kOpenCheckSchema);
        ASSERT_EQ(db.GetStatus(), kKDBOpen) << db.GetFailureReason();
        services.ClearMessages();
        services.tasks.clear();
        services.progress.clear();
        services.completed.clear();
        services.notifications.clear();
    }
    void TearDown() override
    {
        EXPECT_EQ(services.openUpdates, 0) << "every named update that began has ended";
        EXPECT_EQ(services.HeldReadLocks(), 0) << "every read lock is given back";
        db.Close();
        foundation::InstallAppServices(previous);
        std::filesystem::remove_all(dir);
    }

    // ---- rows ----

    void Insert(const std::string& table, const std::vector<std::pair<std::string, DbValue>>& columns)
    {
        portfoliorows::Insert(db, table, columns);
    }

    long Count(const std::string& table, const std::string& where = {}, const std::vector<DbValue>& params = {})
    {
        CDaoRecordset set(&db);
        set.m_strFilter = where;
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
        return portfoliorows::AddSeries(db, ticker, period, exchangeId);
    }

    // A "Fields" row; returns its id.
    long AddField(long dataId, long groupId, const std::string& name, std::uint32_t origin, short type = 30,
                  long primaryOutput = 0, std::uint32_t priority = 0)
    {
        return portfoliorows::AddField(db, {.dataId = dataId,
                                            .groupId = groupId,
                                            .name = name,
                                            .origin = origin,
                                            .type = type,
                                            .priority = priority,
                                            .primaryOutput = primaryOutput});
    }

    void AddInput(long user, long input, std::int32_t processing = 0, short order = 1)
    {
        portfoliorows::AddInput(db, user, input, processing, order);
    }

    short PendingType(long fieldId)
    {
        CUDBFieldsSet set(&db);
        set.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        set.Open(kDaoReadOnly);
        return set.IsEOF() ? short(-1) : set.m_nPendingUpdateType;
    }

    // The first column of the first row of "SELECT ... FROM ... [WHERE filter]", the filter's "?"
    // bound to params; -1 when there is no row or the value is null.
    long ScalarLong(const std::string& sql, const std::vector<DbValue>& params = {})
    {
        const auto where = sql.find(" WHERE ");
        if (where == std::string::npos)
            return portfoliorows::ScalarLong(db, sql, {}, {});
        return portfoliorows::ScalarLong(db, sql.substr(0, where), sql.substr(where + 7), params);
    }
    long ScalarLongP(const std::string& sql, const std::vector<DbValue>& params) { return ScalarLong(sql, params); }

    std::filesystem::path dir;
    RecordingServices services;
    foundation::AppServices* previous = nullptr;
    class TestPortfolio : public CUDBDatabase {
    public:
        long FindOrAddSeriesForTest(const std::string& ticker, std::int32_t period, std::int32_t exchangeId)
        {
            return portfoliorows::AddSeriesRow(*this, ticker, period, exchangeId);
        }
    } db;
};

} // namespace groupstest
