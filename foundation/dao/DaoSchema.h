#pragma once

#include "foundation/dao/DbValue.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class SqliteConnection;
}

// How the data-access classes lay out tables in SQLite. Columns keep their ADO type in the
// declared type, so that it survives in the file:
//   2 SMALLINT, 3 INTEGER, 4 FLOAT, 5 DOUBLE, 6 CURRENCY, 7 "DATETIME REAL" (REAL affinity: the
//   date type's double), 11 BOOLEAN (NOT NULL DEFAULT 0), 17 TINYINT, 20 BIGINT, 72 "GUID TEXT",
//   131 DECIMAL, 130 VARCHAR(n), 203 LONGTEXT, 205 LONGBLOB.
// Text columns compare without regard to letter case (COLLATE NOCASE). An auto-increment column
// is the table's INTEGER PRIMARY KEY AUTOINCREMENT, so its values are the rowids and are never
// reused. Index names are per table in the program: an index is stored as "<table>.<index>",
// which cannot clash because "." is not allowed in names.
namespace foundation::daoschema {

struct ColumnType {
    int adoType = 0;
    long size = 0;                             // text length; 0 for the others
    DbValue::Kind kind = DbValue::Kind::Empty; // how values are read back; Empty: as stored
};

// The ADO type and size behind a declared type (nullptr: an expression).
ColumnType ColumnTypeFromDecl(const char* declaredType);
// ADO's defined size of a column of this type.
long DefinedSize(const ColumnType& type);

struct ColumnSpec {
    std::string name;
    int adoType = 0;
    long size = 0;
    bool autoIncrement = false;
    bool required = false;
};

// The column definition for CREATE TABLE or ADD COLUMN; throws daosql::SqlError (3259 for a type
// the layer does not know, 3125 for a bad name).
std::string ColumnDefinition(const ColumnSpec& column);
// Whether the column can be added to an existing table by ALTER TABLE ... ADD COLUMN.
bool CanAddColumn(const ColumnSpec& column);

// A declared type as the layer writes them (words, a size in parentheses), safe to repeat in a
// table definition; what a file holds otherwise is not.
bool IsPlainDeclaredType(std::string_view type);

std::string PhysicalIndexName(std::string_view table, std::string_view index);
// PhysicalIndexName between double quotes (a quote inside doubled), which QuoteName would refuse
// for its "."; both parts are checked as names first (SqlError 3125).
std::string QuotedIndexName(std::string_view table, std::string_view index);

struct TableColumn {
    std::string name;
    std::string declaredType;
    bool notNull = false;
    bool primaryKey = false;
    std::string defaultValue; // SQL text, empty for none
};

// Columns of a table in order (empty when the table does not exist).
std::vector<TableColumn> ReadColumns(platform::SqliteConnection& connection, std::string_view table);
bool TableExists(platform::SqliteConnection& connection, std::string_view table);
// Whether the table's key column numbers new rows itself.
bool HasAutoIncrement(platform::SqliteConnection& connection, std::string_view table);

// Recreates the table with one more column, keeping rows (and their rowids), indexes and the
// auto-increment counter: for columns that ALTER TABLE cannot add. Runs in a savepoint. The new
// table and its indexes are built from the parsed and checked names, types and defaults, never by
// running SQL text read from the file; what the layer cannot have made is refused (SqlError).
void RebuildWithColumn(platform::SqliteConnection& connection, std::string_view table, const ColumnSpec& column);

// Drops the column in short writes, each its own transaction, so that the file's write turn is
// free between them for the program's other writers (a drop in one statement rewrites every row
// and holds the turn as long): the kept columns go to a new table in steps of about
// kColumnDropStep of writing, while triggers carry every write of the old table's rows into the
// new one; the two then change names in one write and the old rows go in steps. Rows keep their
// rowids, the table its indexes under their names. A drop left unfinished (the program ended, a
// refused step) is set right at the table's next stepped drop: the old table's indexes come back
// and the parts left go. Outside a transaction only; a table the steps cannot rebuild (a key
// column, an index on the column, a type the layer did not write) is dropped in one statement as
// before, with its errors.
inline constexpr int kColumnDropStepMs = 20;
void DropColumnInSteps(platform::SqliteConnection& connection, std::string_view table, std::string_view column);
// Several columns in one such drop (a table's rows are copied once for all of them).
void DropColumnsInSteps(platform::SqliteConnection& connection, std::string_view table,
                        const std::vector<std::string>& columns);
// Sets right what an unfinished stepped drop of the table left (not one that runs now, in this
// process); whether anything was left. The second form does so for every table of the file.
bool FinishInterruptedColumnDrop(platform::SqliteConnection& connection, std::string_view table);
void FinishInterruptedColumnDrops(platform::SqliteConnection& connection);

// What a stepped drop has just done, for tests that write between its steps (null: nothing).
enum class ColumnDropStage { Prepared, Copied, Swapped, Cleared };
void SetColumnDropStepHook(std::function<void(ColumnDropStage)> hook);
// For tests: a fixed number of rows per step (0: steps paced to their time, as the program runs).
void SetColumnDropStepRows(long long rows);

} // namespace foundation::daoschema
