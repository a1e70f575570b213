#pragma once

// Test helpers for the table classes: a text dump of a table's stored layout to compare with a
// golden text, and fabrication of old layouts for the upgrade tests.

#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBSettingsTable.h"
#include "foundation/dao/DaoDatabase.h"
#include "platform/SqliteConnection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace schemadump {

namespace detail {

inline std::vector<std::vector<std::string>> Query(CDaoDatabase& db, const std::string& sql)
{
    std::vector<std::vector<std::string>> rows;
    sqlite3* handle = db.Connection()->Handle();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        return rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const auto* text = sqlite3_column_text(stmt, i);
            row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return rows;
}

inline std::string Literal(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

} // namespace detail

// One line per column in stored order ("<name> <declared type>", " key" for the auto-increment
// key), then one line per index sorted by name ("index <name> [unique ](<col>, <col>)"). Index
// names lose the "<table>." prefix under which they are stored. Empty for a missing table.
// sortColumns sorts the column lines by name: upgrades append their columns at the end, so an
// upgraded table matches a new one in its set of columns, not in their order.
inline std::string DumpTable(CDaoDatabase& db, const std::string& table, bool sortColumns = false)
{
    std::vector<std::string> columnLines;
    const bool autoIncrement =
        !detail::Query(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=" + detail::Literal(table) +
                               " AND sql LIKE '%AUTOINCREMENT%'")
             .empty();
    for (const auto& row : detail::Query(db, "PRAGMA table_info(" + detail::Literal(table) + ")")) {
        // cid, name, type, notnull, dflt_value, pk
        std::string line = row[1] + " " + row[2];
        if (row[5] != "0" && autoIncrement)
            line += " key";
        columnLines.push_back(line + "\n");
    }
    if (sortColumns)
        std::sort(columnLines.begin(), columnLines.end());
    std::string out;
    for (const auto& line : columnLines)
        out += line;
    auto indexes = detail::Query(db, "PRAGMA index_list(" + detail::Literal(table) + ")");
    std::vector<std::string> lines;
    const std::string prefix = table + ".";
    for (const auto& index : indexes) {
        // seq, name, unique, origin, partial
        if (index[3] != "c")
            continue;
        std::string name = index[1];
        if (name.compare(0, prefix.size(), prefix) == 0)
            name = name.substr(prefix.size());
        std::string line = "index " + name + (index[2] == "1" ? " unique (" : " (");
        const auto columns = detail::Query(db, "PRAGMA index_info(" + detail::Literal(index[1]) + ")");
        for (std::size_t i = 0; i < columns.size(); ++i)
            line += (i ? ", " : "") + columns[i][2];
        lines.push_back(line + ")\n");
    }
    std::sort(lines.begin(), lines.end());
    for (const auto& line : lines)
        out += line;
    return out;
}

// Runs plain SQL on the file (to fabricate the layout of an older version).
inline void Exec(CDaoDatabase& db, const std::string& sql)
{
    db.Connection()->Exec(sql);
}

inline std::string Quoted(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

// Creates a table from a dump in the form DumpTable writes (columns, then indexes), the way the
// data-access layer stores such a layout: how the tests fabricate the layout of an old version.
inline void CreateFromDump(CDaoDatabase& db, const std::string& table, const std::string& dump)
{
    static const char* const kTypes[] = {"DATETIME REAL", "VARCHAR(255)", "SMALLINT", "INTEGER",
                                         "DOUBLE",        "BOOLEAN",      "LONGTEXT"};
    std::string columns;
    std::vector<std::string> indexes;
    std::size_t pos = 0;
    while (pos < dump.size()) {
        auto end = dump.find('\n', pos);
        if (end == std::string::npos)
            end = dump.size();
        std::string line = dump.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty())
            continue;
        if (line.rfind("index ", 0) == 0) {
            const auto open = line.find(" (");
            std::string name = line.substr(6, open - 6);
            bool unique = false;
            if (name.size() > 7 && name.compare(name.size() - 7, 7, " unique") == 0) {
                unique = true;
                name.resize(name.size() - 7);
            }
            std::string cols = line.substr(open + 2, line.size() - open - 3);
            std::string quotedCols;
            std::size_t c = 0;
            while (true) {
                const auto comma = cols.find(", ", c);
                quotedCols += (quotedCols.empty() ? "" : ", ") + Quoted(cols.substr(c, comma - c));
                if (comma == std::string::npos)
                    break;
                c = comma + 2;
            }
            indexes.push_back(std::string(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
                              Quoted(table + "." + name) + " ON " + Quoted(table) + " (" + quotedCols + ")");
            continue;
        }
        const bool key = line.size() > 4 && line.compare(line.size() - 4, 4, " key") == 0;
        if (key)
            line.resize(line.size() - 4);
        std::string definition;
        for (const char* type : kTypes) {
            const std::string suffix = std::string(" ") + type;
            if (line.size() > suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0) {
                const std::string name = line.substr(0, line.size() - suffix.size());
                definition = Quoted(name) + " " + type;
                if (key)
                    definition = Quoted(name) + " INTEGER PRIMARY KEY AUTOINCREMENT";
                else if (std::string(type) == "BOOLEAN")
                    definition += " NOT NULL DEFAULT 0";
                else if (std::string(type) == "VARCHAR(255)" || std::string(type) == "LONGTEXT")
                    definition += " COLLATE NOCASE";
                break;
            }
        }
        if (!definition.empty())
            columns += (columns.empty() ? "" : ", ") + definition;
    }
    Exec(db, "CREATE TABLE " + Quoted(table) + " (" + columns + ")");
    for (const auto& sql : indexes)
        Exec(db, sql);
    db.RefreshTableDefs();
}

// The dump without the lines that begin with any of the given texts, and with each pair's first
// text replaced by its second: an old layout derived from the current one.
inline std::string Edit(std::string dump, const std::vector<std::string>& dropLinesStartingWith,
                        const std::vector<std::pair<std::string, std::string>>& replace = {})
{
    std::string out;
    std::size_t pos = 0;
    while (pos < dump.size()) {
        auto end = dump.find('\n', pos);
        if (end == std::string::npos)
            end = dump.size();
        const std::string line = dump.substr(pos, end - pos);
        pos = end + 1;
        bool drop = false;
        for (const auto& start : dropLinesStartingWith)
            if (line.rfind(start, 0) == 0)
                drop = true;
        if (!drop)
            out += line + "\n";
    }
    for (const auto& [from, to] : replace) {
        const auto at = out.find(from);
        if (at != std::string::npos)
            out.replace(at, from.size(), to);
    }
    return out;
}

// A dump with its column lines sorted (indexes stay sorted after them), to compare an upgraded
// table with a new one.
inline std::string Canonical(const std::string& dump)
{
    std::vector<std::string> columns;
    std::vector<std::string> indexes;
    std::size_t pos = 0;
    while (pos < dump.size()) {
        auto end = dump.find('\n', pos);
        if (end == std::string::npos)
            end = dump.size();
        const std::string line = dump.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty())
            continue;
        (line.rfind("index ", 0) == 0 ? indexes : columns).push_back(line + "\n");
    }
    std::sort(columns.begin(), columns.end());
    std::sort(indexes.begin(), indexes.end());
    std::string out;
    for (const auto& line : columns)
        out += line;
    for (const auto& line : indexes)
        out += line;
    return out;
}

// One upgrade step of a table as the layout shows it: below threshold, the lines beginning with
// the texts of added are missing, and each pair's first text reads as its second.
struct UpgradeStep {
    int threshold;
    std::vector<std::string> added;
    std::vector<std::pair<std::string, std::string>> changed = {};
};

// The layout a table had when the file was stored at version: the current one without every step
// whose threshold lies above it.
inline std::string LayoutAt(const std::string& current, const std::vector<UpgradeStep>& steps, int version)
{
    std::string layout = current;
    for (const auto& step : steps)
        if (version < step.threshold)
            layout = Edit(layout, step.added, step.changed);
    return layout;
}

// The stored versions an upgrade test covers: one below each threshold, and the highest
// threshold itself (nothing to do).
inline std::vector<int> VersionsToTest(const std::vector<UpgradeStep>& steps)
{
    std::vector<int> versions;
    int highest = 0;
    for (const auto& step : steps) {
        versions.push_back(step.threshold - 1);
        highest = std::max(highest, step.threshold);
    }
    versions.push_back(highest);
    std::sort(versions.begin(), versions.end());
    versions.erase(std::unique(versions.begin(), versions.end()), versions.end());
    return versions;
}

// The rows of a query as text, in the order the file gives them.
inline std::vector<std::vector<std::string>> Rows(CDaoDatabase& db, const std::string& sql)
{
    return detail::Query(db, sql);
}

// Gives a table of the portfolio the layout it had at a stored version: the current layout less
// the columns that the table's own upgrade adds for that version (found by running the upgrade
// over an empty stand-in table in a scratch file), without its secondary indexes.
template <typename Table> void MakeOldTable(CUDBDatabase& db, CUDBDatabase& scratch, int version)
{
    Table current(&db);
    ASSERT_TRUE(current.OpenOrCreate(true, 0));
    const std::string name = current.GetTableName();
    current.Close();

    Exec(scratch, "CREATE TABLE " + Quoted(name) + " (\"stand-in\" INTEGER)");
    scratch.RefreshTableDefs();
    {
        Table standIn(&scratch);
        standIn.OpenOrCreate(false, version);
        standIn.Close();
    }
    std::set<std::string> added;
    for (const auto& row : Rows(scratch, "PRAGMA table_info(" + Quoted(name) + ")"))
        if (row[1] != "stand-in")
            added.insert(row[1]);
    Exec(scratch, "DROP TABLE " + Quoted(name));

    // The indexes go too: the upgrade adds those of its version, and the others only speed up.
    for (const auto& index : Rows(db, "PRAGMA index_list(" + Quoted(name) + ")"))
        if (index[3] == "c")
            Exec(db, "DROP INDEX " + Quoted(index[1]));
    for (const auto& column : added)
        Exec(db, "ALTER TABLE " + Quoted(name) + " DROP COLUMN " + Quoted(column));
    db.RefreshTableDefs();
}

// Writes a portfolio file at path stored at version, holding the given tables in that version's
// layout (a scratch file beside it works out each layout); fill adds rows with plain SQL.
template <typename... Tables, typename Fill>
void FabricatePortfolio(const std::string& path, const std::string& scratchPath, int version, Fill&& fill)
{
    CUDBDatabase db;
    db.Create(path);
    CUDBDatabase scratch;
    scratch.Create(scratchPath);
    CUDBSettingsTable settings(&db);
    ASSERT_TRUE(settings.OpenOrCreate(true, 0));
    settings.Close();
    (MakeOldTable<Tables>(db, scratch, version), ...);
    db.SetSetting("UDB Version", std::to_string(version));
    fill(db);
    db.Close();
    scratch.Close();
}

} // namespace schemadump
