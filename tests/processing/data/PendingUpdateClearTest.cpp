// The data manager clears a field's pending update once it has applied it. Another thread (the
// user's or a client's Delete) may mark the row deleted between the data manager's read and its
// clear: the clear must leave that mark, or a deletion that answered success is never made.

#include "ProcessingPortfolio.h"

#include "database/common/FieldTypes.h"
#include "platform/SqliteConnection.h"
#include "processing/data/DataUpdateEntry.h"

#include <sqlite3.h>

#include <functional>
#include <string>

namespace {

using foundation::DbValue;

// Another connection's write, committed the moment the watched connection starts its first
// statement that changes [Fields] (before that statement takes the file's lock): the narrowest
// window between a read and the write that follows it.
class WriteAtTheClear {
public:
    WriteAtTheClear(sqlite3* watched, std::string file, std::string write)
        : m_watched(watched), m_file(std::move(file)), m_write(std::move(write))
    {
        sqlite3_trace_v2(m_watched, SQLITE_TRACE_STMT, &WriteAtTheClear::OnStatement, this);
    }
    ~WriteAtTheClear() { sqlite3_trace_v2(m_watched, 0, nullptr, nullptr); }
    WriteAtTheClear(const WriteAtTheClear&) = delete;
    WriteAtTheClear& operator=(const WriteAtTheClear&) = delete;

    bool Written() const { return m_written; }

private:
    static int OnStatement(unsigned, void* self, void* statement, void*)
    {
        auto& watch = *static_cast<WriteAtTheClear*>(self);
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        const std::string text = sql ? sql : "";
        const bool changesFields =
            (text.rfind("UPDATE", 0) == 0 || text.rfind("DELETE", 0) == 0) && text.find("Fields") != std::string::npos;
        if (!changesFields || watch.m_written)
            return 0;
        watch.m_written = true;
        sqlite3* other = nullptr;
        if (sqlite3_open_v2(watch.m_file.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(other, 5000);
            EXPECT_EQ(sqlite3_exec(other, watch.m_write.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(other);
        }
        sqlite3_close_v2(other);
        return 0;
    }

    sqlite3* m_watched;
    std::string m_file;
    std::string m_write;
    bool m_written = false;
};

class PendingUpdateClear : public proctest::PortfolioFixture {
protected:
    short Pending(long field)
    {
        return static_cast<short>(
            Scalar("SELECT [Pending Update Type] FROM [Fields] WHERE [Field ID] = " + std::to_string(field)));
    }
};

// A delete mark committed between the data manager's read of the pending update and its clear
// survives, whatever the update applied: a new field's column, a rename, or a fixed field's update
// dropped on its read.
TEST_F(PendingUpdateClear, ADeleteMarkCommittedBetweenTheReadAndTheClearSurvives)
{
    const long series = AddSeries("ABC");
    struct Case {
        const char* what;
        std::function<long()> make;
        bool fixed; // the update is dropped by the read itself
    };
    const Case cases[] = {
        {"a new field's column", [&] { return AddFieldAwaitingColumn(series, "Avg"); }, false},
        {"a rename", [&] { return AddPendingFieldRow(series, 0, "Renamed", kPendingRename, "Before"); }, false},
        {"a fixed field's update",
         [&] {
             const long id = AddPendingFieldRow(series, 0, "Fixed", kPendingAdd);
             Exec("UPDATE [Fields] SET [Origin Flags] = ? WHERE [Field ID] = ?",
                  {DbValue(static_cast<long>(kOriginFixed)), DbValue(id)});
             return id;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const long field = c.make();
        ASSERT_GT(field, 0);
        const short applied = Pending(field);
        ASSERT_NE(applied, kPendingNone);
        const std::string mark =
            "UPDATE Fields SET [Pending Update Type] = 3 WHERE [Field ID] = " + std::to_string(field);
        WriteAtTheClear delete_(m_db->Connection()->Handle(), m_db->GetName(), mark);
        std::string name, oldName;
        const short read = CDataUpdateEntry::ReadPendingUpdate(m_db, field, name, oldName);
        if (!c.fixed) {
            ASSERT_EQ(read, applied);
            EXPECT_FALSE(CDataUpdateEntry::ClearPendingUpdate(m_db, field, read, name, oldName))
                << "the update applied is no longer the row's";
        }
        ASSERT_TRUE(delete_.Written());
        EXPECT_EQ(Pending(field), kPendingDelete) << "the deletion stays marked";
    }
}

// With nothing in between, the clear clears the update applied (a deletion drops the row), and a
// newer update of another kind is left for the next pass.
TEST_F(PendingUpdateClear, TheUpdateAppliedIsClearedAndANewerOneStays)
{
    const long series = AddSeries("ABC");
    const long added = AddFieldAwaitingColumn(series, "Avg");
    const long deleted = AddPendingFieldRow(series, 0, "Gone", kPendingDelete);
    const long renamed = AddPendingFieldRow(series, 0, "New", kPendingRename, "Old");
    std::string name, oldName;
    ASSERT_EQ(CDataUpdateEntry::ReadPendingUpdate(m_db, added, name, oldName), kPendingAdd);
    EXPECT_TRUE(CDataUpdateEntry::ClearPendingUpdate(m_db, added, kPendingAdd, name, oldName));
    EXPECT_EQ(Pending(added), kPendingNone);
    ASSERT_EQ(CDataUpdateEntry::ReadPendingUpdate(m_db, deleted, name, oldName), kPendingDelete);
    EXPECT_TRUE(CDataUpdateEntry::ClearPendingUpdate(m_db, deleted, kPendingDelete, name, oldName));
    EXPECT_EQ(Scalar("SELECT Count(*) FROM [Fields] WHERE [Field ID] = " + std::to_string(deleted)), 0);
    // A second rename since the read: the row's names are not the ones applied.
    ASSERT_EQ(CDataUpdateEntry::ReadPendingUpdate(m_db, renamed, name, oldName), kPendingRename);
    Exec("UPDATE [Fields] SET [Name] = 'Newer' WHERE [Field ID] = ?", {DbValue(renamed)});
    EXPECT_FALSE(CDataUpdateEntry::ClearPendingUpdate(m_db, renamed, kPendingRename, name, oldName));
    EXPECT_EQ(Pending(renamed), kPendingRename);
}

} // namespace
