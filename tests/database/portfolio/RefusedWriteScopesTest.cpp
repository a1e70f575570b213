// A write scope refused (another program's hold past the patience), injected by the scope's name
// at each operation that opens it: nothing of the operation is written, every pair it began has
// ended (named updates, suspensions, series changes and marks, tasks), the refusal is told once in
// words, and the same operation goes through once the portfolio is free.

#include "UDBGroupsTestFixture.h"

#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/portfolio/SplitAdjustment.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"
#include "platform/WriteGate.h"
#include "platform/WriteScopeMark.h"

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using groupstest::DbValue;

// Runs write operations on a small portfolio of nested groups and series while their write scope
// is refused, and compares the whole database before and after. The first test injects the refusal
// by scope name, then repeats the operation with the fault removed. The second holds the file for
// real, from a plain SQLite connection or from another thread, and checks the exact message. Both
// use the recording services of the fixture to see which updates, suspensions and tasks were begun
// and not ended. The portfolio is shared by all the cases of a test, so their order matters.
class RefusedWriteScopes : public groupstest::PortfolioFixture {
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        // The lowest group id serves as the top group under which the others are made.
        m_top = ScalarLong("SELECT Min([Group ID]) FROM [Groups & Portfolios]");
        m_g = m_db.AddGroup("G", m_top);
        m_sub = m_db.AddGroup("Sub", m_g);
        m_other = m_db.AddGroup("Other", m_top);
        // The series are named A, B and C; the expected messages of the second test contain these
        // names.
        for (long* s : {&m_a, &m_b, &m_c}) {
            *s = AddSeries(std::string(1, static_cast<char>('A' + (s - &m_a))));
            ASSERT_TRUE(m_db.AddSeriesToGroup(*s, m_g));
        }
        // Series C is now in two groups, so taking it out of Other removes a copy and leaves the
        // series itself in place.
        ASSERT_TRUE(m_db.AddSeriesToGroup(m_c, m_other));
        ASSERT_TRUE(m_db.AddSeriesToGroup(m_b, m_sub));
        const long gClose = ScalarLongP("SELECT [Field ID] FROM [Fields] WHERE [Data ID] = 0 AND [Group ID] = ? AND "
                                        "[Name] = 'Close'",
                                        {DbValue(m_g)});
        ASSERT_GT(gClose, 0);
        // The group's own field is a placeholder fed by the group's Close, which gives the group
        // something to apply to its series.
        m_gAvg =
            AddField(0, m_g, "Avg", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput | kOriginPlaceholder);
        AddInput(m_gAvg, gClose);
        for (long s : {m_a, m_b, m_c})
            m_avg.push_back(AddField(s, 0, "Avg", kOriginFunction | kOriginPrimaryOutput));
        // The closes add up to 22, and both dates lie before the split date of 45002, so a 2 for 1
        // split must bring the sum to 11.
        Exec("INSERT INTO [" + std::string(tables::kDataSeriesPrefix) + std::to_string(m_a) +
             "] ([Date], [Close]) VALUES (45000, 10), (45001, 12)");
        // Marks the series as still waiting for its group's fields, the state that the first case
        // begins with.
        Exec("UPDATE [Data] SET [Flags] = [Flags] | ? WHERE [Data ID] = ?",
             {static_cast<long long>(CUDBDataSet::kFlagGroupUpdatePending), m_a});
    }
    void TearDown() override
    {
        // The fault is set through a platform function and not kept in the fixture. If a test
        // ended early without this, the refusal would carry over into the next one.
        platform::SetWriteScopeFault({});
        PortfolioFixture::TearDown();
    }

    void Exec(const std::string& sql, const std::vector<long long>& params = {})
    {
        auto statement = m_db.Connection()->Prepare(sql);
        // SQLite counts parameters from 1, hence the shift.
        for (std::size_t i = 0; i < params.size(); ++i)
            statement->BindInt64(static_cast<int>(i) + 1, params[i]);
        statement->Run();
    }

    // Every row of every table, in rowid order: what an operation changed shows as a difference.
    std::map<std::string, std::string> Dump()
    {
        // The names are collected first, so the list's statement is finished before the tables are
        // read.
        std::vector<std::string> names;
        {
            auto list = m_db.Connection()->Prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
            while (list->Step())
                names.emplace_back(list->ColumnText(0));
        }
        std::map<std::string, std::string> rows;
        for (const std::string& name : names) {
            auto select = m_db.Connection()->Prepare("SELECT * FROM \"" + name + "\" ORDER BY rowid");
            // Creates the entry even for an empty table, so that looking the table up in a later
            // dump finds it.
            std::string& text = rows[name];
            while (select->Step()) {
                // Every value is taken as text and closed with a bar, so a value moving from one
                // column to the next also shows as a difference.
                for (int c = 0; c < select->ColumnCount(); ++c)
                    text += std::string(select->ColumnText(c)) + "|";
                text += "\n";
            }
        }
        return rows;
    }

    // The pairs the operation began and has not ended; empty when every one ended. A deletion
    // that happened keeps its series' marks.
    std::string OpenPairs(bool marksToo)
    {
        auto& s = m_services;
        std::string open;
        if (s.m_openUpdates != 0)
            open += "named updates " + std::to_string(s.m_openUpdates) + "; ";
        if (s.taskManagerHolds != 0)
            open += "task manager suspensions " + std::to_string(s.taskManagerHolds) + "; ";
        if (s.dataManagerHolds != 0)
            open += "data manager suspensions " + std::to_string(s.dataManagerHolds) + "; ";
        for (const auto& [series, count] : s.seriesChanges)
            if (count != 0)
                open += "series changes of " + std::to_string(series) + "; ";
        // The marks are looked at only on request, because a deletion that succeeded leaves them
        // in place on purpose.
        for (const auto& [series, count] : s.m_marks)
            if (marksToo && count != 0)
                open += "deletion marks of " + std::to_string(series) + "; ";
        // Task handles count from 1, so handle 1 belongs to the first recorded task.
        for (std::size_t task = 1; task <= s.m_tasks.size(); ++task)
            if (!s.completed.count(static_cast<foundation::TaskHandle>(task)))
                open += "task " + s.m_tasks[task - 1].name + "; ";
        return open;
    }

    // Clears the messages, tasks and queue but not the counts of updates, suspensions and marks. A
    // pair left open by one case therefore still shows in the next.
    void ResetRecords()
    {
        m_services.ClearMessages();
        m_services.m_tasks.clear();
        m_services.completed.clear();
        m_services.queuedSeries.clear();
    }

    long m_top = 0, m_g = 0, m_sub = 0, m_other = 0, m_a = 0, m_b = 0, m_c = 0, m_gAvg = 0;
    std::vector<long> m_avg;
};

