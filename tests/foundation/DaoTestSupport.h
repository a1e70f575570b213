#pragma once

#include "foundation/AppServices.h"
#include "foundation/dao/DaoDatabase.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoSupport.h"
#include "foundation/dao/DaoTableDef.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace daotest {

// A fresh directory per test, removed afterwards (tests run in parallel).
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvanta-dao-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// A second connection of our own straight through the sqlite3 API, standing for another
// thread or process.
class RawConnection {
public:
    explicit RawConnection(const std::string& path)
    {
        sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(m_db, 0);
    }
    ~RawConnection() { sqlite3_close_v2(m_db); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    int Exec(const std::string& sql) { return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr); }
    long long Int(const std::string& sql)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr);
        long long value = -1;
        if (statement && sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return value;
    }
    double Double(const std::string& sql)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr);
        double value = -1;
        if (statement && sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_double(statement, 0);
        sqlite3_finalize(statement);
        return value;
    }
    std::string Text(const std::string& sql)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr);
        std::string value = "<none>";
        if (statement && sqlite3_step(statement) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(statement, 0);
            value = text ? reinterpret_cast<const char*>(text) : "<null>";
        }
        sqlite3_finalize(statement);
        return value;
    }

private:
    sqlite3* m_db = nullptr;
};

// Creates table T ([ID] counter, [Name] text, [Value] double) in the definition's database; the
// definition stays open for more (an index).
inline void CreateTableT(CDaoTableDef& table)
{
    table.Create("T");
    table.CreateField("[ID]", 3, 0, 0x1);
    table.Append();
    table.CreateField("[Name]", 130, 255, 0x2 | 0x4);
    table.CreateField("[Value]", 5, 0, 0x2);
}

// A new database file of table T alone, open in db, for the writers that meet other connections
// to the same file.
struct TableFileTest : ::testing::Test {
    TempDir dir;
    std::string path = dir.File("BWVQPort.mdb");
    CDaoDatabase db;

    void SetUp() override
    {
        db.Create(path);
        CDaoTableDef table(&db);
        CreateTableT(table);
    }
};

// Records the retry rule's sleeps instead of sleeping.
class RetrySleepRecorder {
public:
    RetrySleepRecorder()
    {
        m_previous = foundation::dao::SetRetrySleepHook(&Record);
        Sleeps().clear();
    }
    ~RetrySleepRecorder() { foundation::dao::SetRetrySleepHook(m_previous); }
    static std::vector<int>& Sleeps()
    {
        static std::vector<int> sleeps;
        return sleeps;
    }

private:
    static void Record(int milliseconds) { Sleeps().push_back(milliseconds); }
    foundation::dao::RetrySleepHook m_previous;
};

// Runs f and returns the CDaoException it throws (fails the test when none comes).
template <class F> CDaoException CatchDao(F&& f)
{
    try {
        f();
    } catch (const CDaoException& e) {
        return e;
    }
    ADD_FAILURE() << "no CDaoException";
    return CDaoException();
}

inline bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace daotest
