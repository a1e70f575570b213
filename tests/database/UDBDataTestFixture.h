#pragma once

// Fixture of the portfolio table tests: a new portfolio file in a directory of its own, and the
// layout test that every table instantiates with its golden layout and upgrade history.

#include "SchemaDump.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/AppServices.h"
#include "foundation/dao/KDBTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace udbtest {

// A portfolio database object on a file of the test's own.
class PortfolioFile : public CUDBDatabase {
public:
    void OpenFile(const std::string& path)
    {
        if (std::filesystem::exists(path))
            Open(path);
        else
            Create(path);
        m_status = kKDBOpen;
    }
    void SetStatus(int status) { m_status = status; }
};

class PortfolioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        m_dir = std::filesystem::temp_directory_path() /
                ("orvanta-udb-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(m_dir);
        m_db.OpenFile((m_dir / "BWVQPort.mdb").string());
        foundation::App().ClearMessages();
    }
    void TearDown() override
    {
        m_db.Close();
        std::filesystem::remove_all(m_dir);
    }

    // Creates the table of the class in the file.
    template <typename Table> void Create()
    {
        Table table(&m_db);
        ASSERT_TRUE(table.OpenOrCreate(true, 0));
    }

    static std::string MessageTexts()
    {
        std::string texts;
        for (const auto& m : foundation::App().Messages())
            texts += m.text + "\n";
        return texts;
    }

    std::filesystem::path m_dir;
    PortfolioFile m_db;
};

// ---- upgrade histories ----
// A table's history: its current layout as schemadump::DumpTable gives it for a new table (the
// golden text), the version that brought each later column (and the declared type a column had
// before a version changed it), and the version from which each index exists in its current
// form. Everything not listed exists since the table was introduced.
struct ColumnHistory {
    std::string name;
    int since = 0;                    // added when the stored version is below this
    const char* typeBefore = nullptr; // declared type before typeSince
    int typeSince = 0;                // changed to the current type when the stored version is below this
};

struct IndexHistory {
    std::string name;
    int since = 0;               // in its current form from this version on
    bool olderNonUnique = false; // before that it existed, neither primary nor unique
};

struct TableHistory {
    std::string golden;
    std::vector<ColumnHistory> columns = {};
    std::vector<IndexHistory> indexes = {};
    std::vector<int> otherSteps = {}; // thresholds of steps that leave the layout as it is
};

namespace detail {

struct Line {
    std::string name;
    std::string text;
};

inline void SplitGolden(const std::string& golden, std::vector<Line>& columns, std::vector<Line>& indexes)
{
    static const char* const kTypes[] = {" DATETIME REAL", " VARCHAR(255)", " SMALLINT", " INTEGER",
                                         " DOUBLE",        " BOOLEAN",      " LONGTEXT"};
    std::istringstream in(golden);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("index ", 0) == 0) {
            std::string name = line.substr(6, line.find(" (") - 6);
            if (name.size() > 7 && name.compare(name.size() - 7, 7, " unique") == 0)
                name.resize(name.size() - 7);
            indexes.push_back({name, line});
            continue;
        }
        std::string bare = line;
        if (bare.size() > 4 && bare.compare(bare.size() - 4, 4, " key") == 0)
            bare.resize(bare.size() - 4);
        for (std::string type : kTypes)
            if (bare.size() > type.size() && bare.compare(bare.size() - type.size(), type.size(), type) == 0) {
                columns.push_back({bare.substr(0, bare.size() - type.size()), line});
                break;
            }
    }
}

inline const ColumnHistory* Find(const TableHistory& history, const std::string& name)
{
    for (const auto& c : history.columns)
        if (c.name == name)
            return &c;
    return nullptr;
}

inline std::string WithType(const Line& column, const char* type)
{
    return column.name + " " + type;
}

} // namespace detail