// One operation with the scope it opens: run answers whether it was done, made tells (after a
// second run with the portfolio free) that it made its change.
struct ScopeCase {
    // Must equal the name the operation gives its scope, since the injected fault is matched
    // against it.
    const char* scope;
    const char* operation;
    std::function<bool()> run;
    std::function<bool()> made;
    // When false, the test expects no message at all, and instead that the series keeps its mark
    // and is queued again.
    bool told = true; // a refusal the user is told of (the data manager's own work goes back in line)
};

TEST_F(RefusedWriteScopes, EachScopeRefusedLeavesNothingWrittenNoPairOpenAndIsToldOnce)
{
    // Reads the flag from the table on each call, so it shows what was stored and not what an
    // object remembers.
    const auto flagged = [this] {
        return (ScalarLongP("SELECT [Flags] FROM [Data] WHERE [Data ID] = ?", {DbValue(m_a)}) &
                CUDBDataSet::kFlagGroupUpdatePending) != 0;
    };
    // In this order: each case's own success leaves what the next one needs.
    const std::vector<ScopeCase> cases = {
        {"apply_group_fields", "group fields applied to a series (the data manager)",
         [&] {
             // The test takes no answer from this operation, so a difference between two dumps
             // decides whether it was done.
             const auto before = Dump();
             m_db.ApplyGroupFieldsToSeries(m_a);
             return Dump() != before;
         },
         [] { return true; }, false},
        {"split_adjust", "a split adjustment",
         [&] {
             // Two new shares for one old, so each close is halved.
             return database::AdjustSeriesForSplit(m_db, m_a, database::ReadSplitFields(m_db, m_a),
                                                   foundation::DateTime(45002.0), 2, 1);
         },
         [&] {
             return ScalarLong("SELECT Sum([Close]) FROM [" + std::string(tables::kDataSeriesPrefix) +
                               std::to_string(m_a) + "]") == 11;
         }},
        {"move_group", "Move Group", [&] { return m_db.MoveGroup(m_other, m_g, 1).done; },
         [&] {
             return ScalarLongP("SELECT [Parent ID] FROM [Groups & Portfolios] WHERE [Group ID] = ?",
                                {DbValue(m_other)}) == m_g;
         }},
        {"remove_from_group", "the pane's Remove of a copy",
         [&] { return m_db.RemoveSeriesFromGroup(m_c, m_other, false, 500, true).done; },
         [&] {
             return ScalarLongP("SELECT Count(*) FROM [Data Groups] WHERE [Data ID] = ? AND [Group ID] = ?",
                                {DbValue(m_c), DbValue(m_other)}) == 0;
         }},
        {"delete_fields", "the Fields page's and Current Tasks' field deletion",
         [&] { return m_db.DeleteFieldsWithConfirmation({m_avg[0]}, false, nullptr).done; },
         [&] { return PendingType(m_avg[0]) == kPendingDelete; }},
        {"delete_group", "the pane's Remove of a group", [&] { return m_db.DeleteGroup(m_sub, 500, true); },
         [&] { return CountById("Groups & Portfolios", "Group ID", m_sub) == 0; }},
        {"delete_series", "the pane's Remove of a series", [&] { return m_db.DeleteSeries(m_a, 500, true); },
         [&] { return CountById("Data", "Data ID", m_a) == 0; }},
    };
    ASSERT_TRUE(flagged());
    for (const ScopeCase& c : cases) {
        SCOPED_TRACE(std::string(c.scope) + ": " + c.operation);
        ResetRecords();
        const auto before = Dump();
        int refusals = 0;
        // Scopes with other names are let through, so an operation that opens several is refused
        // only at the one under test.
        platform::SetWriteScopeFault([&](std::string_view scope) {
            refusals += scope == c.scope;
            return scope == c.scope ? platform::InjectedRefusal::kBusy : platform::InjectedRefusal::kNone;
        });
        const bool done = c.run();
        // Removed before anything is checked, so that the portfolio is free again for the second
        // run.
        platform::SetWriteScopeFault({});
        // With 0 the refusal never took place and the checks below would prove nothing; with 2 the
        // operation tried again after being refused.
        ASSERT_EQ(refusals, 1) << "the operation opens its scope once";
        EXPECT_FALSE(done);
        const auto after = Dump();
        for (const auto& [table, rows] : before)
            EXPECT_EQ(rows, after.at(table)) << table << " was written by a refused operation";
        // A refused deletion must take back its marks as well, so here they are included.
        EXPECT_EQ(OpenPairs(true), "");
        int told = 0;
        for (const auto& message : m_services.Messages()) {
            // The user must be told in plain words: neither the raw exception text nor an internal
            // error may reach a message.
            EXPECT_EQ(message.text.find("Database Exception"), std::string::npos) << message.text;
            EXPECT_EQ(message.text.find("Internal Error"), std::string::npos) << message.text;
            told += message.text.find("in use by another program") != std::string::npos;
        }
        EXPECT_EQ(told, c.told ? 1 : 0);
        if (!c.told) {
            // The flag is what lets the work be found again at the next start, while the queue
            // brings it back in this session.
            EXPECT_TRUE(flagged()) << "the series keeps its mark for the next start";
            EXPECT_EQ(m_services.queuedSeries, std::vector<long long>{m_a}) << "the work is back in line";
        }

        // The portfolio free again, the same operation goes through.
        ResetRecords();
        // Also shows that the refusal left nothing behind that would block a later attempt.
        EXPECT_TRUE(c.run());
        EXPECT_TRUE(c.made());
        // The marks are left out because the deletion has now happened. The series deletion comes
        // last, as its marks would otherwise appear in the strict check of a following case.
        EXPECT_EQ(OpenPairs(false), "");
    }
}

