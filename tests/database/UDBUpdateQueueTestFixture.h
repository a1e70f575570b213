/*
 * Builds a new portfolio for each test and gives access to both ends of the field update queue:
 * helpers write the rows that the queue code works from, while Queue and Drain read and apply what
 * was queued. QueueServices notes the requests, handed-over fields and task progress that result.
 * SetUp opens the database with these services installed and then clears their records. TearDown
 * requires balanced suspensions and an empty message list, so a test that provokes a message on
 * purpose has to clear it before it ends.
 */
#pragma once

// Fixture of the group-query and field-update-queue tests: a complete new portfolio in a work
// directory of its own, helpers that write group, membership, display, field and dependency rows
// directly, and application services that record what reaches the data and task managers.

#include "PortfolioRows.h"

#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"

#include "foundation/AppServices.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/time/DateTime.h"
#include "support/FakeServices.h"
#include "support/PortfolioBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace queuetest {

using foundation::DateTime;
using foundation::DbValue;
using foundation::TaskHandle;

// A "Field Updates" row as the tests compare it.
struct QueuedRow {
    long fieldId;
    long action;
    long bits;
    bool operator==(const QueuedRow& o) const { return fieldId == o.fieldId && action == o.action && bits == o.bits; }
};

// Lets GoogleTest print a row when a comparison fails; it is found through the namespace of
// QueuedRow, so it has to stay beside it. A row with bits 16 prints as {5, 1, 0x10}, and the
// stream is set back to decimal for the ids that follow.
inline std::ostream& operator<<(std::ostream& out, const QueuedRow& r)
{
    return out << "{" << r.fieldId << ", " << r.action << ", 0x" << std::hex << r.bits << std::dec << "}";
}

// Records the data and task managers' calls; the progress steps and completions are kept in the
// order they were made.
class QueueServices : public testsupport::FakeServices {
public:
    void RequestDataUpdate(unsigned bits) override { m_requests.push_back(bits); }
    // With stopAfterChecks at 0 or more, the data manager counts as stopped after that many checks.
    bool IsDataManagerStopped() const override { return m_stopAfterChecks >= 0 && m_stopChecks++ >= m_stopAfterChecks; }
    TaskHandle AddFieldProcessingTask(long long fieldId, void*, bool, bool) override
    {
        m_handed.push_back(fieldId);
        // Once a field is handed over while the task manager is not held, this stays false for the
        // rest of the test: holds of 1, 0, 1 at three calls give false. Forget does not reset it,
        // and with no hand-over at all it is still true.
        m_handedWhileSuspended = m_handedWhileSuspended && taskManagerHolds > 0;
        return 1;
    }
    void AdvanceTaskProgress(TaskHandle task, int steps) override { m_progress.emplace_back(task, steps); }
    void CompleteTask(TaskHandle task, bool) override { m_completed.push_back(task); }

    void Forget()
    {
        m_requests.clear();
        queuedSeries.clear();
        m_handed.clear();
        queuedFields.clear();
        fieldNotices.clear();
        seriesNotices.clear();
        tasks.clear();
        m_progress.clear();
        m_completed.clear();
    }

    std::vector<unsigned> m_requests;
    std::vector<long long> m_handed;
    std::vector<std::pair<TaskHandle, int>> m_progress;
    std::vector<TaskHandle> m_completed;
    bool m_handedWhileSuspended = true;
    int m_stopAfterChecks = -1;
    // Mutable because the const stop check counts its calls. With a limit of 2, the third check is
    // the first to report a stop.
    mutable int m_stopChecks = 0;
};

class QueueFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = portfoliorows::MakeTempDir("orvanta-queue-");
        m_previous = foundation::InstallAppServices(&m_services);
        m_services.SetWorkDirectory(m_dir.string() + "/");
        m_db.Open(CUDBDatabase::kOpenCreate | CUDBDatabase::kOpenCheckSchema);
        ASSERT_EQ(m_db.GetStatus(), kKDBOpen) << m_db.GetFailureReason();
        // Messages from creating the portfolio are dropped here, otherwise the check in TearDown
        // would count them against the test.
        m_services.ClearMessages();
        m_services.Forget();
    }
    void TearDown() override
    {
        EXPECT_EQ(m_services.dataManagerHolds, 0) << "every suspension of the data manager is undone";
        EXPECT_EQ(m_services.taskManagerHolds, 0) << "every suspension of the task manager is undone";
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(m_services.Messages().empty()) << m_services.Messages().front().text;
        m_db.Close();
        foundation::InstallAppServices(m_previous);
        std::filesystem::remove_all(m_dir);
    }

    void Insert(const std::string& table, const std::vector<std::pair<std::string, DbValue>>& columns)
    {
        portfoliorows::Insert(m_db, table, columns);
    }
    void Exec(const std::string& sql, const std::vector<DbValue>& params = {}) { m_db.Execute(sql, params); }

    long LastId(const std::string& table, const std::string& column)
    {
        CDaoRecordset set(&m_db);
        // Takes the highest id as that of the newest row, so it has to be called right after the
        // insert, before another row goes into the same table.
        set.Open(kDaoReadOnly | kDaoForwardOnly, "SELECT MAX([" + column + "]) FROM [" + table + "]");
        return static_cast<long>(set.GetFieldVariantByIndex(0).AsInt());
    }

    // Written as they are: the facade's group row carries its own flags (1) and places the group
    // after its siblings, where these tests choose both.
    long AddGroup(const std::string& name, long parent, short flags = 0, short order = 1)
    {
        Insert("Groups & Portfolios", {{"Name", DbValue(name)},
                                       {"Parent ID", DbValue(parent)},
                                       {"Flags", DbValue(static_cast<long>(flags))},
                                       {"Order", DbValue(static_cast<long>(order))}});
        return LastId("Groups & Portfolios", "Group ID");
    }
    long AddSeries(const std::string& ticker) { return m_build.AddSeries(ticker); }
    // Flags no series is created with.
    long AddSeries(const std::string& ticker, std::int32_t flags)
    {
        // Writes the "Data" row alone, with the ticker as its name too; no value table is made for
        // the series.
        Insert("Data", {{"Ticker", DbValue(ticker)},
                        {"Name", DbValue(ticker)},
                        {"Period Flags", DbValue(0x20001L)},
                        {"Flags", DbValue(static_cast<long>(flags))}});
        return LastId("Data", "Data ID");
    }
    void AddMember(long dataId, long groupId)
    {
        Insert("Data Groups", {{"Data ID", DbValue(dataId)}, {"Group ID", DbValue(groupId)}});
    }
    void AddDisplay(long groupId, long fieldId, short order = 1)
    {
        Insert("Field Display", {{"Group ID", DbValue(groupId)},
                                 {"Order", DbValue(static_cast<long>(order))},
                                 {"Field ID", DbValue(fieldId)},
                                 {"Width", DbValue(-1L)}});
    }

    struct NewFieldRow {
        long dataId = 0;
        long groupId = 0;
        std::string name;
        // By default a row is a calculation that has inputs and is its own primary output; a test
        // names only what differs.
        std::uint32_t origin = kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput;
        short type = 30;
        std::uint32_t priority = 0;
        short processing = 0;
        short pending = 0;
    };
    long AddField(const NewFieldRow& f)
    {
        // Flags are unsigned 32-bit values, so they are widened to long long: 0x80000000 stays
        // 2147483648, where a 32-bit long would turn it negative.
        Insert("Fields", {{"Data ID", DbValue(f.dataId)},
                          {"Group ID", DbValue(f.groupId)},
                          {"Name", DbValue(f.name)},
                          {"Origin Flags", DbValue(static_cast<long long>(f.origin))},
                          {"Type", DbValue(static_cast<long>(f.type))},
                          {"Priority Flags", DbValue(static_cast<long long>(f.priority))},
                          {"Processing Type", DbValue(static_cast<long>(f.processing))},
                          {"Pending Update Type", DbValue(static_cast<long>(f.pending))}});
        const long id = LastId("Fields", "Field ID");
        // The row has to name itself as primary output, but its id is known only after the insert,
        // hence the second statement. This is done whatever the origin flags say.
        Exec("UPDATE [Fields] SET [Primary Output Field ID] = ? WHERE [Field ID] = ?", {DbValue(id), DbValue(id)});
        return id;
    }
    // A calculation of the series that requires the inputs (type 1 dependency rows).
    long AddCalculation(long dataId, const std::string& name, const std::vector<long>& inputs,
                        std::uint32_t priority = 0)
    {
        NewFieldRow row;
        row.dataId = dataId;
        row.name = name;
        row.priority = priority;
        const long id = AddField(row);
        // The calculation is the dependent side: calculation 5 with inputs {3, 4} gets the rows 5
        // requires 3 and 5 requires 4. An empty list writes none.
        for (long input : inputs)
            Insert("Field Dependency", {{"Field ID", DbValue(id)},
                                        {"Required ID", DbValue(input)},
                                        {"Required Data ID", DbValue(0L)},
                                        {"Type", DbValue(1L)},
                                        {"Reference", DbValue(1L)}});
        return id;
    }

    long ScalarFlags(long dataId)
    {
        CUDBDataSet set(&m_db);
        set.SetFilterId(CUDBDataSet::kDataId, dataId);
        set.Open(kDaoReadOnly);
        // Reads the flags of a series, with -1 when there is no such row.
        return set.IsEOF() ? -1 : set.m_flags;
    }
    std::uint32_t Priority(long fieldId)
    {
        CUDBFieldsSet set(&m_db);
        set.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        set.Open(kDaoReadOnly);
        // A missing field gives all bits set, so a test can tell it from a field whose priority is
        // 0.
        return set.IsEOF() ? 0xFFFFFFFFu : set.m_priorityFlags;
    }
    void SetPriority(long fieldId, std::uint32_t flags)
    {
        // Replaces the whole value; bits that are not passed are cleared.
        Exec("UPDATE [Fields] SET [Priority Flags] = ? WHERE [Field ID] = ?",
             {DbValue(static_cast<long long>(flags)), DbValue(fieldId)});
    }

    using Row = QueuedRow;
    // The queued rows, oldest first.
    std::vector<Row> Queue()
    {
        CDaoRecordset set(&m_db);
        // The values are read by position below, so the column order here has to match the members
        // of QueuedRow.
        set.Open(kDaoReadOnly | kDaoForwardOnly,
                 "SELECT [Field ID], [Action], [Priority Update] FROM [Field Updates] ORDER BY [Index]");
        std::vector<Row> rows;
        for (; !set.IsEOF(); set.MoveNext())
            rows.push_back({static_cast<long>(set.GetFieldVariantByIndex(0).AsInt()),
                            static_cast<long>(set.GetFieldVariantByIndex(1).AsInt()),
                            static_cast<long>(set.GetFieldVariantByIndex(2).AsInt())});
        return rows;
    }
    // Applies queued rows until the queue is empty; the number applied.
    int Drain()
    {
        int n = 0;
        // The limit ends the loop if applying a row keeps queueing new ones, so a test fails on
        // its count instead of hanging.
        while (m_db.ApplyNextFieldUpdate() && n < 1000)
            ++n;
        return n;
    }

    std::filesystem::path m_dir;
    QueueServices m_services;
    foundation::AppServices* m_previous = nullptr;
    CUDBDatabase m_db;
    // Has to follow m_db, because members are initialised in the order they are declared and the
    // builder is made from the database. At that point the database is not open yet; SetUp opens
    // it.
    testsupport::PortfolioBuilder m_build{m_db};
};

} // namespace queuetest
