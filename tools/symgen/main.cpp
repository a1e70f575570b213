// symgen <folder of CSV files> <output file>
//
// Writes the symbol database from the CSV sources kept in database/symboldb/symbols (see the README there).
// Every value is checked before anything is written; a bad file stops the build with its name and
// line. The database is written under a temporary name and moved into place when complete, in
// the rollback journal mode so that it can be read from a folder nobody may write to.

#include "database/symboldb/TDBForexSet.h"
#include "database/symboldb/TDBFuturesSet.h"
#include "database/symboldb/TDBSymbolSourceGroupDefinitionsSet.h"
#include "database/symboldb/TDBSymbolSourceGroupsSet.h"
#include "database/symboldb/TDBSymbolSourcesSet.h"
#include "database/symboldb/TDBSymbolsSet.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoTableDef.h"
#include "foundation/dao/KDBDatabase.h"
#include "foundation/dao/KDBTable.h"
#include "platform/SqliteConnection.h"

#include <charconv>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Thrown for faults in the CSV input. It derives from std::runtime_error, so the std::exception
// handler in main prints its text and the program ends with code 1.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One record with its quoting already removed. The line is the one where the record starts, which
// matters when a quoted cell spans several lines: messages then point at the first of them.
struct Row {
    int line = 0;
    std::vector<std::string> cells;
};

// One CSV file whose header has been checked against the table's columns.
struct CsvFile {
    std::string name;
    std::vector<Row> rows;

    // Because this never returns, the accessors below can call it as their last statement without
    // a return value after it. The text reads like "futures.csv:12: ...", the form in which many
    // editors recognise a position.
    [[noreturn]] void Fail(const Row& row, const std::string& what) const
    {
        throw InputError(name + ":" + std::to_string(row.line) + ": " + what);
    }

    // Bounds are inclusive. The same call serves twice in generate: first as a check, then to
    // convert the value when the row is written.
    long Long(const Row& row, size_t column, long low, long high) const
    {
        const std::string& text = row.cells[column];
        long value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops at the first character it cannot use, so "12x" yields 12 with the end
        // short of the text; comparing the end rejects it. An empty cell, a leading space or plus
        // sign, and a number too large for long are refused as well.
        if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
            Fail(row,
                 "\"" + text + "\" is not a whole number from " + std::to_string(low) + " to " + std::to_string(high));
        return value;
    }

    double PositiveDouble(const Row& row, size_t column) const
    {
        const std::string& text = row.cells[column];
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Written as a negated comparison so that NaN, which from_chars can parse, fails too:
        // every comparison with NaN is false. Zero is refused.
        if (error != std::errc() || end != text.data() + text.size() || !(value > 0))
            Fail(row, "\"" + text + "\" is not a positive number");
        return value;
    }

    bool Bool(const Row& row, size_t column) const
    {
        const std::string& text = row.cells[column];
        if (text == "true")
            return true;
        if (text == "false")
            return false;
        Fail(row, "\"" + text + "\" is neither true nor false");
    }

    const std::string& Text(const Row& row, size_t column) const
    {
        const std::string& text = row.cells[column];
        // size() counts bytes, so a non-ASCII letter in UTF-8 uses up more than one. The limit
        // equals the field size that createTable gives to text columns; change both together.
        if (text.empty() || text.size() > 255)
            Fail(row, "a text of 1 to 255 characters is needed");
        return text;
    }
};

// RFC 4180 records: quoted cells may hold commas, doubled quotes and line breaks.
std::vector<Row> parseCsv(const std::string& text, const std::string& name)
{
    // The parser walks the text once, character by character. Finished cells collect in row,
    // finished rows in rows, and quoted tells whether commas and line breaks are data or
    // separators.
    std::vector<Row> rows;
    Row row;
    std::string cell;
    bool quoted = false;
    // Stays set after the closing quote until the cell ends. Without it, a quoted cell that is
    // empty so far would look untouched, and a second opening quote would be accepted.
    bool cellWasQuoted = false;
    int line = 1;
    row.line = 1;
    // Skips a UTF-8 byte order mark, which would otherwise become part of the first header name
    // and make the header comparison fail.
    size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    auto endRow = [&] {
        row.cells.push_back(std::move(cell));
        // A moved-from string has an unspecified value, so it is cleared before the next cell is
        // appended to.
        cell.clear();
        cellWasQuoted = false;
        // A row made of a single empty cell is a blank line and is dropped. That also covers the
        // empty row left after a final line break, so files may end with or without one.
        if (!(row.cells.size() == 1 && row.cells[0].empty()))
            rows.push_back(std::move(row));
        row = Row{};
    };
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                // A doubled quote stands for one quote character: the cell written as "a""b"
                // becomes a"b. The extra step of i skips the second quote, which would otherwise
                // close the cell.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    cell += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // Line breaks inside a quoted cell are counted here, though they do not end the
                // row, so that later rows keep their true line numbers.
                if (c == '\n')
                    ++line;
                cell += c;
            }
            continue;
        }
        switch (c) {
        case '"':
            if (!cell.empty() || cellWasQuoted)
                throw InputError(name + ":" + std::to_string(line) + ": a quote inside an unquoted cell");
            quoted = cellWasQuoted = true;
            break;
        case ',':
            row.cells.push_back(std::move(cell));
            cell.clear();
            cellWasQuoted = false;
            break;
        // Carriage returns outside quotes are ignored, which makes CRLF and LF files parse alike.
        // Inside quotes they are kept as data.
        case '\r':
            break;
        case '\n':
            endRow();
            // Must follow endRow, which resets the row and with it the line number.
            row.line = ++line;
            break;
        default:
            cell += c;
        }
    }
    // An unclosed quote swallows the rest of the file into one cell, so only the end of the text
    // reveals it.
    if (quoted)
        throw InputError(name + ": a quoted cell is not closed");
    endRow();
    return rows;
}

