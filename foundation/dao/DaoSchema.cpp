#include "foundation/dao/DaoSchema.h"

#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoSql.h"
#include "foundation/text/StringHelpers.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteError.h"

#include <charconv>

namespace foundation::daoschema {

namespace {

bool isTextType(int adoType)
{
    return adoType == 130 || adoType == 203 || adoType == 72;
}

[[noreturn]] void refuseRebuild(std::string_view table)
{
    throw daosql::SqlError{jet::kSyntaxError, "The table '" + std::string(table) + "' cannot be rebuilt."};
}

// A default as the layer writes them: a plain number.
bool isPlainNumber(std::string_view text)
{
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

struct IndexColumn {
    std::string name;
    bool descending = false;
};

struct TableIndex {
    std::string name; // without the "<table>." prefix
    bool unique = false;
    std::vector<IndexColumn> columns;
};

// The table's indexes made by CREATE INDEX, read through the catalogue functions.
std::vector<TableIndex> readIndexes(platform::SqliteConnection& connection, std::string_view table)
{
    std::vector<TableIndex> indexes;
    std::vector<std::string> physical;
    {
        auto list = connection.Acquire("SELECT name, \"unique\", origin, partial FROM pragma_index_list(?)");
        list->BindText(1, table);
        while (list->Step()) {
            if (list->ColumnText(2) != "c")
                continue; // the key and constraints come with the table's own definition
            if (list->ColumnInt64(3) != 0)
                refuseRebuild(table);
            const std::string name(list->ColumnText(0));
            const std::string prefix = std::string(table) + ".";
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

std::string createIndexSql(std::string_view table, const TableIndex& index)
{
    std::string sql = index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
    sql += QuotedIndexName(table, index.name) + " ON " + daosql::QuoteName(table) + " (";
    for (std::size_t i = 0; i < index.columns.size(); ++i) {
        if (i)
            sql += ", ";
        sql += daosql::QuoteName(index.columns[i].name);
        if (index.columns[i].descending)
            sql += " DESC";
    }
    return sql + ")";
}

} // namespace

ColumnType ColumnTypeFromDecl(const char* declaredType)
{
    ColumnType type;
    if (!declaredType)
        return type;
    std::string decl = foundation::Upper(std::string(declaredType));
    long size = 0;
    if (const auto open = decl.find('('); open != std::string::npos) {
        const auto close = decl.find(')', open);
        std::from_chars(decl.data() + open + 1, decl.data() + (close == std::string::npos ? decl.size() : close), size);
        decl.erase(open);
        while (!decl.empty() && decl.back() == ' ')
            decl.pop_back();
    }
    struct Entry {
        const char* decl;
        int adoType;
        DbValue::Kind kind;
    };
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
    for (const Entry& e : kTypes) {
        if (decl == e.decl) {
            type.adoType = e.adoType;
            type.kind = e.kind;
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

std::string ColumnDefinition(const ColumnSpec& column)
{
    std::string def = daosql::QuoteName(column.name);
    int ado = column.adoType;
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
    if (isTextType(ado))
        def += " COLLATE NOCASE";
    return def;
}

bool CanAddColumn(const ColumnSpec& column)
{
    return !column.autoIncrement && (!column.required || column.adoType == 11);
}

std::string PhysicalIndexName(std::string_view table, std::string_view index)
{
    std::string name(table);
    name += '.';
    name += index;
    return name;
}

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

void RebuildWithColumn(platform::SqliteConnection& connection, std::string_view table, const ColumnSpec& column)
{
    const std::vector<TableColumn> columns = ReadColumns(connection, table);
    const bool autoIncrement = HasAutoIncrement(connection, table);
    const std::string quoted = daosql::QuoteName(table);
    const std::string rebuilt = QuotedIndexName(table, "rebuild");

    std::string defs, names;
    bool keyColumn = false;
    for (const TableColumn& c : columns) {
        keyColumn = keyColumn || c.primaryKey;
        std::string def = daosql::QuoteName(c.name);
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
        defs += def + ", ";
        names += daosql::QuoteName(c.name) + ", ";
    }
    defs += ColumnDefinition(column);
    // The rowids go along (an integer key column carries them itself).
    if (keyColumn)
        names.resize(names.size() - 2);
    else
        names += "_rowid_";

    connection.Savepoint("dao_rebuild");
    try {
        const std::vector<TableIndex> indexes = readIndexes(connection, table);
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
        connection.Exec("DROP TABLE " + quoted);
        connection.Exec("ALTER TABLE " + rebuilt + " RENAME TO " + quoted);
        for (const TableIndex& index : indexes)
            connection.Exec(createIndexSql(table, index));
        if (sequence >= 0) {
            auto statement = connection.Acquire("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?");
            statement->BindInt64(1, sequence);
            statement->BindText(2, table);
            statement->Run();
        }
        connection.ReleaseSavepoint("dao_rebuild");
    } catch (...) {
        try {
            connection.RollbackSavepoint("dao_rebuild");
        } catch (...) {
        }
        throw;
    }
}

} // namespace foundation::daoschema
