#pragma once

// Fixture of the deletion, membership and bar tests: a complete new portfolio (every table, the
// default rows) in a work directory of its own, and application services that grant series locks
// and record tasks, updates, notifications and file deletions.

#include "UDBSeriesTestFixture.h"
#include "database/UDBDataGroupsTable.h"
#include "database/UDBDatabase.h"
#include "database/UDBFieldsTable.h"
#include "database/UDBSeriesTable.h"

#include "foundation/AppServices.h"
#include "foundation/DateTime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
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
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() /
              ("orvanta-groups-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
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
        std::string names, marks;
        std::vector<DbValue> params;
        for (const auto& [name, value] : columns) {
            names += (names.empty() ? "[" : ", [") + name + "]";
            marks += marks.empty() ? "?" : ", ?";
            params.push_back(value);
        }
        db.Execute("INSERT INTO [" + table + "] (" + names + ") VALUES (" + marks + ")", params);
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
        const long id = db.FindOrAddSeriesForTest(ticker, period, exchangeId);
        CUDBSeriesTable table(&db, id, 0);
        EXPECT_TRUE(table.OpenOrCreate(true, 0));
        EXPECT_TRUE(table.AddFieldColumn("Close", CUDBSeriesTable::kTypeValue));
        AddField(id, 0, "Close", kOriginRawData);
        return id;
    }

    // A "Fields" row; returns its id.
    long AddField(long dataId, long groupId, const std::string& name, std::uint32_t origin, short type = 30,
                  long primaryOutput = 0, std::uint32_t priority = 0)
    {
        CUDBFieldsSet set(&db);
        set.Open();
        set.AddNew();
        set.m_lDataID = dataId;
        set.m_lGroupID = groupId;
        set.m_strName = name;
        set.m_nOriginFlags = origin;
        set.m_nType = type;
        set.m_nPriorityFlags = priority;
        set.Update();
        set.Close();
        CUDBFieldsSet last(&db);
        last.SetSortOrder(CUDBFieldsTable::kFieldID, true);
        last.Open(kDaoReadOnly);
        const long id = last.m_lFieldID;
        last.Close();
        if (primaryOutput != 0 || (origin & kOriginPrimaryOutput))
            db.Execute("UPDATE [Fields] SET [Primary Output Field ID] = ? WHERE [Field ID] = ?",
                       {DbValue(primaryOutput ? primaryOutput : id), DbValue(id)});
        return id;
    }

    void AddInput(long user, long input, std::int32_t processing = 0, short order = 1)
    {
        Insert("Field Inputs", {{"Primary Output Field ID", DbValue(user)},
                                {"Order", DbValue(static_cast<long>(order))},
                                {"Input Field ID", DbValue(input)},
                                {"Processing", DbValue(static_cast<long>(processing))}});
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
        CDaoRecordset set(&db);
        std::string select = sql;
        if (const auto where = sql.find(" WHERE "); where != std::string::npos) {
            select = sql.substr(0, where);
            set.m_strFilter = sql.substr(where + 7);
            set.m_filterParams = params;
        }
        set.Open(kDaoReadOnly | kDaoForwardOnly, select);
        if (!set.IsOpen() || set.IsEOF())
            return -1;
        const DbValue v = set.GetFieldVariantByIndex(0);
        return v.HasValue() ? static_cast<long>(v.AsInt()) : -1;
    }
    long ScalarLongP(const std::string& sql, const std::vector<DbValue>& params) { return ScalarLong(sql, params); }

    std::filesystem::path dir;
    RecordingServices services;
    foundation::AppServices* previous = nullptr;
    class TestPortfolio : public CUDBDatabase {
    public:
        long FindOrAddSeriesForTest(const std::string& ticker, std::int32_t period, std::int32_t exchangeId)
        {
            CUDBDataSet set(this);
            set.Open();
            set.AddNew();
            set.m_strTicker = ticker;
            set.m_strName = ticker;
            set.m_lPeriodFlags = period;
            set.m_lExchangeId = exchangeId;
            set.Update();
            set.Close();
            CUDBDataSet last(this);
            last.SetSortOrder(CUDBDataSet::kDataId, true);
            last.Open(kDaoReadOnly);
            return last.m_lDataId;
        }
    } db;
};

} // namespace groupstest