// Returns the data rows alone. The header must match exactly, including case and column order,
// because generate addresses cells by fixed positions. An empty file fails the same check.
CsvFile readCsv(const fs::path& folder, const std::string& name, const std::vector<std::string>& header)
{
    std::ifstream in(folder / name, std::ios::binary);
    if (!in)
        throw InputError(name + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    CsvFile file{name, parseCsv(text.str(), name)};
    if (file.rows.empty() || file.rows.front().cells != header) {
        std::string expected;
        for (const auto& column : header)
            expected += (expected.empty() ? "" : ",") + column;
        throw InputError(name + ":1: the header must be " + expected);
    }
    file.rows.erase(file.rows.begin());
    // Rows of a different width are refused here; the accessors index cells without a bounds check
    // and depend on it.
    for (const Row& row : file.rows)
        if (row.cells.size() != header.size())
            file.Fail(row, std::to_string(row.cells.size()) + " cells where the header has " +
                               std::to_string(header.size()));
    return file;
}

struct Column {
    const char* name;
    short type;
};

// Each inner list of indexes names the fields of one index. The index takes its name from them,
// joined by underscores: the fields A and B would give A_B.
void createTable(CDaoDatabase& db, const std::string& table, const std::vector<Column>& columns,
                 const std::vector<std::vector<std::string>>& indexes)
{
    CDaoTableDef definition(&db);
    definition.Create(table);
    for (const Column& column : columns) {
        const bool text = column.type == kColumnText;
        definition.CreateField(column.name, column.type, text ? 255 : 0,
                               text ? kColumnVariableLength | kColumnAllowZeroLength : 0);
    }
    // The table is appended once its fields are complete, and the indexes are created on it
    // afterwards.
    definition.Append();
    for (const auto& index : indexes) {
        CDaoIndexInfo info;
        for (const auto& field : index) {
            info.name += (info.name.empty() ? "" : "_") + field;
            info.fields.push_back({field, false});
        }
        definition.CreateIndex(info);
    }
    definition.Close();
}

// The error_code overload does not throw, so neither an absent file nor a failed removal stops the
// run here.
void removeIfPresent(const fs::path& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
}

void generate(const fs::path& folder, const fs::path& output)
{
    // Read and check everything first.
    const CsvFile currencies = readCsv(folder, "currencies.csv", {"Symbol", "Name", "AsUSD"});
    const CsvFile futures =
        readCsv(folder, "futures.csv",
                {"Symbol", "Exchange", "Name", "InitialMargin", "MaintenanceMargin", "TickMinimum", "TickEquivalent"});
    const CsvFile sources = readCsv(folder, "symbol_sources.csv", {"SymbolSourceID", "Name", "DataSource"});
    const CsvFile groups = readCsv(folder, "symbol_source_groups.csv", {"SymbolSourceGroupID", "Name", "Order"});
    const CsvFile members =
        readCsv(folder, "symbol_source_group_members.csv", {"SymbolSourceGroupID", "SymbolSourceID"});
    const CsvFile symbols = readCsv(folder, "symbols.csv", {"Symbol", "Name", "Type", "SymbolSourceID"});

    // The loops below keep only the keys needed for duplicate and reference checks. Many accessor
    // calls discard their result: they are made for the exception they throw on a bad cell.
    std::set<std::string> codes;
    for (const Row& row : currencies.rows) {
        const std::string& code = currencies.Text(row, 0);
        // "EUR" passes; "eur" and "EURO" do not.
        if (code.size() != 3 || code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos)
            currencies.Fail(row, "a currency code is three capital letters");
        if (!codes.insert(code).second)
            currencies.Fail(row, code + " is listed twice");
        currencies.Text(row, 1);
        currencies.Bool(row, 2);
    }
    std::set<std::string> roots;
    for (const Row& row : futures.rows) {
        if (!roots.insert(futures.Text(row, 0)).second)
            futures.Fail(row, row.cells[0] + " is listed twice");
        futures.Text(row, 1);
        futures.Text(row, 2);
        const long initial = futures.Long(row, 3, 0, INT32_MAX);
        // Equal margins are accepted; only a maintenance margin above the initial one is refused.
        if (futures.Long(row, 4, 0, INT32_MAX) > initial)
            futures.Fail(row, "the maintenance margin exceeds the initial margin");
        futures.PositiveDouble(row, 5);
        futures.PositiveDouble(row, 6);
    }
    // Both id sets must be filled before the memberships and symbols are checked, since those rows
    // refer to them.
    std::set<long> sourceIds, groupIds;
    for (const Row& row : sources.rows) {
        if (!sourceIds.insert(sources.Long(row, 0, 1, INT32_MAX)).second)
            sources.Fail(row, "the source id is listed twice");
        sources.Text(row, 1);
        sources.Long(row, 2, 0, INT32_MAX);
    }
    for (const Row& row : groups.rows) {
        if (!groupIds.insert(groups.Long(row, 0, 1, INT32_MAX)).second)
            groups.Fail(row, "the group id is listed twice");
        groups.Text(row, 1);
        groups.Long(row, 2, INT32_MIN, INT32_MAX);
    }
    std::set<std::pair<long, long>> memberships;
    for (const Row& row : members.rows) {
        const long group = members.Long(row, 0, 1, INT32_MAX);
        const long source = members.Long(row, 1, 1, INT32_MAX);
        if (!groupIds.count(group))
            members.Fail(row, "no group has the id " + row.cells[0]);
        if (!sourceIds.count(source))
            members.Fail(row, "no source has the id " + row.cells[1]);
        if (!memberships.insert({group, source}).second)
            members.Fail(row, "the membership is listed twice");
    }
    // The key is the pair of symbol and source. The same symbol may appear under sources 1 and 2,
    // but not twice under source 1.
    std::set<std::pair<std::string, long>> listed;
    for (const Row& row : symbols.rows) {
        const std::string& symbol = symbols.Text(row, 0);
        symbols.Text(row, 1);
        symbols.Long(row, 2, 0, 255);
        const long source = symbols.Long(row, 3, 1, INT32_MAX);
        if (!sourceIds.count(source))
            symbols.Fail(row, "no source has the id " + row.cells[3]);
        if (!listed.insert({symbol, source}).second)
            symbols.Fail(row, symbol + " is listed twice for one source");
    }

    // Write under a temporary name.
    const fs::path temporary = output.string() + ".tmp";
    // Clears what an interrupted run may have left. The empty suffix is the database itself; a
    // stale SQLite journal or WAL beside a new database of the same name could be taken for its
    // own.
    for (const char* extra : {"", ".lock", "-wal", "-shm", "-journal"})
        removeIfPresent(temporary.string() + extra);
    {
        // The inner block ends the database object's life before the file is given its permissions
        // and renamed.
        CKDBDatabase db;
        db.Create(temporary.string());
        createTable(
            db, CTDBSymbolsSet::kTableName,
            {{"Symbol", kColumnText}, {"Name", kColumnText}, {"Type", kColumnShort}, {"SymbolSourceID", kColumnLong}},
            {{"Symbol"}, {"Name"}});
        createTable(db, CTDBSymbolSourcesSet::kTableName,
                    {{"SymbolSourceID", kColumnLong}, {"Name", kColumnText}, {"DataSource", kColumnLong}},
                    {{"SymbolSourceID"}});
        createTable(db, CTDBSymbolSourceGroupsSet::kTableName,
                    {{"SymbolSourceGroupID", kColumnLong}, {"Name", kColumnText}, {"Order", kColumnLong}},
                    {{"SymbolSourceGroupID"}});
        createTable(db, CTDBSymbolSourceGroupDefinitionsSet::kTableName,
                    {{"SymbolSourceGroupID", kColumnLong}, {"SymbolSourceID", kColumnLong}}, {{"SymbolSourceGroupID"}});
        createTable(db, CTDBForexSet::kTableName,
                    {{"Symbol", kColumnText}, {"Name", kColumnText}, {"AsUSD", kColumnBool}}, {{"Symbol"}});
        createTable(db, CTDBFuturesSet::kTableName,
                    {{"Symbol", kColumnText},
                     {"Exchange", kColumnText},
                     {"Name", kColumnText},
                     {"InitialMargin", kColumnLong},
                     {"MaintenanceMargin", kColumnLong},
                     {"TickMinimum", kColumnDouble},
                     {"TickEquivalent", kColumnDouble}},
                    {{"Symbol"}});

        // All rows go into one transaction, so SQLite does not have to commit each insert
        // separately. Each record set has its own block and is destroyed before the commit.
        db.BeginTrans("symgen");
        {
            CTDBSymbolsSet set(&db);
            set.Open();
            for (const Row& row : symbols.rows) {
                set.AddNew();
                set.m_symbol = row.cells[0];
                set.m_name = row.cells[1];
                // Cells are converted again with the same bounds as in the checks above, so the
                // narrowing casts lose nothing. If a bound changes, change it in both places and
                // compare it with the column type.
                set.m_type = static_cast<short>(symbols.Long(row, 2, 0, 255));
                set.m_symbolSourceId = static_cast<std::int32_t>(symbols.Long(row, 3, 1, INT32_MAX));
                set.Update();
            }
        }
        {
            CTDBSymbolSourcesSet set(&db);
            set.Open();
            for (const Row& row : sources.rows) {
                set.AddNew();
                set.m_symbolSourceId = static_cast<std::int32_t>(sources.Long(row, 0, 1, INT32_MAX));
                set.m_name = row.cells[1];
                set.m_dataSource = static_cast<std::int32_t>(sources.Long(row, 2, 0, INT32_MAX));
                set.Update();
            }
        }
        {
            CTDBSymbolSourceGroupsSet set(&db);
            set.Open();
            for (const Row& row : groups.rows) {
                set.AddNew();
                set.m_symbolSourceGroupId = static_cast<std::int32_t>(groups.Long(row, 0, 1, INT32_MAX));
                set.m_name = row.cells[1];
                set.m_order = static_cast<std::int32_t>(groups.Long(row, 2, INT32_MIN, INT32_MAX));
                set.Update();
            }
        }
        {
            CTDBSymbolSourceGroupDefinitionsSet set(&db);
            set.Open();
            for (const Row& row : members.rows) {
                set.AddNew();
                set.m_symbolSourceGroupId = static_cast<std::int32_t>(members.Long(row, 0, 1, INT32_MAX));
                set.m_symbolSourceId = static_cast<std::int32_t>(members.Long(row, 1, 1, INT32_MAX));
                set.Update();
            }
        }
        {
            CTDBForexSet set(&db);
            set.Open();
            for (const Row& row : currencies.rows) {
                set.AddNew();
                set.m_symbol = row.cells[0];
                set.m_name = row.cells[1];
                set.m_asUsd = currencies.Bool(row, 2) ? 1 : 0;
                set.Update();
            }
        }
        {
            CTDBFuturesSet set(&db);
            set.Open();
            for (const Row& row : futures.rows) {
                set.AddNew();
                set.m_symbol = row.cells[0];
                set.m_exchange = row.cells[1];
                set.m_name = row.cells[2];
                set.m_initialMargin = static_cast<std::int32_t>(futures.Long(row, 3, 0, INT32_MAX));
                set.m_maintenanceMargin = static_cast<std::int32_t>(futures.Long(row, 4, 0, INT32_MAX));
                set.m_tickMinimum = futures.PositiveDouble(row, 5);
                set.m_tickEquivalent = futures.PositiveDouble(row, 6);
                set.Update();
            }
        }
        // The commit has to come before the journal mode is changed: SQLite cannot leave WAL mode
        // inside an open transaction.
        db.CommitTrans("symgen");
        // Readers open the file read-only, where a WAL file would need a writable folder.
        db.Connection()->Exec("PRAGMA journal_mode=DELETE");
        db.Close();
    }
    // The rename moves the database file alone, so a lock file under the temporary name would stay
    // behind.
    removeIfPresent(temporary.string() + ".lock");
    // Shipped data: readable by every user of the installation.
    fs::permissions(temporary,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    // The temporary file lies in the output's own folder, so this is a rename within one file
    // system and replaces an earlier output. If any step before it throws, that earlier output is
    // still untouched.
    fs::rename(temporary, output);
}

} // namespace

// Exit codes: 0 when the database is in place, 1 when input, database or file system fails, 2 for
// a wrong number of arguments.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: symgen <folder of CSV files> <output file>\n";
        return 2;
    }
    try {
        generate(argv[1], argv[2]);
    } catch (const CDaoException& e) {
        std::cerr << "symgen: database error " << e.GetErrorCode() << ": " << e.GetDescription() << "\n";
        return 1;
    } catch (const std::exception& e) {
        // Receives InputError as well as the errors that the throwing std::filesystem calls in
        // generate raise.
        std::cerr << "symgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
