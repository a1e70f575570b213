#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDaoDatabase;
namespace platform {
class SqliteStatement;
}

// Reads a text file's working copy the way its schema.ini section describes it (the stand-in for
// the text driver) into a new table of the database, in one savepoint with every value bound.
struct TextTableResult {
    long rows = 0;
    // Cells that were not empty but could not be read as the column's type; stored as NULL.
    long rejectedCells = 0;
    std::vector<std::string> columns;
    char decimal = '.'; // the section's decimal symbol
};

// Throws std::runtime_error with a readable reason (no section, a bad column name) and
// CDaoException for database failures; on any failure the table is not left behind. A temporary
// table lives in the connection's temporary schema: it stands for a link to the file and never
// enters the database file.
TextTableResult LoadTextTable(CDaoDatabase& database, const std::string& table, const std::string& schemaFolder,
                              const std::string& workingCopyPath, bool temporary = false);

// The two halves of LoadTextTable: the empty table with the section's columns (no rows), and
// later its rows (the table must still be empty). Same failures.
TextTableResult CreateTextTable(CDaoDatabase& database, const std::string& table, const std::string& schemaFolder,
                                const std::string& workingCopyPath, bool temporary);
TextTableResult FillTextTable(CDaoDatabase& database, const std::string& table, const std::string& schemaFolder,
                              const std::string& workingCopyPath);

// A working copy's data rows, one at a time, read as LoadTextTable reads them: blank lines and the
// header line skipped, cells converted to the column's kind only when asked for.
class TextTableReader {
public:
    // A converted cell: null (empty or unreadable), a number (a date as its day number) or text.
    struct Cell {
        enum class Kind { Null, Number, Text };
        Kind kind = Kind::Null;
        double number = 0;
        std::string_view text; // valid until the next row
    };

    // Throws as LoadTextTable does when the section or the file cannot be read.
    TextTableReader(const std::string& schemaFolder, const std::string& workingCopyPath);
    ~TextTableReader();
    TextTableReader(const TextTableReader&) = delete;
    TextTableReader& operator=(const TextTableReader&) = delete;

    const std::vector<std::string>& Columns() const { return m_columns; }
    std::string CreateTableSql(const std::string& table, bool temporary) const;
    // Moves to the next data row, splitting off only its first cells; false at the end.
    bool Next(std::size_t cells);
    // A cell of the current row among those split off (others are null).
    const Cell& Get(std::size_t column);
    void Bind(platform::SqliteStatement& statement, int index, std::size_t column);
    // Binds a cell (its text without a copy: it must outlive the statement's run).
    static void BindCell(platform::SqliteStatement& statement, int index, const Cell& cell);
    long RejectedCells() const;
    char Decimal() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::vector<std::string> m_columns;
};

// A number as the text reader reads a number column's cell: an optional sign, the section's
// decimal symbol, an optional exponent, nothing else (no blanks, no currency signs).
bool ParseTextNumber(std::string_view cell, char decimal, double& value);

// What a pass over the date column of a working copy found: enough to answer the questions that
// are otherwise asked of its loaded table (row count, first and last date, the smallest dates in
// order, whether there is more than one date).
struct TextDateDigest {
    std::string dateColumn; // the column's name in the section
    long rows = 0;
    long nullDates = 0;                // rows whose date is empty or unreadable
    double firstDate = 0;              // smallest readable date (rows - nullDates > 0)
    double lastDate = 0;               // largest readable date
    std::vector<double> smallestDates; // up to five, ascending, repeats kept
    long distinctDates = 0;            // 0, 1, or 2 for "more than one"
};
TextDateDigest DigestTextDates(const std::string& schemaFolder, const std::string& workingCopyPath,
                               std::size_t dateColumn);
