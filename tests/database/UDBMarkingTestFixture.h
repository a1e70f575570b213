/*
 * Gives each test a newly created portfolio and installs application services that note the calls
 * made to them. SetUp installs the services before it opens the database, then wipes what opening
 * left in their records, so a test starts from empty lists. A test adds series first, then fields,
 * then inputs and dependencies, because the later rows refer to ids returned by the earlier steps.
 * It then runs the code under test on m_db and compares the recorded calls or reads the field rows
 * back. TearDown checks that updates, suspensions and read locks are balanced before it restores
 * the earlier services.
 */
#pragma once

// Fixture of the processing-code, dependency and marking tests: a complete new portfolio in a work
// directory of its own, helpers that write field, input and dependency rows directly, and
// application services that record what reaches the task manager and the views.

#include "PortfolioRows.h"
#include "UDBSeriesTestFixture.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBSeriesTable.h"

#include "foundation/AppServices.h"
#include "foundation/time/DateTime.h"
#include "support/PortfolioBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace markingtest {

using foundation::DateTime;
using foundation::DbValue;

class MarkingServices : public seriestest::LockingServices {
public:
    foundation::TaskHandle AddFieldProcessingTask(long long fieldId, void*, bool, bool) override
    {
        m_queued.push_back(fieldId);
        return 1;
    }
    // Answers from m_fieldsWithTask, which a test fills by hand; queueing a field above does not
    // add it there.
    bool HasTaskForField(long long fieldId) const override { return m_fieldsWithTask.count(fieldId) != 0; }
    // Begins and ends share one list, so nesting can be compared: update B inside A reads +A, +B,
    // -B, -A. m_openUpdates keeps the balance separately, so it survives when Forget clears the
    // list.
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
    void NotifySignalFieldChanged(int slot, long long dataId, long long value) override
    {
        m_signals.push_back({slot, dataId, value});
    }
    void BeginSeriesChange(long long dataId, long long, bool) override { m_seriesChanges.push_back(dataId); }
    // An end is stored as the negated id among the begins: one change of series 5 gives 5, -5.
    void EndSeriesChange(long long dataId, long long) override { m_seriesChanges.push_back(-dataId); }
    foundation::TaskHandle AddFieldTask(foundation::TaskHandle, int, long long, int) override { return ++m_lastTask; }
    // With stopAfterChecks at 0 or more, the stop is asked for after that many checks.
    bool ShouldTaskStop(foundation::TaskHandle, bool) const override
    {
        // Checks are counted only while a limit is set, as the first comparison short-circuits.
        // With a limit of 2, the first two calls answer false (0 and 1 are below 2) and the third
        // answers true.
        return m_stopAfterChecks >= 0 && m_stopChecks++ >= m_stopAfterChecks;
    }
    // Empties the recorded calls and notices, but keeps the open-update balance, m_fieldsWithTask,
    // the handle counter and the stop settings. Call it between preparing the data and the step to
    // be checked.
    void Forget()
    {
        m_queued.clear();
        fieldNotices.clear();
        m_updates.clear();
        m_seriesChanges.clear();
        m_signals.clear();
        seriesNotices.clear();
    }

    struct SignalNotice {
        int slot;
        long long dataId;
        long long value;
        bool operator==(const SignalNotice&) const = default;
    };
    std::vector<SignalNotice> m_signals;
    std::vector<long long> m_queued;
    std::vector<std::string> m_updates;
    std::vector<long long> m_seriesChanges;
    std::set<long long> m_fieldsWithTask;
    int m_openUpdates = 0;
    foundation::TaskHandle m_lastTask = 100;
    int m_stopAfterChecks = -1;
    // Mutable because ShouldTaskStop is const yet has to count its calls.
    mutable int m_stopChecks = 0;
};

class MarkingFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = portfoliorows::MakeTempDir("orvanta-marking-");
        m_previous = foundation::InstallAppServices(&m_services);
        m_services.SetWorkDirectory(m_dir.string() + "/");
        m_db.Open(CUDBDatabase::kOpenCreate | CUDBDatabase::kOpenCheckSchema);
        // A failed open leaves SetUp and skips the test body, but TearDown still runs.
        ASSERT_EQ(m_db.GetStatus(), kKDBOpen) << m_db.GetFailureReason();
        m_services.ClearMessages();
        m_services.Forget();
    }
    void TearDown() override
    {
        EXPECT_EQ(m_services.m_openUpdates, 0) << "every named update that began has ended";
        EXPECT_EQ(m_services.taskManagerHolds, 0) << "every suspension of the task manager is undone";
        EXPECT_EQ(m_services.HeldReadLocks(), 0) << "every read lock is given back";
        // Closed while m_services is still installed, and before the directory goes, since Windows
        // refuses to delete a file that is open.
        m_db.Close();
        foundation::InstallAppServices(m_previous);
        std::filesystem::remove_all(m_dir);
    }

    void Insert(const std::string& table, const std::vector<std::pair<std::string, DbValue>>& columns)
    {
        portfoliorows::Insert(m_db, table, columns);
    }
    void Exec(const std::string& sql, const std::vector<DbValue>& params = {}) { m_db.Execute(sql, params); }

    // A series with a value table holding "Close" and a raw "Close" field; returns its data id.
    long AddSeries(const std::string& ticker, std::int32_t period = 0x20001)
    {
        return portfoliorows::AddSeries(m_db, ticker, period);
    }
    void AddBars(long dataId, const std::vector<DateTime>& dates)
    {
        // Needs the value table that AddSeries makes. The close is 1 on each bar, so only the
        // dates differ.
        for (const auto& d : dates)
            Exec("INSERT INTO [" + CUDBSeriesTable::TableNameFor(dataId, 0) + "] ([Date], [Close]) VALUES (?, 1)",
                 {DbValue(d)});
    }

    // A "Fields" row; a primary output names itself as its primary output. Returns its id. A plain
    // raw field is the facade's own; the other rows carry what the facade would set otherwise (a
    // computed series field's processing mark, a group output's primary output).
    long AddField(long dataId, long groupId, const std::string& name, std::uint32_t origin, short type = 30,
                  short processing = 0, long primaryOutput = 0, short outputOrder = 0)
    {
        // The builder takes a raw field only if it has exactly one owner, series or group, and the
        // remaining arguments are at their defaults. For example, data id 5 with group id 0 goes
        // to the builder, while the same field with processing 2 is written as a row below. The
        // type does not matter here, as both ways pass it on.
        if ((origin & kOriginRawData) && !(origin & kOriginPrimaryOutput) && (dataId > 0) != (groupId > 0) &&
            processing == 0 && primaryOutput == 0 && outputOrder == 0)
            return testsupport::PortfolioBuilder(m_db).AddField(
                {.name = name, .dataId = dataId, .groupId = groupId, .origin = origin, .type = type});
        return portfoliorows::AddField(m_db, {.dataId = dataId,
                                              .groupId = groupId,
                                              .name = name,
                                              .origin = origin,
                                              .type = type,
                                              .processing = processing,
                                              .outputOrder = outputOrder,
                                              .primaryOutput = primaryOutput});
    }
    // A calculation of its own definition with the given inputs (its dependency rows not written).
    long AddCalculation(long dataId, long groupId, const std::string& name, const std::vector<long>& inputs,
                        std::uint32_t extraOrigin = 0, short type = 30)
    {
        const long id = AddField(dataId, groupId, name,
                                 kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput | extraOrigin, type);
        short order = 1;
        // Inputs are numbered from 1 in the order given: {7, 9} stores field 7 with order 1 and
        // field 9 with order 2.
        for (long input : inputs)
            AddInput(id, input, 0, order++);
        return id;
    }
    void AddInput(long user, long input, std::int32_t processing = 0, short order = 1)
    {
        portfoliorows::AddInput(m_db, user, input, processing, order);
    }
    void AddDependency(long fieldId, long requiredId, short type = 1, short reference = 1, long requiredData = 0)
    {
        Insert("Field Dependency", {{"Field ID", DbValue(fieldId)},
                                    {"Required ID", DbValue(requiredId)},
                                    {"Required Data ID", DbValue(requiredData)},
                                    {"Type", DbValue(static_cast<long>(type))},
                                    {"Reference", DbValue(static_cast<long>(reference))}});
    }

    struct Pending {
        // The -1 defaults are what Read returns for a field that does not exist, which keeps it
        // apart from a row whose processing code is 0.
        short code = -1;
        double start = -1;
        double end = -1;
        std::uint32_t origin = 0;
    };
    Pending Read(long fieldId)
    {
        CUDBFieldsSet set(&m_db);
        set.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        set.Open(kDaoReadOnly);
        if (set.IsEOF())
            return {};
        return {set.m_processingType, set.m_processingStart.Value(), set.m_processingEnd.Value(), set.m_originFlags};
    }
    void SetPending(long fieldId, short code, double start = 0, double end = 0)
    {
        // Overwrites code and both dates together; leaving out the dates resets them to 0. The
        // origin flags stay as they are.
        Exec("UPDATE [Fields] SET [Processing Type] = ?, [Processing Start Date] = ?, [Processing End Date] = ? "
             "WHERE [Field ID] = ?",
             {DbValue(static_cast<long>(code)), DbValue(start), DbValue(end), DbValue(fieldId)});
    }

    // The first column of the first row of the query with bound values; -1 when none or null.
    long ScalarLong(const std::string& select, const std::string& filter, const std::vector<DbValue>& params)
    {
        return portfoliorows::ScalarLong(m_db, select, filter, params);
    }
    long ScalarFlags(long correlationField)
    {
        return ScalarLong("SELECT [Flags] FROM [Field Correlation]", "[Field ID] = ?", {DbValue(correlationField)});
    }

    std::filesystem::path m_dir;
    MarkingServices m_services;
    foundation::AppServices* m_previous = nullptr;
    // Declared after m_services, so it is destroyed before the services it may have called.
    CUDBDatabase m_db;
};

} // namespace markingtest
