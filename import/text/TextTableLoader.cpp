/*
 * Turns a delimited or fixed-width text file into typed rows, as its schema.ini section describes
 * them, and writes them to an SQLite table or sums up one date column. A TextTableReader parses
 * the section, then Next cuts a line from LineReader into cells with splitLine, and Get converts a
 * cell on request. Cells are views into the line buffer or scratch strings, so a row must be used
 * up before Next runs again. The loading functions build their reader before they open a
 * savepoint, so a bad section or missing file fails first. DigestTextDates uses the same reader
 * without a database.
 */
#include "import/text/TextTableLoader.h"

#include "foundation/dao/DaoDatabase.h"
#include "foundation/dao/DaoSql.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/DateTimeFormat.h"
#include "import/text/SchemaFile.h"
#include "import/text/TextFileValidator.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace {

enum class Kind { Text, Number, Date };
// How many of the smallest dates a digest keeps (what the periodicity check reads).
constexpr size_t kDigestDates = 5;

// One ColN line of the section. The width stays 0 when the line gives none, and splitLine then
// takes the rest of a fixed-width line for the column.
struct Column {
    std::string name;
    Kind kind = Kind::Text;
    int width = 0;
};

// The initial values are what counts when the section lacks the key: a header line,
// comma-delimited cells and a decimal point.
struct Section {
    bool header = true;
    bool fixed = false;
    char delimiter = ',';
    char decimal = '.';
    CDateTimeFormat dateFormat;
    std::vector<Column> columns;
};

