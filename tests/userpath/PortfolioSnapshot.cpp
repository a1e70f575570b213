/*
 * Reads a SQLite file's tables into sorted maps of text rows and compares two such readings. Take
 * opens its own read-only connection and holds one transaction over all the reads; Diff works only
 * on the stored text, so it needs no database. SameTables wraps Diff for gtest and looks at the
 * errors first.
 */
#include "PortfolioSnapshot.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <sstream>

namespace userpath {
namespace {

// Lines of one table's diff shown before the rest is only counted.
constexpr std::size_t kDiffLinesPerTable = 20;

// sqlite3_close refuses a connection that still has unfinalized statements. Take declares its
// statements after the connection, so they are finalized before it closes.
struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct Finalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

// Gives null when the SQL does not compile; the reason stays in the connection for sqlite3_errmsg
// until the next call on it.
Statement Prepare(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return nullptr;
    return Statement(statement);
}

// Makes a table name usable as an SQL identifier, with inner quotes doubled: a"b becomes "a""b".
std::string Quoted(const std::string& name)
{
    std::string text = "\"";
    for (char c : name)
        text += c == '"' ? std::string("\"\"") : std::string(1, c);
    return text + "\"";
}

// A row of 7, a null and a three-byte blob becomes 7|NULL|<blob 3 bytes>. Blobs are compared by
// size only, as their content is not in the text.
std::string RowText(sqlite3_stmt* statement)
{
    std::string text;
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        if (c)
            text += "|";
        // The type is asked before sqlite3_column_text, because that call may convert the value
        // and leave the type undefined.
        if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
            text += "NULL";
        } else if (sqlite3_column_type(statement, c) == SQLITE_BLOB) {
            text += "<blob " + std::to_string(sqlite3_column_bytes(statement, c)) + " bytes>";
        } else {
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            text += value ? value : "";
        }
    }
    return text;
}

// The lines of a that b lacks, with their repeats (both sorted).
std::vector<std::string> Missing(std::vector<std::string> a, std::vector<std::string> b)
{
    // set_difference needs both ranges sorted. The parameters are copies, so the snapshots keep
    // their row order. Repeats count: x, x, y against x leaves x, y.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::vector<std::string> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

} // namespace

PortfolioSnapshot PortfolioSnapshot::Take(const std::filesystem::path& file, const std::set<std::string>& ignoredTables)
{
    PortfolioSnapshot snapshot;
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // SQLite usually gives a handle even when opening fails; it holds the error message and still
    // has to be closed, so it is owned before the result is checked.
    std::unique_ptr<sqlite3, Closer> db(raw);
    if (opened != SQLITE_OK) {
        snapshot.m_error = "cannot open " + file.string() + ": " + (raw ? sqlite3_errmsg(raw) : "");
        return snapshot;
    }
    // Waits up to five seconds for a lock held by another connection, such as the running
    // program's, instead of failing at once.
    sqlite3_busy_timeout(db.get(), 5000);
    // One read transaction: every table as of the same moment.
    sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr);
    std::vector<std::string> names;
    // The sqlite_stat tables hold the query planner's statistics, which ANALYZE rewrites without
    // any change to the data.
    if (Statement list =
            Prepare(db.get(), "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_stat%'")) {
        while (sqlite3_step(list.get()) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0)));
    } else {
        snapshot.m_error = sqlite3_errmsg(db.get());
    }
    for (const std::string& name : names) {
        if (ignoredTables.count(name))
            continue;
        // Creates the entry before any row is read, so an empty table still counts as present and
        // Diff can tell it from a missing one.
        std::vector<std::string>& rows = snapshot.m_tables[name];
        // Tables without a rowid are read in their key's order.
        Statement select = Prepare(db.get(), "SELECT * FROM " + Quoted(name) + " ORDER BY rowid");
        if (!select)
            select = Prepare(db.get(), "SELECT * FROM " + Quoted(name));
        if (!select) {
            // Appended, not assigned: one unreadable table does not stop the others, and each
            // failure keeps its own line.
            snapshot.m_error += name + ": " + sqlite3_errmsg(db.get()) + "\n";
            continue;
        }
        while (sqlite3_step(select.get()) == SQLITE_ROW)
            rows.push_back(RowText(select.get()));
    }
    sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr);
    return snapshot;
}

const std::vector<std::string>& PortfolioSnapshot::Rows(const std::string& table) const
{
    // Lets an unknown table return a reference like any other; static, so it outlives the call.
    static const std::vector<std::string> kNone;
    const auto found = m_tables.find(table);
    return found == m_tables.end() ? kNone : found->second;
}

std::string PortfolioSnapshot::Diff(const PortfolioSnapshot& before, const PortfolioSnapshot& after)
{
    std::ostringstream out;
    std::set<std::string> names;
    for (const auto& [name, rows] : before.m_tables)
        names.insert(name);
    for (const auto& [name, rows] : after.m_tables)
        names.insert(name);
    for (const std::string& name : names) {
        const bool inBefore = before.m_tables.count(name) != 0;
        const bool inAfter = after.m_tables.count(name) != 0;
        // A table on one side only is reported by its row count, without listing its rows.
        if (inBefore != inAfter) {
            out << "[" << name << "] " << (inBefore ? "removed" : "added") << " ("
                << (inBefore ? before.Rows(name) : after.Rows(name)).size() << " rows)\n";
            continue;
        }
        const std::vector<std::string>& a = before.Rows(name);
        const std::vector<std::string>& b = after.Rows(name);
        if (a == b)
            continue;
        // A changed row has no identity here: it shows as its old text under "- " and its new text
        // under "+ ".
        const std::vector<std::string> removed = Missing(a, b);
        const std::vector<std::string> added = Missing(b, a);
        out << "[" << name << "] " << a.size() << " -> " << b.size() << " rows";
        // The lists differ but neither has a row the other lacks, so only the order changed. This
        // still makes the diff non-empty, and SameTables fails on it.
        if (removed.empty() && added.empty())
            out << ", the same rows in another order";
        out << "\n";
        std::size_t shown = 0;
        // Both signs share one limit, removed rows first. The counter also runs past the limit: 25
        // differing rows print 20 lines and then "... and 5 more".
        for (const auto& [sign, lines] : {std::pair{"- ", &removed}, std::pair{"+ ", &added}})
            for (const std::string& line : *lines)
                if (shown++ < kDiffLinesPerTable)
                    out << "  " << sign << line << "\n";
        if (shown > kDiffLinesPerTable)
            out << "  ... and " << shown - kDiffLinesPerTable << " more\n";
    }
    return out.str();
}

testing::AssertionResult SameTables(const PortfolioSnapshot& before, const PortfolioSnapshot& after)
{
    // Two files that could not be opened both give empty tables and would compare as equal, so an
    // error fails the comparison before Diff runs.
    if (!before.Error().empty() || !after.Error().empty())
        return testing::AssertionFailure() << "unreadable portfolio: " << before.Error() << after.Error();
    const std::string diff = PortfolioSnapshot::Diff(before, after);
    if (diff.empty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the portfolio's tables changed:\n" << diff;
}

} // namespace userpath