// The layout a program of the given stored version left, in the form of schemadump::DumpTable.
inline std::string LayoutAt(const TableHistory& history, int version)
{
    std::vector<detail::Line> columns, indexes;
    detail::SplitGolden(history.golden, columns, indexes);
    std::string dump;
    for (const auto& c : columns) {
        const ColumnHistory* h = detail::Find(history, c.name);
        if (h && version < h->since)
            continue;
        dump += (h && h->typeBefore && version < h->typeSince ? detail::WithType(c, h->typeBefore) : c.text) + "\n";
    }
    for (const auto& i : indexes) {
        std::string line = i.text;
        for (const auto& h : history.indexes) {
            if (h.name != i.name || version >= h.since)
                continue;
            if (!h.olderNonUnique)
                line.clear();
            else if (const auto at = line.find(" unique ("); at != std::string::npos)
                line.erase(at, 7);
        }
        if (!line.empty())
            dump += line + "\n";
    }
    return dump;
}

// The layout an upgrade from the stored version leaves: the columns the old table had, in their
// order, then the added ones in the order of their steps; a column whose type a step changed is
// added again under its name, so it moves to the end.
inline std::string ExpectedAfterUpgrade(const TableHistory& history, int version)
{
    std::vector<detail::Line> columns, indexes;
    detail::SplitGolden(history.golden, columns, indexes);
    auto since = [&](const detail::Line& c) {
        const ColumnHistory* h = detail::Find(history, c.name);
        return h ? h->since : 0;
    };
    auto typeSince = [&](const detail::Line& c) {
        const ColumnHistory* h = detail::Find(history, c.name);
        return h && h->typeBefore ? h->typeSince : 0;
    };
    std::vector<detail::Line> order, added, changed;
    for (const auto& c : columns)
        (since(c) <= version ? order : added).push_back(c);
    std::stable_sort(added.begin(), added.end(), [&](const auto& a, const auto& b) { return since(a) < since(b); });
    order.insert(order.end(), added.begin(), added.end());
    for (const auto& c : order)
        if (typeSince(c) > version)
            changed.push_back(c);
    std::stable_sort(changed.begin(), changed.end(),
                     [&](const auto& a, const auto& b) { return typeSince(a) < typeSince(b); });
    for (const auto& c : changed) {
        std::erase_if(order, [&](const detail::Line& o) { return o.name == c.name; });
        order.push_back(c);
    }
    std::string text;
    for (const auto& c : order)
        text += c.text + "\n";
    for (const auto& i : indexes)
        text += i.text + "\n";
    return text;
}

// The stored versions an upgrade test starts from: the one just below each threshold the
// history names, and the latest threshold itself (nothing left to do).
inline std::vector<int> UpgradeVersions(const TableHistory& history)
{
    std::set<int> thresholds(history.otherSteps.begin(), history.otherSteps.end());
    for (const auto& c : history.columns) {
        if (c.since)
            thresholds.insert(c.since);
        if (c.typeBefore)
            thresholds.insert(c.typeSince);
    }
    for (const auto& i : history.indexes)
        thresholds.insert(i.since);
    std::vector<int> versions;
    for (int t : thresholds)
        if (t > 1)
            versions.push_back(t - 1);
    if (!thresholds.empty())
        versions.push_back(*thresholds.rbegin());
    return versions;
}

// One layout case: a new table (version 0) or an upgrade from a stored version.
struct LayoutCase {
    std::string name;
    std::function<std::unique_ptr<CKDBTable>(CKDBDatabase*)> make;
    TableHistory history;
    int version = 0;
};

template <typename Table> std::vector<LayoutCase> LayoutCases(const std::string& name, const TableHistory& history)
{
    auto make = [](CKDBDatabase* db) -> std::unique_ptr<CKDBTable> { return std::make_unique<Table>(db); };
    std::vector<LayoutCase> cases{{name + "_new", make, history, 0}};
    for (int v : UpgradeVersions(history))
        cases.push_back({name + "_from" + std::to_string(v), make, history, v});
    return cases;
}

class UDBLayout : public PortfolioTest, public ::testing::WithParamInterface<LayoutCase> {};

inline void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

inline std::string LayoutCaseName(const ::testing::TestParamInfo<LayoutCase>& info)
{
    return info.param.name;
}

} // namespace udbtest

// Registers the layout cases of a table class under a prefix (where udbtest::UDBLayout is visible
// as UDBLayout).
#define UDB_LAYOUT_CASES(prefix, Table, history)                                                                       \
    INSTANTIATE_TEST_SUITE_P(prefix, UDBLayout, ::testing::ValuesIn(udbtest::LayoutCases<Table>(#prefix, history)),    \
                             udbtest::LayoutCaseName)
