#pragma once

#include <string>
#include <vector>

class CDaoDatabase;

// Reads a text file's working copy the way its schema.ini section describes it (the stand-in for
// the text driver) into a new table of the database, in one savepoint with every value bound.
struct TextTableResult {
    long rows = 0;
    // Cells that were not empty but could not be read as the column's type; stored as NULL.
    long rejectedCells = 0;
    std::vector<std::string> columns;
};

// Throws std::runtime_error with a readable reason (no section, a bad column name) and
// CDaoException for database failures; on any failure the table is not left behind. A temporary
// table lives in the connection's temporary schema: it stands for a link to the file and never
// enters the database file.
TextTableResult LoadTextTable(CDaoDatabase& database, const std::string& table, const std::string& schemaFolder,
                              const std::string& workingCopyPath, bool temporary = false);
