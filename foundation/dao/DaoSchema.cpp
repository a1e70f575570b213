/*
 * Turns ADO type codes into SQLite column definitions and back, reads a table's columns and
 * indexes from the catalogue, and rebuilds tables from what was read. Both the one-pass rebuild
 * and the stepped column drop start from ReadColumns and readIndexes, write new definitions
 * through rebuiltColumnDefinition and createIndexOn, then copy the rows and swap names. The
 * one-pass rebuild does this inside one savepoint. The stepped drop commits between stages, so
 * triggers keep old and new table alike meanwhile, and the names of its tables and triggers tell
 * FinishInterruptedColumnDrop how far it got. A mutex-guarded set of running drops keeps that
 * repair away from a drop still at work in this process.
 */
#include "foundation/dao/DaoSchema.h"

#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoSql.h"
#include "foundation/text/StringHelpers.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteError.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <set>
#include <utility>

namespace foundation::daoschema {

namespace {

// ColumnDefinition folds its other text codes into 130 or 203 before asking, so these three are
// enough here.
bool isTextType(int adoType)
{
    return adoType == 130 || adoType == 203 || adoType == 72;
}

// In a stepped drop this error is caught and turns the work into plain ALTER TABLE statements; in
// RebuildWithColumn it reaches the caller.
[[noreturn]] void refuseRebuild(std::string_view table)
{
    throw daosql::SqlError{jet::kSyntaxError, "The table '" + std::string(table) + "' cannot be rebuilt."};
}

// A default as the layer writes them: a plain number.
bool isPlainNumber(std::string_view text)
{
    // After the sign is taken off, a lone "-" leaves an empty text, which the return line refuses.
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The parse must end at the last character: "12abc" stops at "a" and is refused.
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

struct IndexColumn {
    std::string name;
    bool descending = false;
};

// Holds what createIndexOn needs to write the index again, with the columns in key order.
struct TableIndex {
    std::string name; // without the "<table>." prefix
    bool unique = false;
    std::vector<IndexColumn> columns;
};

// The table's indexes made by CREATE INDEX, read through the catalogue functions. Their names
// begin with the name of `owner` (the table itself, or the one a stepped column drop rebuilds).
std::vector<TableIndex> readIndexes(platform::SqliteConnection& connection, std::string_view table,
                                    std::string_view owner = {})
{
    // In the undo of a stepped drop the indexes sit on "Orders.column drop" but are still named
    // "Orders.<index>", so the prefix to expect is not that of the table being read.
    if (owner.empty())
        owner = table;
    std::vector<TableIndex> indexes;
    // Full stored names, parallel to `indexes`: the second query looks an index up by its whole
    // name, while TableIndex keeps only the part after the prefix.
    std::vector<std::string> physical;
    {
        auto list = connection.Acquire("SELECT name, \"unique\", origin, partial FROM pragma_index_list(?)");
        list->BindText(1, table);
        while (list->Step()) {
            if (list->ColumnText(2) != "c")
                continue; // the key and constraints come with the table's own definition
            // A partial index has a WHERE clause that TableIndex cannot hold; made again without
            // it, the index would cover other rows.
            if (list->ColumnInt64(3) != 0)
                refuseRebuild(table);
            const std::string name(list->ColumnText(0));
            const std::string prefix = std::string(owner) + ".";
            // For the table Orders, "orders.ByDate" passes and gives "ByDate"; "Orders." with
            // nothing after it, or a name without the prefix, is refused because it could not be
            // written back under the same name.
            if (name.size() <= prefix.size() || !foundation::EqualsIgnoringCase(name.substr(0, prefix.size()), prefix))
                refuseRebuild(table);
            TableIndex index;
            index.name = name.substr(prefix.size());
            index.unique = list->ColumnInt64(1) != 0;
            indexes.push_back(std::move(index));
            physical.push_back(name);
        }
        list->Reset();
    }
    // The catalogue function also lists the columns SQLite appends to find the row; "WHERE key"
    // leaves those out, and seqno gives the order the index was declared in.
    auto info = connection.Acquire("SELECT cid, name, \"desc\" FROM pragma_index_xinfo(?) WHERE key ORDER BY seqno");
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        info->BindText(1, physical[i]);
        while (info->Step()) {
            if (info->ColumnInt64(0) < 0)
                refuseRebuild(table); // an expression or the rowid: never made by the layer
            indexes[i].columns.push_back({std::string(info->ColumnText(1)), info->ColumnInt64(2) != 0});
        }
        info->Reset();
        if (indexes[i].columns.empty())
            refuseRebuild(table);
    }
    return indexes;
}

// The index named after `owner`, made on the table named as quoted.
std::string createIndexOn(const std::string& quotedTable, std::string_view owner, const TableIndex& index)
{
    std::string sql = index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
    // Index name and table are given apart because a stepped drop makes "Orders.ByDate" on the
    // table "Orders.column drop". When that table is later renamed to Orders, its indexes already
    // have their final names.
    sql += QuotedIndexName(owner, index.name) + " ON " + quotedTable + " (";
    for (std::size_t i = 0; i < index.columns.size(); ++i) {
        if (i)
            sql += ", ";
        sql += daosql::QuoteName(index.columns[i].name);
        if (index.columns[i].descending)
            sql += " DESC";
    }
    return sql + ")";
}

// The usual case, where the index is named after the table it stands on; it serves the one-pass
// rebuild and the undo of a stepped drop.
std::string createIndexSql(std::string_view table, const TableIndex& index)
{
    return createIndexOn(daosql::QuoteName(table), table, index);
}

// A column of the table as a rebuild defines it again: from the parsed and checked type and
// default, never from SQL text read from the file.
std::string rebuiltColumnDefinition(std::string_view table, const TableColumn& c, bool autoIncrement)
{
    std::string def = daosql::QuoteName(c.name);
    // Type and default go into the SQL text unquoted, so both must pass a check first: a default
    // of -1.5 is accepted, while a quoted string or CURRENT_TIMESTAMP refuses the rebuild.
    if (!IsPlainDeclaredType(c.declaredType) || (!c.defaultValue.empty() && !isPlainNumber(c.defaultValue)))
        refuseRebuild(table);
    if (!c.declaredType.empty())
        def += " " + c.declaredType;
    if (c.primaryKey)
        def += autoIncrement ? " PRIMARY KEY AUTOINCREMENT" : " PRIMARY KEY";
    if (c.notNull)
        def += " NOT NULL";
    if (!c.defaultValue.empty())
        def += " DEFAULT " + c.defaultValue;
    const ColumnType type = ColumnTypeFromDecl(c.declaredType.c_str());
    if (type.kind == DbValue::Kind::Text)
        def += " COLLATE NOCASE";
    return def;
}

} // namespace

// Upper-cases the declaration, takes a size in parentheses out of it, and looks for an exact match
// among the known names before falling back on parts of the name. Without a declaration the result
// keeps its defaults: type 0, size 0, kind Empty.
ColumnType ColumnTypeFromDecl(const char* declaredType)
{
    ColumnType type;
    if (!declaredType)
        return type;
    std::string decl = foundation::Upper(std::string(declaredType));
    long size = 0;
    // "VARCHAR(50)" gives size 50 and leaves "VARCHAR". When no number can be read the size stays
    // 0, and a missing closing parenthesis lets the number run to the end of the text.
    if (const auto open = decl.find('('); open != std::string::npos) {
        const auto close = decl.find(')', open);
        std::from_chars(decl.data() + open + 1, decl.data() + (close == std::string::npos ? decl.size() : close), size);
        decl.erase(open);
        // "VARCHAR (50)" would otherwise keep a trailing space and miss the exact match.
        while (!decl.empty() && decl.back() == ' ')
            decl.pop_back();
    }
    struct Entry {
        const char* decl;
        int adoType;
        DbValue::Kind kind;
    };
    // Holds the names ColumnDefinition writes and, for reading only, common ones such as INT,
    // DATE, BIT and TEXT. A type name added to ColumnDefinition needs its entry here, or the
    // column may read back as another type.
    static const Entry kTypes[] = {
        {"SMALLINT", 2, DbValue::Kind::Int},      {"INTEGER", 3, DbValue::Kind::Int},
        {"FLOAT", 4, DbValue::Kind::Double},      {"DOUBLE", 5, DbValue::Kind::Double},
        {"CURRENCY", 6, DbValue::Kind::Double},   {"DATETIME REAL", 7, DbValue::Kind::Date},
        {"DATETIME", 7, DbValue::Kind::Date},     {"DATE", 7, DbValue::Kind::Date},
        {"BOOLEAN", 11, DbValue::Kind::Bool},     {"BIT", 11, DbValue::Kind::Bool},
        {"TINYINT", 17, DbValue::Kind::Int},      {"BIGINT", 20, DbValue::Kind::Int},
        {"GUID TEXT", 72, DbValue::Kind::Text},   {"DECIMAL", 131, DbValue::Kind::Double},
        {"VARCHAR", 130, DbValue::Kind::Text},    {"LONGTEXT", 203, DbValue::Kind::Text},
        {"LONGBLOB", 205, DbValue::Kind::Binary}, {"INT", 3, DbValue::Kind::Int},
        {"REAL", 5, DbValue::Kind::Double},       {"TEXT", 203, DbValue::Kind::Text},
        {"BLOB", 205, DbValue::Kind::Binary},
    };
    // Names not matched whole go on to the substring tests after the loop, where order matters:
    // "FLOATING POINT" becomes an integer because INT is looked for first, and NVARCHAR(20)
    // becomes type 203 with size 0.
    for (const Entry& e : kTypes) {
        if (decl == e.decl) {
            type.adoType = e.adoType;
            type.kind = e.kind;
            // Only type 130 keeps a length. Without a usable one it gets 255, the same length
            // ColumnDefinition writes when none is given.
            type.size = e.adoType == 130 ? (size > 0 ? size : 255) : 0;
            return type;
        }
    }
    // Declared elsewhere: by SQLite's affinity rules.
    if (decl.find("INT") != std::string::npos)
        type = {3, 0, DbValue::Kind::Int};
    else if (decl.find("CHAR") != std::string::npos || decl.find("CLOB") != std::string::npos ||
             decl.find("TEXT") != std::string::npos)
        type = {203, 0, DbValue::Kind::Text};
    else if (decl.find("BLOB") != std::string::npos || decl.empty())
        type = {205, 0, DbValue::Kind::Empty};
    else if (decl.find("REAL") != std::string::npos || decl.find("FLOA") != std::string::npos ||
             decl.find("DOUB") != std::string::npos)
        type = {5, 0, DbValue::Kind::Double};
    else
        type = {131, 0, DbValue::Kind::Empty};
    return type;
}

// Only 130 answers with the column's own size, so VARCHAR(50) gives 50; the other listed types
// have a fixed value. Types without a case, DECIMAL (131) among them, give 0.
long DefinedSize(const ColumnType& type)
{
    switch (type.adoType) {
    case 2:
    case 11:
        return 2;
    case 3:
    case 4:
        return 4;
    case 5:
    case 6:
    case 7:
    case 20:
        return 8;
    case 17:
        return 1;
    case 72:
        return 16;
    case 130:
        return type.size;
    case 203:
        return 536870910;
    case 205:
        return 1073741823;
    default:
        return 0;
    }
}

// Picks the declared type so that ColumnTypeFromDecl can find the ADO type again. Related codes
// share a name and come back as one: 133 and 135 read back as 7, 16 as 17, 202 as 130.
std::string ColumnDefinition(const ColumnSpec& column)
{
    std::string def = daosql::QuoteName(column.name);
    int ado = column.adoType;
    // Returns before the type is looked at, so adoType and required have no effect here: SQLite
    // allows AUTOINCREMENT only on an INTEGER PRIMARY KEY.
    if (column.autoIncrement)
        return def + " INTEGER PRIMARY KEY AUTOINCREMENT";
    switch (ado) {
    case 2:
        def += " SMALLINT";
        break;
    case 3:
        def += " INTEGER";
        break;
    case 4:
        def += " FLOAT";
        break;
    case 5:
        def += " DOUBLE";
        break;
    case 6:
        def += " CURRENCY";
        break;
    case 7:
    case 133:
    case 135:
        def += " DATETIME REAL";
        break;
    case 11:
        // Yes/No columns never hold a null.
        return def + " BOOLEAN NOT NULL DEFAULT 0";
    case 16:
    case 17:
        def += " TINYINT";
        break;
    case 20:
        def += " BIGINT";
        break;
    case 72:
        def += " GUID TEXT";
        break;
    case 131:
        def += " DECIMAL";
        break;
    case 129:
    case 130:
    case 200:
    case 202:
        // Folded to 130 so that isTextType below also recognises 129, 200 and 202 and the column
        // gets its collation.
        ado = 130;
        def += " VARCHAR(" + std::to_string(column.size > 0 ? column.size : 255) + ")";
        break;
    case 201:
    case 203:
        ado = 203;
        def += " LONGTEXT";
        break;
    case 128:
    case 204:
    case 205:
        def += " LONGBLOB";
        break;
    default:
        throw daosql::SqlError{jet::kInvalidFieldType, "Invalid field data type."};
    }
    if (column.required)
        def += " NOT NULL";
    // GUID columns (72) are included, so their values compare without regard to case as well.
    if (isTextType(ado))
        def += " COLLATE NOCASE";
    return def;
}

// SQLite's ADD COLUMN takes neither a primary key nor a NOT NULL column without a default. A
// required Yes/No column (11) passes because its definition brings DEFAULT 0; the refused ones are
// what RebuildWithColumn is for.
bool CanAddColumn(const ColumnSpec& column)
{
    return !column.autoIncrement && (!column.required || column.adoType == 11);
}

// Joins without checking or quoting, giving "Orders.ByDate" for Orders and ByDate. The result can
// be bound as a value; for use in SQL text take QuotedIndexName.
std::string PhysicalIndexName(std::string_view table, std::string_view index)
{
    std::string name(table);
    name += '.';
    name += index;
    return name;
}

// An empty type passes, since a column may be declared without one. A comma is not in the set, so
// "DECIMAL(10,2)" is refused and its table is not rebuilt.
bool IsPlainDeclaredType(std::string_view type)
{
    for (char c : type)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '(' ||
              c == ')'))
            return false;
    return true;
}