std::string trimBlanks(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    // The length comes from both ends: in "  a b " the first character kept is at 2 and the last
    // at 4, so 4 - 2 + 1 = 3 characters, "a b", remain.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

Section readSection(const std::filesystem::path& schema, const std::string& fileName)
{
    // Held until the function returns or throws, so the whole section is read under it.
    // DropSections takes the same hold before it rewrites the schema file.
    const auto hold = import::HoldSchemaFile();
    std::ifstream in(schema, std::ios::binary);
    if (!in)
        throw std::runtime_error("The file schema.ini could not be opened.");
    // The closing bracket is part of the name compared, so a section whose name merely starts with
    // this file's name does not match. Both sides are upper-cased, which makes the match ignore
    // case.
    const std::string name = "[" + foundation::Upper(fileName) + "]";
    std::string line;
    bool found = false;
    while (!found && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        found = foundation::Upper(line).compare(0, name.size(), name) == 0;
    }
    if (!found)
        throw std::runtime_error("schema.ini holds no section for " + fileName + ".");
    Section section;
    while (std::getline(in, line)) {
        // The stream is binary, so a CR LF line end leaves the CR here. Left in place, it would
        // keep the blank line below from being seen as empty, and the section would not end there.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            break;
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = foundation::Upper(trimBlanks(line.substr(0, equals)));
        const std::string value = trimBlanks(line.substr(equals + 1));
        const std::string upperValue = foundation::Upper(value);
        // This key has to be tested before the COL prefix further down, which it also matches;
        // there it would be taken for a column number.
        if (key == "COLNAMEHEADER") {
            section.header = upperValue == "TRUE";
        } else if (key == "FORMAT") {
            section.fixed = upperValue == "FIXEDLENGTH";
            // In "Delimited(;)" the bracket is at index 9 and the delimiter at 10. It is taken
            // from the value as written, since upper-casing would change a letter used as
            // delimiter. A format not recognised falls back to the comma.
            section.delimiter = upperValue == "TABDELIMITED"                                        ? '\t'
                                : upperValue.compare(0, 10, "DELIMITED(") == 0 && value.size() > 10 ? value[10]
                                                                                                    : ',';
        } else if (key == "DECIMALSYMBOL") {
            section.decimal = value.empty() ? '.' : value[0];
        } else if (key == "DATETIMEFORMAT") {
            section.dateFormat = CTextFileValidator::DateTimeFormatFromSchema(value, 0);
        } else if (key.compare(0, 3, "COL") == 0) {
            const size_t index = static_cast<size_t>(foundation::StringToInt(key.substr(3)));
            // Columns must come as Col1, Col2 and so on without gaps or repeats, because their
            // place in the vector is their place in the file: with two columns read, only Col3 is
            // accepted.
            if (index != section.columns.size() + 1)
                throw std::runtime_error("schema.ini: the columns of " + fileName + " are not numbered in order.");
            Column column;
            std::string rest;
            // A quoted name may hold blanks. In "Trade Date" DateTime Width 10, with the quotes
            // round the first two words, the closing quote is at 11, so the name is the 10
            // characters from 1 and the rest starts after the quote. An unquoted name ends at the
            // first blank.
            if (!value.empty() && value[0] == '"') {
                const auto close = value.find('"', 1);
                column.name = value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
                rest = close == std::string::npos ? std::string() : value.substr(close + 1);
            } else {
                const auto blank = value.find(' ');
                column.name = value.substr(0, blank);
                rest = blank == std::string::npos ? std::string() : value.substr(blank);
            }
            rest = foundation::Upper(rest);
            // The width is cut off first, because the type is compared as a whole word below: "
            // DATETIME WIDTH 10" leaves "DATETIME" once trimmed.
            const auto width = rest.find("WIDTH");
            if (width != std::string::npos) {
                column.width = foundation::StringToInt(rest.substr(width + 5));
                rest = rest.substr(0, width);
                // A negative width must not get through: splitLine casts the width to size_t.
                if (column.width < 0 || column.width > CTextFileValidator::kMaxFieldWidth)
                    throw std::runtime_error("schema.ini: column " + std::to_string(index) + " of " + fileName +
                                             " has the width " + std::to_string(column.width) +
                                             ", which no field can have.");
            }
            rest = trimBlanks(rest);
            // An unknown or missing type makes a text column, so its cells are kept as they stand.
            // INTEGER is read like DOUBLE, so a fraction in such a column is accepted too.
            column.kind = rest == "DATETIME"                                         ? Kind::Date
                          : rest == "DOUBLE" || rest == "FLOAT" || rest == "INTEGER" ? Kind::Number
                                                                                     : Kind::Text;
            // Column names reach SQL only through the one quoting function, which checks them; a
            // name it refuses is the section's fault, reported like its other faults.
            if (!foundation::daosql::IsValidName(column.name))
                throw std::runtime_error("schema.ini: the column name \"" + column.name + "\" of " + fileName +
                                         " cannot be used.");
            section.columns.push_back(column);
        }
    }
    // Callers rely on at least one column: CREATE TABLE and the INSERT's value list would be
    // invalid SQL without one.
    if (section.columns.empty())
        throw std::runtime_error("schema.ini: the section of " + fileName + " names no columns.");
    return section;
}

std::string_view trimView(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Splits the line into the section's first columns (up to the limit); the cells point into the
// line, or into scratch for a
// quoted cell (its quotes removed, doubled quotes made single).
void splitLine(std::string_view line, const Section& section, size_t limit, std::vector<std::string_view>& cells,
               std::vector<std::string>& scratch)
{
    // The vector is refilled with one cell per wanted column, even for a short line, so position c
    // is always column c. Its storage is reused from row to row.
    cells.clear();
    size_t pos = 0;
    for (size_t c = 0; c < section.columns.size() && c < limit; ++c) {
        const Column& column = section.columns[c];
        std::string_view cell;
        // A position beyond the end means the line has run out, and the remaining cells are empty.
        // For "a,b" with three columns the position goes 0, 2, 4; as 4 is past the length 3, the
        // third cell is empty.
        if (pos <= line.size()) {
            if (section.fixed) {
                const size_t width = column.width > 0 ? static_cast<size_t>(column.width) : std::string::npos;
                cell = line.substr(std::min(pos, line.size()), width);
                // A column without a width uses up the line. The position is set just past the end
                // rather than added to npos, which would wrap around.
                pos = width == std::string::npos ? line.size() + 1 : pos + width;
            } else {
                bool quoted = false;
                size_t end = pos;
                // A delimiter between quotes belongs to the cell. A doubled quote flips the flag
                // twice and so leaves it as it was: "a,""b""",c splits after the last quote, not
                // at the first comma.
                while (end < line.size() && (quoted || line[end] != section.delimiter)) {
                    if (line[end] == '"')
                        quoted = !quoted;
                    ++end;
                }
                cell = line.substr(pos, end - pos);
                pos = end + 1;
            }
        }
        cell = trimView(cell);
        // Each column has its own scratch string, so unquoting one cell leaves the views of the
        // row's earlier cells intact.
        if (cell.find('"') != std::string_view::npos) {
            scratch[c].assign(cell);
            foundation::UnquoteText(scratch[c]);
            cell = scratch[c];
        }
        cells.push_back(cell);
    }
}

// A number as the text driver reads it: blanks around, an optional sign, the section's decimal
// symbol, an optional exponent; false for anything else.
bool parseNumber(std::string_view cell, char decimal, std::string& buffer, double& value)
{
    // std::from_chars accepts a minus sign but no plus, so one plus is dropped here. It does not
    // skip blanks either: the cell must come already trimmed, as splitLine delivers it.
    if (!cell.empty() && cell.front() == '+')
        cell.remove_prefix(1);
    if (cell.empty() || cell.front() == '+')
        return false;
    // from_chars knows only the point, so the symbol is swapped in a copy. With a decimal comma,
    // "1234,5" becomes "1234.5", while "1.234,5" is refused, because its point would otherwise
    // pass for a decimal symbol.
    if (decimal != '.') {
        buffer.assign(cell);
        for (char& c : buffer) {
            if (c == '.')
                return false;
            if (c == decimal)
                c = '.';
        }
        cell = buffer;
    }
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    // The number must fill the cell: "12 kg" parses as 12 but stops early, and is refused. A value
    // too large for a double sets the error.
    if (error != std::errc() || end != cell.data() + cell.size())
        return false;
    // from_chars also reads "inf" and "nan", which are refused here. The value has been written by
    // then, so callers must go by the result and not by the value.
    return std::isfinite(value);
}

// The lines of a file, read in large blocks: a line stays valid until the next one is read.
class LineReader {
public:
    explicit LineReader(const std::string& path) : m_in(path, std::ios::binary), m_buffer(kBlock) {}
    bool IsOpen() const { return static_cast<bool>(m_in); }
    // The next line without its line feed (as std::getline gives it); false at the end.
    bool Read(std::string_view& line)
    {
        for (;;) {
            // The bytes from m_begin up to m_end are read but not yet handed out.
            const char* start = m_buffer.data() + m_begin;
            const size_t size = m_end - m_begin;
            if (const void* feed = std::memchr(start, '\n', size)) {
                const size_t length = static_cast<size_t>(static_cast<const char*>(feed) - start);
                line = std::string_view(start, length);
                m_begin += length + 1;
                return true;
            }
            // The last line may lack its line feed and is still returned. A file that ends in a
            // line feed has nothing left here, so no extra empty line appears.
            if (m_atEnd) {
                if (size == 0)
                    return false;
                line = std::string_view(start, size);
                m_begin = m_end;
                return true;
            }
            // The unfinished line moves to the front to make room for more. This overwrites the
            // bytes that earlier views point to, which is why a line lasts only until the next
            // call.
            std::memmove(m_buffer.data(), start, size);
            m_begin = 0;
            m_end = size;
            // The buffer is full of one unfinished line, so it doubles, from 1 MiB to 2 MiB the
            // first time. Without the growth the read below would ask for zero bytes and be taken
            // for the end of the file.
            if (m_end == m_buffer.size())
                m_buffer.resize(m_buffer.size() * 2);
            m_in.read(m_buffer.data() + m_end, static_cast<std::streamsize>(m_buffer.size() - m_end));
            const auto got = static_cast<size_t>(m_in.gcount());
            m_end += got;
            // Only a read that brings nothing marks the end; a short one still has bytes to be
            // searched on the next turn of the loop.
            m_atEnd = got == 0;
        }
    }

private:
    static constexpr size_t kBlock = size_t{1} << 20;
    std::ifstream m_in;
    std::vector<char> m_buffer;
    size_t m_begin = 0;
    size_t m_end = 0;
    bool m_atEnd = false;
};

} // namespace

// Shares the parser with the reader's number columns, so both accept the same spellings. The
// buffer is local here, whereas the reader keeps one across cells to save allocations.
bool ParseTextNumber(std::string_view cell, char decimal, double& value)
{
    std::string buffer;
    return parseNumber(cell, decimal, buffer, value);
}

// The converted and done vectors go together: an entry of converted belongs to the current row
// only while its done flag is set.
struct TextTableReader::Impl {
    explicit Impl(const std::string& path) : in(path) {}
    Section section;
    LineReader in;
    std::string_view line;
    bool headerPending = true;
    std::vector<std::string_view> cells;
    std::vector<std::string> scratch;
    std::vector<Cell> converted;
    std::vector<bool> done;
    std::string numberBuffer;
    long rejectedCells = 0;
};

TextTableReader::TextTableReader(const std::string& schemaFolder, const std::string& workingCopyPath)
{
    const std::string fileName = std::filesystem::path(workingCopyPath).filename().string();
    Section section = readSection(std::filesystem::path(schemaFolder) / "schema.ini", fileName);
    m_impl = std::make_unique<Impl>(workingCopyPath);
    m_impl->section = std::move(section);
    if (!m_impl->in.IsOpen())
        throw std::runtime_error("The file " + fileName + " could not be opened.");
    m_impl->headerPending = m_impl->section.header;
    const size_t count = m_impl->section.columns.size();
    // Sized once and not grown later, as splitLine indexes it by column and cells point into its
    // strings: a growing vector would move short strings and leave those views dangling.
    m_impl->scratch.resize(count);
    m_impl->converted.resize(count);
    m_impl->done.resize(count);
    for (const Column& column : m_impl->section.columns)
        m_columns.push_back(column.name);
}

TextTableReader::~TextTableReader() = default;

std::string TextTableReader::CreateTableSql(const std::string& table, bool temporary) const
{
    std::string create =
        std::string(temporary ? "CREATE TEMP TABLE " : "CREATE TABLE ") + foundation::daosql::QuoteName(table) + " (";
    for (size_t i = 0; i < m_impl->section.columns.size(); ++i) {
        const Column& column = m_impl->section.columns[i];
        // SQLite derives the affinity from the type's words: CHAR gives TEXT, DOUB gives REAL, and
        // the REAL after DATETIME keeps dates as floating-point day numbers, where DATETIME alone
        // would give NUMERIC. NOCASE makes comparisons of text columns ignore ASCII case.
        create += (i ? ", " : "") + foundation::daosql::QuoteName(column.name) +
                  (column.kind == Kind::Text   ? " VARCHAR(255) COLLATE NOCASE"
                   : column.kind == Kind::Date ? " DATETIME REAL"
                                               : " DOUBLE");
    }
    return create + ")";
}

bool TextTableReader::Next(size_t cells)
{
    Impl& r = *m_impl;
    while (r.in.Read(r.line)) {
        if (!r.line.empty() && r.line.back() == '\r')
            r.line.remove_suffix(1);
        // Blank lines are skipped before the header test, so the header is the first line with
        // content. A line of tabs alone counts as blank even in a tab-delimited file, while ",,"
        // is a row of empty cells.
        if (trimView(r.line).empty())
            continue;
        if (r.headerPending) {
            r.headerPending = false;
            continue;
        }
        splitLine(r.line, r.section, cells, r.cells, r.scratch);
        // Clearing the flags is enough to drop the last row's conversions, since Get resets a cell
        // before it fills it.
        std::fill(r.done.begin(), r.done.end(), false);
        return true;
    }
    return false;
}

const TextTableReader::Cell& TextTableReader::Get(size_t column)
{
    Impl& r = *m_impl;
    Cell& cell = r.converted[column];
    // The early return keeps an unreadable cell from being counted as rejected twice when it is
    // asked for again in the same row.
    if (r.done[column])
        return cell;
    r.done[column] = true;
    cell = Cell{};
    // A column beyond those Next split off comes out empty, hence null, and is not counted as
    // rejected. The index itself must be below the column count, as it is not checked.
    const std::string_view text = column < r.cells.size() ? r.cells[column] : std::string_view();
    if (text.empty())
        return cell;
    switch (r.section.columns[column].kind) {
    case Kind::Text:
        cell.kind = Cell::Kind::Text;
        cell.text = text;
        break;
    case Kind::Number:
        // On failure the kind stays Null, whatever the parser left in the number, so readers of a
        // cell must test its kind first.
        if (parseNumber(text, r.section.decimal, r.numberBuffer, cell.number))
            cell.kind = Cell::Kind::Number;
        else
            ++r.rejectedCells;
        break;
    case Kind::Date: {
        const foundation::DateTime date = foundation::ParseDateTime(text, r.section.dateFormat);
        if (date.IsValid()) {
            cell.kind = Cell::Kind::Number;
            cell.number = date.Value();
        } else {
            ++r.rejectedCells;
        }
        break;
    }
    }
    return cell;
}

void TextTableReader::Bind(platform::SqliteStatement& statement, int index, size_t column)
{
    BindCell(statement, index, Get(column));
}

void TextTableReader::BindCell(platform::SqliteStatement& statement, int index, const Cell& cell)
{
    switch (cell.kind) {
    case Cell::Kind::Null:
        statement.BindNull(index);
        break;
    case Cell::Kind::Number:
        statement.BindDouble(index, cell.number);
        break;
    case Cell::Kind::Text:
        statement.BindText(index, cell.text);
        break;
    }
}

long TextTableReader::RejectedCells() const
{
    // Counts only cells that were asked for through Get, so the total is complete only after the
    // columns of every row have been fetched.
    return m_impl->rejectedCells;
}

char TextTableReader::Decimal() const
{
    return m_impl->section.decimal;
}

namespace {

// Every row of the reader into the table, whose columns are the reader's.
long fillTable(platform::SqliteConnection& connection, const std::string& table, TextTableReader& reader)
{
    // The INSERT names no columns, so values go in by position: the table needs the section's
    // columns in the same number and order. Three columns give "VALUES (?, ?, ?)".
    std::string insert = "INSERT INTO " + foundation::daosql::QuoteName(table) + " VALUES (";
    const size_t count = reader.Columns().size();
    for (size_t i = 0; i < count; ++i)
        insert += i ? ", ?" : "?";
    const auto statement = connection.Prepare(insert + ")");
    long rows = 0;
    while (reader.Next(count)) {
        // Every parameter is bound anew for each row, nulls included, because SQLite keeps earlier
        // bindings and an empty cell would otherwise repeat the previous row's value. SQLite
        // counts parameters from 1, the reader counts columns from 0.
        for (size_t i = 0; i < count; ++i)
            reader.Bind(*statement, static_cast<int>(i) + 1, i);
        statement->Run();
        ++rows;
    }
    return rows;
}

// Whether the table (as an unqualified name finds it) lives in the connection's temporary schema.
bool isTemporary(platform::SqliteConnection& connection, const std::string& table)
{
    // SQLite looks in the temporary schema first for an unqualified name, so a table found here is
    // also the one fillTable's INSERT reaches.
    const auto statement = connection.Prepare("SELECT 1 FROM temp.sqlite_master WHERE type = 'table' AND name = ?");
    statement->BindText(1, table);
    return statement->Step();
}

// Runs the work in a savepoint of the database's connection, rolled back when it throws. A
// temporary table's work is a scope of the temporary schema: another program's hold of the
// portfolio's write lock does not stop the wizard from reading a file.
template <typename Work> void inSavepoint(CDaoDatabase& database, const char* name, bool temporary, Work&& work)
{
    database.PrepareForWrite();
    platform::SqliteConnection& connection = *database.Connection();
    connection.Savepoint(name, temporary ? platform::SqliteConnection::ScopeWrites::TemporarySchema
                                         : platform::SqliteConnection::ScopeWrites::File);
    try {
        work(connection);
    } catch (...) {
        // The rollback comes before the rethrow, so the caller sees the original exception with
        // the work already undone. The table definitions are refreshed only after a release.
        connection.RollbackSavepoint(name);
        throw;
    }
    connection.ReleaseSavepoint(name);
    database.RefreshTableDefs();
}

} // namespace

TextTableResult LoadTextTable(CDaoDatabase& database, const std::string& table, const std::string& schemaFolder,
                              const std::string& workingCopyPath, bool temporary)
{
    TextTableReader reader(schemaFolder, workingCopyPath);
    TextTableResult result;
    result.columns = reader.Columns();
    result.decimal = reader.Decimal();
    // Creating and filling share one savepoint, so a failure at a late row takes the table away
    // along with the rows before it.
    inSavepoint(database, "text_table_load", temporary, [&](platform::SqliteConnection& connection) {
        connection.Exec(reader.CreateTableSql(table, temporary));
        result.rows = fillTable(connection, table, reader);
    });
    // Read after the fill, because the count grows as cells are converted.
    result.rejectedCells = reader.RejectedCells();
    return result;
}

TextTableResult CreateTextTable(CDaoDatabase& database, const std::string& table, const std::string& schemaFolder,
                                const std::string& workingCopyPath, bool temporary)
{
    // The working copy must exist and open even though no row is read from it; only the section's
    // columns shape the table, and the row count stays 0.
    TextTableReader reader(schemaFolder, workingCopyPath);
    inSavepoint(database, "text_table_create", temporary, [&](platform::SqliteConnection& connection) {
        connection.Exec(reader.CreateTableSql(table, temporary));
    });
    TextTableResult result;
    result.columns = reader.Columns();
    result.decimal = reader.Decimal();
    return result;
}

TextTableResult FillTextTable(CDaoDatabase& database, const std::string& table, const std::string& schemaFolder,
                              const std::string& workingCopyPath)
{
    // The section is read afresh, so it must still list the columns the table was created with, in
    // the same order.
    TextTableReader reader(schemaFolder, workingCopyPath);
    TextTableResult result;
    result.columns = reader.Columns();
    result.decimal = reader.Decimal();
    // Whether the table is temporary is asked before the savepoint opens, since the answer decides
    // its scope. A failure rolls back this fill's rows, not the table created earlier.
    inSavepoint(database, "text_table_fill", isTemporary(*database.Connection(), table),
                [&](platform::SqliteConnection& connection) { result.rows = fillTable(connection, table, reader); });
    result.rejectedCells = reader.RejectedCells();
    return result;
}

TextDateDigest DigestTextDates(const std::string& schemaFolder, const std::string& workingCopyPath, size_t dateColumn)
{
    TextTableReader reader(schemaFolder, workingCopyPath);
    if (dateColumn >= reader.Columns().size())
        throw std::runtime_error("The date column is not in the file.");
    TextDateDigest digest;
    digest.dateColumn = reader.Columns()[dateColumn];
    bool anyDate = false;
    // Cells after the date column are neither split nor converted. The index counts from 0, so
    // column 2 needs the first 3 cells.
    while (reader.Next(dateColumn + 1)) {
        ++digest.rows;
        const TextTableReader::Cell& cell = reader.Get(dateColumn);
        if (cell.kind != TextTableReader::Cell::Kind::Number) {
            ++digest.nullDates;
            continue;
        }
        const double date = cell.number;
        // The first readable date has to set both ends; comparing it with their initial 0 would
        // make 0 the smallest date.
        if (!anyDate) {
            anyDate = true;
            digest.firstDate = digest.lastDate = date;
            digest.distinctDates = 1;
        } else {
            // While one date is known, first and last are that date.
            if (date != digest.firstDate || date != digest.lastDate)
                digest.distinctDates = 2;
            digest.firstDate = std::min(digest.firstDate, date);
            digest.lastDate = std::max(digest.lastDate, date);
        }
        auto& smallest = digest.smallestDates;
        // Kept sorted and at most five long: with 1, 3, 3, 5, 8 held, a 4 goes in before the 5 and
        // the 8 drops out. A date equal to the largest held is passed over when the list is full,
        // as it would change nothing.
        if (smallest.size() < kDigestDates || date < smallest.back()) {
            smallest.insert(std::upper_bound(smallest.begin(), smallest.end(), date), date);
            if (smallest.size() > kDigestDates)
                smallest.pop_back();
        }
    }
    return digest;
}