// A deletion's one scope refused by a real hold says who kept the portfolio: another program's
// write lock, or this program's own writer on another thread (the writers' turn), each in the
// words every refused write is told in, once, and nothing is deleted.
TEST_F(RefusedWriteScopes, ARefusedDeletionSaysWhoKeptThePortfolio)
{
    // Cuts the wait for a held portfolio to 50 milliseconds until the test ends.
    const platform::ScopedWritePatience patience(std::chrono::milliseconds(50));
    const std::string path = m_db.Connection()->Path();
    using Letgo = std::function<void()>;
    // Uses SQLite directly and so bypasses the program's own turn among writers; to the operation
    // this looks like another program.
    const auto outside = [&]() -> Letgo {
        sqlite3* other = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
        // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the
        // first write.
        EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        // The pointer is captured by value because the local variable is gone by the time the hold
        // is released.
        return [other] {
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        };
    };
    const auto ownWriter = [&]() -> Letgo {
        // The promises and the thread are shared, since they must live on after this function
        // returns, until the hold is let go.
        auto held = std::make_shared<std::promise<void>>();
        auto release = std::make_shared<std::promise<void>>();
        auto writer = std::make_shared<std::thread>([path, held, release] {
            // The connection is opened, used and closed on the writer's own thread.
            platform::SqliteConnection own(path, {});
            own.Savepoint("other_work");
            held->set_value();
            release->get_future().wait();
            own.ReleaseSavepoint("other_work");
        });
        // Waits until the savepoint is open; otherwise the operation could run before there is any
        // hold.
        held->get_future().wait();
        return [writer, release] {
            // The order matters: the writer ends only after this signal, so joining first would
            // wait forever.
            release->set_value();
            writer->join();
        };
    };
    constexpr const char* kOutside = "the portfolio is in use by another program";
    constexpr const char* kOwn = "the portfolio is busy with other work of this program";
    struct Row {
        const char* operation;
        std::function<Letgo()> hold;
        const char* reason;
        std::function<bool()> run;
        std::string told; // the message's words around the reason
    };
    // Each row expects a refusal, so the same series and group can be used again in later rows.
    const std::vector<Row> rows = {
        {"the pane's Remove of a series, another program's hold", outside, kOutside,
         [&] { return m_db.DeleteSeries(m_a, 500, true); },
         "The \"A\" data series could not be deleted: the portfolio is in use by another program. Please try "
         "again."},
        {"the pane's Remove of a series, the program's own writer", ownWriter, kOwn,
         [&] { return m_db.DeleteSeries(m_a, 500, true); },
         "The \"A\" data series could not be deleted: the portfolio is busy with other work of this program. "
         "Please try again."},
        {"the pane's Remove of a group, another program's hold", outside, kOutside,
         [&] { return m_db.DeleteGroup(m_sub, 500, true); },
         "The \"Sub\" group could not be deleted. The portfolio is in use by another program. Please try again."},
        {"the pane's Remove of a group, the program's own writer", ownWriter, kOwn,
         [&] { return m_db.DeleteGroup(m_sub, 500, true); },
         "The \"Sub\" group could not be deleted. The portfolio is busy with other work of this program. Please "
         "try again."},
        {"the pane's Remove of a copy, the program's own writer", ownWriter, kOwn,
         [&] { return m_db.RemoveSeriesFromGroup(m_c, m_other, false, 500, true).done; },
         "The \"C\" data series could not be removed from the \"Other\" group: the portfolio is busy with other "
         "work of this program. Nothing was removed."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        ResetRecords();
        const auto before = Dump();
        const Letgo letGo = row.hold();
        const bool done = row.run();
        // The hold is released before the second dump, and for the own writer this also means that
        // its thread has ended.
        letGo();
        EXPECT_FALSE(done);
        const auto after = Dump();
        for (const auto& [table, rowsOf] : before)
            EXPECT_EQ(rowsOf, after.at(table)) << table << " was written by a refused deletion";
        EXPECT_EQ(OpenPairs(true), "");
        std::vector<std::string> texts;
        for (const auto& message : m_services.Messages())
            texts.push_back(message.text);
        // Comparing the whole list checks the wording and also that there is exactly one message.
        EXPECT_EQ(texts, std::vector<std::string>{row.told});
    }
}

} // namespace