std::string QuotedIndexName(std::string_view table, std::string_view index)
{
    // Called only for the check: QuoteName throws on a bad name, and its result is dropped because
    // the joined name is quoted below.
    daosql::QuoteName(table);
    daosql::QuoteName(index);
    const std::string name = PhysicalIndexName(table, index);
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

std::vector<TableColumn> ReadColumns(platform::SqliteConnection& connection, std::string_view table)
{
    std::vector<TableColumn> columns;
    auto statement = connection.Acquire("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)");
    statement->BindText(1, table);
    while (statement->Step()) {
        TableColumn column;
        column.name = std::string(statement->ColumnText(0));
        column.declaredType = std::string(statement->ColumnText(1));
        column.notNull = statement->ColumnInt64(2) != 0;
        column.defaultValue = std::string(statement->ColumnText(3));
        // pk is the column's place in the primary key, counted from 1, with 0 for columns outside
        // it; any place counts as a key column here.
        column.primaryKey = statement->ColumnInt64(4) != 0;
        columns.push_back(std::move(column));
    }
    statement->Reset();
    return columns;
}

bool TableExists(platform::SqliteConnection& connection, std::string_view table)
{
    auto statement = connection.Acquire("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
    statement->BindText(1, table);
    // One row answers the question, so the read may still be open after this step. SQLite refuses
    // to drop a table while a read is pending on the same connection, hence the Reset before
    // returning.
    const bool found = statement->Step();
    statement->Reset();
    return found;
}

bool HasAutoIncrement(platform::SqliteConnection& connection, std::string_view table)
{
    auto statement =
        connection.Acquire("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
    statement->BindText(1, table);
    bool found = false;
    if (statement->Step())
        found = foundation::Upper(std::string(statement->ColumnText(0))).find("AUTOINCREMENT") != std::string::npos;
    statement->Reset();
    return found;
}

// Reads the old layout, creates a second table with the new column last, copies the rows, drops
// the old table and gives its name to the new one. The indexes and the counter follow once the
// name is back.
void RebuildWithColumn(platform::SqliteConnection& connection, std::string_view table, const ColumnSpec& column)
{
    const std::vector<TableColumn> columns = ReadColumns(connection, table);
    const bool autoIncrement = HasAutoIncrement(connection, table);
    const std::string quoted = daosql::QuoteName(table);
    const std::string rebuilt = QuotedIndexName(table, "rebuild");

    std::string defs, names;
    bool keyColumn = false;
    // `defs` describes the new table and `names` lists the columns to copy; the two are built side
    // by side so that the kept columns stay in their order.
    for (const TableColumn& c : columns) {
        keyColumn = keyColumn || c.primaryKey;
        defs += rebuiltColumnDefinition(table, c, autoIncrement) + ", ";
        names += daosql::QuoteName(c.name) + ", ";
    }
    // The new column is not in `names`, so copied rows get its default or null. For a required
    // column without a default the copy therefore fails as soon as the table has a row, and the
    // savepoint puts everything back.
    defs += ColumnDefinition(column);
    // The rowids go along (an integer key column carries them itself).
    if (keyColumn)
        names.resize(names.size() - 2);
    else
        names += "_rowid_";

    connection.Savepoint("dao_rebuild");
    try {
        // Must be read before DROP TABLE, which takes the table's indexes with it.
        const std::vector<TableIndex> indexes = readIndexes(connection, table);
        // Stays -1 when there is no counter to restore. sqlite_sequence exists only in a file that
        // has had an AUTOINCREMENT table, so it is queried only for such a table.
        long long sequence = -1;
        if (autoIncrement) {
            auto statement = connection.Acquire("SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE");
            statement->BindText(1, table);
            if (statement->Step())
                sequence = statement->ColumnInt64(0);
            statement->Reset();
        }
        connection.Exec("CREATE TABLE " + rebuilt + " (" + defs + ")");
        connection.Exec("INSERT INTO " + rebuilt + " (" + names + ") SELECT " + names + " FROM " + quoted +
                        " ORDER BY _rowid_");
        // The old table has to go before the rename, as its name must be free; its sqlite_sequence
        // row goes with it.
        connection.Exec("DROP TABLE " + quoted);
        connection.Exec("ALTER TABLE " + rebuilt + " RENAME TO " + quoted);
        for (const TableIndex& index : indexes)
            connection.Exec(createIndexSql(table, index));
        // Copying sets the new counter only to the highest rowid copied. If the old counter stood
        // at 12 and the last row left is 9, max() brings it back to 12 and the next row gets 13,
        // not a number used before.
        if (sequence >= 0) {
            auto statement = connection.Acquire("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?");
            statement->BindInt64(1, sequence);
            statement->BindText(2, table);
            statement->Run();
        }
        connection.ReleaseSavepoint("dao_rebuild");
    } catch (...) {
        // A rollback that fails too is swallowed, so that the caller sees the error that stopped
        // the rebuild.
        try {
            connection.RollbackSavepoint("dao_rebuild");
        } catch (...) {
        }
        throw;
    }
}

namespace {

// Guards the hook, the fixed step size and the set of running drops below, which all connections
// of the process share.
std::mutex g_dropHookMutex;
std::function<void(ColumnDropStage)> g_dropHook;
long long g_fixedStepRows = 0;
// The stepped drops running now, by file and table (lower-cased), which no one sets right.
std::set<std::pair<std::string, std::string>> g_runningDrops;

// SQLite table names ignore case, so "Orders" and "ORDERS" in one file must give the same key; the
// path keeps equal names in different files apart.
std::pair<std::string, std::string> dropKey(platform::SqliteConnection& connection, std::string_view table)
{
    return {connection.Path(), foundation::Lower(std::string(table))};
}

// Knows only of drops in this process; one running in another program does not show here.
bool isRunning(platform::SqliteConnection& connection, std::string_view table)
{
    const std::lock_guard<std::mutex> lock(g_dropHookMutex);
    return g_runningDrops.count(dropKey(connection, table)) != 0;
}

// A stepped drop of the table, known as running while it lives.
class RunningDrop {
public:
    RunningDrop(platform::SqliteConnection& connection, std::string_view table) : m_key(dropKey(connection, table))
    {
        const std::lock_guard<std::mutex> lock(g_dropHookMutex);
        g_runningDrops.insert(m_key);
    }
    // Runs on an exception too, so a drop that failed halfway no longer counts as running and its
    // remains can be set right.
    ~RunningDrop()
    {
        const std::lock_guard<std::mutex> lock(g_dropHookMutex);
        g_runningDrops.erase(m_key);
    }
    // A copy would erase the shared key when it is destroyed, while the drop is still running.
    RunningDrop(const RunningDrop&) = delete;
    RunningDrop& operator=(const RunningDrop&) = delete;

private:
    std::pair<std::string, std::string> m_key;
};

// The hook is copied under the lock and called after it is released: the mutex is not recursive,
// and a hook that replaces itself or asks for an interrupted drop to be finished would otherwise
// lock up.
void stepDone(ColumnDropStage stage)
{
    std::function<void(ColumnDropStage)> hook;
    {
        const std::lock_guard<std::mutex> lock(g_dropHookMutex);
        hook = g_dropHook;
    }
    if (hook)
        hook(stage);
}

// The parts of a stepped drop, named after the table as its indexes are ("." is in no name).
std::string droppingTable(std::string_view table)
{
    // For Orders the new table is "Orders.column drop", and after the swap the old one is
    // "Orders.column dropped". Trigger names start with the first of these, so the names alone
    // tell what stage a drop reached.
    return PhysicalIndexName(table, "column drop");
}
std::string droppedTable(std::string_view table)
{
    return PhysicalIndexName(table, "column dropped");
}
// The triggers of a stepped drop on the table: their names begin "<table>.column drop".
std::vector<std::string> dropTriggerNames(platform::SqliteConnection& connection, std::string_view table)
{
    // Compared by substr and not by LIKE, where "_" or "%" in a table name would act as a
    // wildcard.
    const std::string prefix = droppingTable(table);
    std::vector<std::string> names;
    auto statement = connection.Acquire(
        "SELECT name FROM sqlite_master WHERE type = 'trigger' AND substr(name, 1, length(?1)) = ?1 COLLATE NOCASE");
    statement->BindText(1, prefix);
    while (statement->Step())
        names.emplace_back(statement->ColumnText(0));
    statement->Reset();
    return names;
}

void dropTriggers(platform::SqliteConnection& connection, std::string_view table)
{
    // The names are collected before the first DROP, so no read of sqlite_master is open while the
    // schema changes. Cutting "Orders." off lets QuotedIndexName check the two parts and join them
    // again.
    for (const std::string& name : dropTriggerNames(connection, table))
        connection.Exec("DROP TRIGGER IF EXISTS " + QuotedIndexName(table, name.substr(table.size() + 1)));
}

bool triggerExists(platform::SqliteConnection& connection, std::string_view table)
{
    return !dropTriggerNames(connection, table).empty();
}

// One statement in a scope of its own, named as the layer's other scopes are.
template <class Work> void inScope(platform::SqliteConnection& connection, const char* name, Work&& work)
{
    // Outside a transaction the savepoint starts one and its release commits it, which makes each
    // scope a write of its own. The release is inside the try, so a commit that fails is rolled
    // back as well.
    connection.Savepoint(name);
    try {
        work();
        connection.ReleaseSavepoint(name);
    } catch (...) {
        try {
            connection.RollbackSavepoint(name);
        } catch (...) {
        }
        throw;
    }
}

// Paces the steps: each takes about the target, whatever the width of a row or the disk.
class StepPace {
public:
    StepPace()
    {
        const std::lock_guard<std::mutex> lock(g_dropHookMutex);
        // Read once, so a change of the fixed size affects later drops and not a pace already
        // made.
        m_fixed = g_fixedStepRows;
        if (m_fixed > 0)
            m_rows = m_fixed;
    }
    long long Rows() const { return m_rows; }
    // Scales the next step by how far this one was from the target: 2000 rows in 80 ms give 2000 *
    // 20 / 80 = 500 rows. With a fixed size the measurement is ignored.
    void Took(std::chrono::steady_clock::duration spent)
    {
        if (m_fixed > 0)
            return;
        // The floor of 0.5 ms keeps a step too short to measure from dividing by zero, and limits
        // growth to fortyfold at once.
        const double ms = std::max(0.5, std::chrono::duration<double, std::milli>(spent).count());
        const double next = static_cast<double>(m_rows) * kColumnDropStepMs / ms;
        // At least 100 rows keep the work moving on a slow disk; at most 200000 keep one very
        // quick step from making the next far too long.
        m_rows = std::clamp(static_cast<long long>(next), 100LL, 200000LL);
    }

private:
    long long m_rows = 2000;
    long long m_fixed = 0;
};

// Deletes the table's rows in paced steps, then the empty table.
void clearInSteps(platform::SqliteConnection& connection, const std::string& quoted, const char* rowid)
{
    StepPace pace;
    // The limit stands in a subquery because SQLite accepts LIMIT directly on DELETE only when
    // built with that option.
    auto remove = connection.Prepare("DELETE FROM " + quoted + " WHERE " + rowid + " IN (SELECT " + rowid + " FROM " +
                                     quoted + " ORDER BY " + rowid + " LIMIT ?)");
    for (;;) {
        const auto start = std::chrono::steady_clock::now();
        remove->BindInt64(1, pace.Rows());
        remove->Run();
        remove->Reset();
        pace.Took(std::chrono::steady_clock::now() - start);
        // Taken before the hook runs, since a write by the hook on this connection would change
        // the count.
        const int removed = connection.Changes();
        stepDone(ColumnDropStage::Cleared);
        // The end is the first pass that removes nothing: 2500 rows at a fixed 1000 go as 1000,
        // 1000, 500 and 0, and the hook is told of each pass.
        if (removed == 0)
            break;
    }
    remove.reset();
    connection.Exec("DROP TABLE " + quoted);
}

// A name for the rowid that no column of the table takes; null when all three are taken.
const char* rowidAlias(const std::vector<TableColumn>& columns)
{
    // A real column with one of these names hides the alias, and the copy would then match rows by
    // that column's values. A table with a column "_rowid_" gets "oid".
    for (const char* alias : {"_rowid_", "oid", "rowid"})
        if (std::none_of(columns.begin(), columns.end(),
                         [&](const TableColumn& c) { return foundation::EqualsIgnoringCase(c.name, alias); }))
            return alias;
    return nullptr;
}

} // namespace

// A step that has already copied the old hook may still call it after this returns.
void SetColumnDropStepHook(std::function<void(ColumnDropStage)> hook)
{
    const std::lock_guard<std::mutex> lock(g_dropHookMutex);
    g_dropHook = std::move(hook);
}

void SetColumnDropStepRows(long long rows)
{
    const std::lock_guard<std::mutex> lock(g_dropHookMutex);
    g_fixedStepRows = rows;
}

void FinishInterruptedColumnDrops(platform::SqliteConnection& connection)
{
    // The repair works through commits of its own, which a read-only file does not allow and an
    // open transaction would hold back until its end.
    if (connection.IsReadOnly() || connection.InTransaction())
        return;
    // A part's name is "<table>.column drop..." ("." is in no table's own name).
    std::vector<std::string> tables;
    {
        // The first half finds tables by the triggers left on them, the second by the part tables
        // themselves, cutting "Orders.column dropped" to "Orders". UNION returns a table found
        // both ways once.
        auto list = connection.Acquire(
            "SELECT DISTINCT tbl_name FROM sqlite_master WHERE name LIKE '%.column drop%' AND tbl_name NOT LIKE '%.column drop%'"
            " UNION SELECT substr(name, 1, instr(name, '.column drop') - 1) FROM sqlite_master WHERE type = 'table' AND"
            " name LIKE '%.column drop%'");
        while (list->Step())
            tables.emplace_back(list->ColumnText(0));
        list->Reset();
    }
    // Runs after the list is complete and its statement reset, because each repair changes the
    // schema that was being read.
    for (const std::string& table : tables)
        if (!table.empty())
            FinishInterruptedColumnDrop(connection, table);
}

bool FinishInterruptedColumnDrop(platform::SqliteConnection& connection, std::string_view table)
{
    // The tables and triggers of a running drop look just like remains; removing them would pull
    // the new table away from under it.
    if (isRunning(connection, table))
        return false;
    const std::string dropping = droppingTable(table);
    const std::string dropped = droppedTable(table);
    const bool building = TableExists(connection, dropping);
    const bool swapped = TableExists(connection, dropped);
    if (!building && !swapped && !triggerExists(connection, table))
        return false;
    // When only the "column dropped" table is left, the swap was already committed: the new table
    // bears the name and has the indexes, so there is nothing to undo and only old rows to clear.
    if (building || !swapped) {
        // Stopped before the names changed: the table is whole but for its indexes, which the new
        // one holds under their names; they come back to it and the new one goes.
        inScope(connection, "dao_column_drop_undo", [&] {
            // Left in place, the triggers would make writes to the table fail, as they name the
            // table dropped below.
            dropTriggers(connection, table);
            std::vector<TableIndex> indexes;
            if (building) {
                // Read before the DROP, which removes these indexes with their table; only then
                // are their names free for the old table again.
                indexes = readIndexes(connection, dropping, table);
                connection.Exec("DROP TABLE " + QuotedIndexName(table, "column drop"));
            }
            for (const TableIndex& index : indexes)
                connection.Exec(createIndexSql(table, index));
        });
    }
    if (swapped) {
        const std::vector<TableColumn> columns = ReadColumns(connection, dropped);
        // Worked out from the old table, which still has the dropped columns, one of which may
        // hide an alias.
        const char* rowid = rowidAlias(columns);
        const std::string quoted = QuotedIndexName(table, "column dropped");
        if (rowid)
            clearInSteps(connection, quoted, rowid);
        else
            connection.Exec("DROP TABLE " + quoted);
    }
    return true;
}

void DropColumnInSteps(platform::SqliteConnection& connection, std::string_view table, std::string_view column)
{
    DropColumnsInSteps(connection, table, {std::string(column)});
}

void DropColumnsInSteps(platform::SqliteConnection& connection, std::string_view table,
                        const std::vector<std::string>& dropped)
{
    const std::string quoted = daosql::QuoteName(table);
    const auto isDropped = [&](const std::string& name) {
        return std::any_of(dropped.begin(), dropped.end(),
                           [&](const std::string& d) { return foundation::EqualsIgnoringCase(d, name); });
    };
    // One by one, in the order given, each with the errors of one statement.
    const auto inOneStatement = [&] {
        for (const std::string& column : dropped)
            connection.Exec("ALTER TABLE " + quoted + " DROP COLUMN " + daosql::QuoteName(column));
    };
    // Nothing is touched for an empty list, not even the remains of an earlier drop.
    if (dropped.empty())
        return;
    // Inside the caller's transaction no step could commit, so the steps would free nothing for
    // other writers.
    if (connection.InTransaction()) {
        inOneStatement();
        return;
    }
    // Has to come before `running` is made: with the table marked as running, the call would
    // return at once and leave the old parts in the way of the new ones.
    FinishInterruptedColumnDrop(connection, table);
    const RunningDrop running(connection, table);

    const std::vector<TableColumn> columns = ReadColumns(connection, table);
    const char* rowid = rowidAlias(columns);
    const auto kept = std::count_if(columns.begin(), columns.end(), [&](const TableColumn& c) { return !isDropped(c.name); });
    // Each name must match one column and stand in the list once. {"Note", "note"} fails the test
    // and goes to the plain statements, where the second one brings SQLite's own error.
    const bool allThere = std::all_of(dropped.begin(), dropped.end(), [&](const std::string& d) {
        return std::count_if(columns.begin(), columns.end(),
                             [&](const TableColumn& c) { return foundation::EqualsIgnoringCase(c.name, d); }) == 1 &&
               std::count_if(dropped.begin(), dropped.end(),
                             [&](const std::string& o) { return foundation::EqualsIgnoringCase(o, d); }) == 1;
    });
    const bool keyed = std::any_of(columns.begin(), columns.end(), [](const TableColumn& c) { return c.primaryKey; });
    // `kept` below 1 would leave a table without columns. Nothing has been changed yet, so the
    // plain statements meet the table as it was and report in their own words.
    if (!allThere || keyed || !rowid || kept < 1 || HasAutoIncrement(connection, table)) {
        inOneStatement();
        return;
    }
    std::vector<TableIndex> indexes;
    std::string defs, names, values, assignments;
    // Collects everything the steps need before the first write. Any refusal in here, the
    // "indexed" one included, ends in the catch below and only means the plain way is taken.
    try {
        indexes = readIndexes(connection, table);
        for (const TableIndex& index : indexes)
            for (const IndexColumn& c : index.columns)
                if (isDropped(c.name))
                    throw daosql::SqlError{jet::kSyntaxError, "indexed"};
        for (const TableColumn& c : columns) {
            if (isDropped(c.name))
                continue;
            const std::string name = daosql::QuoteName(c.name);
            defs += (defs.empty() ? "" : ", ") + rebuiltColumnDefinition(table, c, false);
            names += name + ", ";
            values += "NEW." + name + ", ";
            assignments += (assignments.empty() ? "" : ", ") + name + " = NEW." + name;
        }
    } catch (const daosql::SqlError&) {
        inOneStatement();
        return;
    }
    // The rowid is copied by name so that a row has the same one in both tables; the triggers and
    // the copy steps match rows by it alone.
    names += rowid;
    values += std::string("NEW.") + rowid;
    const std::string target = QuotedIndexName(table, "column drop");
    const std::string old = QuotedIndexName(table, "column dropped");
    const std::string newRow = std::string(" WHERE ") + rowid + " = NEW." + rowid;

    // The new table and its indexes (the old table's, under their names), and the triggers that
    // carry every later write of the old table's rows over: a unique index holds through them.
    inScope(connection, "dao_column_drop_begin", [&] {
        connection.Exec("CREATE TABLE " + target + " (" + defs + ")");
        for (const TableIndex& index : indexes) {
            // Index names are unique within the file, so the old index must go before the new
            // table's can take its name. Until the swap the old table is read without it.
            connection.Exec("DROP INDEX " + QuotedIndexName(table, index.name));
            connection.Exec(createIndexOn(target, table, index));
        }
        // The old table's unique indexes are gone: it stays unique through triggers of its own,
        // which scan it (only another program writes a series while its column is dropped).
        for (const TableIndex& index : indexes) {
            if (!index.unique)
                continue;
            std::string same, columnsOf;
            for (const IndexColumn& c : index.columns) {
                const std::string name = daosql::QuoteName(c.name);
                // For an index on A and B the condition reads A = NEW.A AND B = NEW.B. A null
                // compares equal to nothing, so rows with a null in an indexed column do not
                // clash, just as in a unique index.
                same += " AND " + name + " = NEW." + name;
                columnsOf += (columnsOf.empty() ? "" : ", ") + name;
            }
            const std::string refuse = " BEGIN SELECT RAISE(ABORT, 'UNIQUE constraint failed'); END";
            connection.Exec("CREATE TRIGGER " + QuotedIndexName(table, "column drop unique insert " + index.name) +
                            " BEFORE INSERT ON " + quoted + " WHEN EXISTS (SELECT 1 FROM " + quoted + " WHERE 1" +
                            same + ")" + refuse);
            connection.Exec("CREATE TRIGGER " + QuotedIndexName(table, "column drop unique update " + index.name) +
                            " BEFORE UPDATE OF " + columnsOf + " ON " + quoted + " WHEN EXISTS (SELECT 1 FROM " +
                            quoted + " WHERE " + rowid + " <> NEW." + rowid + same + ")" + refuse);
        }
        // A new row goes over at once, whether or not the copying has reached its rowid yet.
        connection.Exec("CREATE TRIGGER " + QuotedIndexName(table, "column drop insert") + " AFTER INSERT ON " + quoted +
                        " BEGIN INSERT INTO " + target + " (" + names + ") VALUES (" + values + "); END");
        // Three cases in one trigger: a changed rowid removes the row under its old number, a row
        // already copied is updated, and one not copied yet is inserted whole, after which the
        // copy passes it by.
        connection.Exec("CREATE TRIGGER " + QuotedIndexName(table, "column drop update") + " AFTER UPDATE ON " + quoted +
                        " BEGIN DELETE FROM " + target + " WHERE " + rowid + " = OLD." + rowid + " AND OLD." + rowid +
                        " <> NEW." + rowid + "; UPDATE " + target + " SET " + assignments + newRow + "; INSERT INTO " +
                        target + " (" + names + ") SELECT " + values + " WHERE NOT EXISTS (SELECT 1 FROM " + target +
                        newRow + "); END");
        // For a row not copied yet this finds nothing, and the copy will not meet the row either.
        connection.Exec("CREATE TRIGGER " + QuotedIndexName(table, "column drop delete") + " AFTER DELETE ON " + quoted +
                        " BEGIN DELETE FROM " + target + " WHERE " + rowid + " = OLD." + rowid + "; END");
    });
    stepDone(ColumnDropStage::Prepared);

    // The rows in steps of rowids; a row a trigger carried over already is not copied again.
    {
        StepPace pace;
        // Finds the last rowid of the step: with 1000 rows per step, OFFSET 999 gives the 1000th
        // rowid after `from`, so gaps in the numbering do not make steps smaller.
        auto bound = connection.Prepare("SELECT " + std::string(rowid) + " FROM " + quoted + " WHERE " + rowid +
                                        " > ? ORDER BY " + rowid + " LIMIT 1 OFFSET ?");
        auto copy = connection.Prepare("INSERT INTO " + target + " (" + names + ") SELECT " + names + " FROM " +
                                       quoted + " AS o WHERE " + rowid + " > ? AND " + rowid +
                                       " <= ? AND NOT EXISTS (SELECT 1 FROM " + target + " AS n WHERE n." + rowid +
                                       " = o." + rowid + ")");
        // Rowids can be negative, so the start lies at the bottom of the range and not at 0.
        std::int64_t from = std::numeric_limits<std::int64_t>::min();
        for (;;) {
            bound->BindInt64(1, from);
            bound->BindInt64(2, pace.Rows() - 1);
            const bool more = bound->Step();
            // Fewer rows than a full step are left when no bound is found; the last step then runs
            // to the top of the range.
            const std::int64_t to = more ? bound->ColumnInt64(0) : std::numeric_limits<std::int64_t>::max();
            bound->Reset();
            // The clock starts after the bound is found, so the pace follows the time spent
            // writing.
            const auto start = std::chrono::steady_clock::now();
            copy->BindInt64(1, from);
            copy->BindInt64(2, to);
            // If this throws, the steps already committed stay, with the triggers keeping them
            // current, until FinishInterruptedColumnDrop undoes the drop.
            copy->Run();
            copy->Reset();
            pace.Took(std::chrono::steady_clock::now() - start);
            stepDone(ColumnDropStage::Copied);
            if (!more)
                break;
            from = to;
        }
    }

    // The names change in one write; the old rows go in steps after.
    inScope(connection, "dao_column_drop_swap", [&] {
        // The triggers go in the same scope as the renames, so no other connection's write can
        // fall between losing them and the new table taking over. The renames would otherwise
        // carry them along on the old table.
        dropTriggers(connection, table);
        // The old table moves aside first to free the name. From the commit on, an interruption
        // leaves only old rows to clear.
        connection.Exec("ALTER TABLE " + quoted + " RENAME TO " + old);
        connection.Exec("ALTER TABLE " + target + " RENAME TO " + quoted);
    });
    stepDone(ColumnDropStage::Swapped);
    // The old table kept all its columns, so the alias chosen at the start still holds.
    clearInSteps(connection, old, rowid);
}

} // namespace foundation::daoschema
