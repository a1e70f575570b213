/*
 * Edits a table's definition through a handle whose state decides where each change goes. While
 * Prepared, columns, indexes and seeds collect in pending lists; Append hands them to
 * CreateTableNow, which writes columns and indexes under one savepoint and then the seeds. Once
 * Bound, the same calls run as SQL on the database's connection. Changes asked of an unusable
 * handle return quietly, while missing items raise a CDaoException with the operation's tag.
 * WithRetries goes outside Guarded, because the retry loop recognises only the CDaoExceptions that
 * Guarded makes.
 */
#include "foundation/dao/DaoTableDef.h"

#include "foundation/dao/DaoDatabase.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoSql.h"
#include "foundation/dao/DaoSupport.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteError.h"

#include <algorithm>

namespace dao = foundation::dao;
namespace daosql = foundation::daosql;
namespace daoschema = foundation::daoschema;
namespace jet = foundation::jet;

namespace {

// Folds ASCII letters only, as SQLite does when it compares identifiers; other bytes stay as they
// are, whatever the locale.
std::string lower(std::string_view text)
{
    std::string out(text);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool sameName(std::string_view a, std::string_view b)
{
    return lower(a) == lower(b);
}

// A primary index is written as a plain unique index, not as a PRIMARY KEY. Fields A and B, the
// second descending, give the list (A, B DESC) with both names quoted.
std::string createIndexSql(const std::string& table, const CDaoIndexInfo& info)
{
    std::string sql = (info.primary || info.unique) ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
    sql += daoschema::QuotedIndexName(table, info.name);
    sql += " ON " + daosql::QuoteName(table) + " (";
    for (std::size_t i = 0; i < info.fields.size(); ++i) {
        if (i)
            sql += ", ";
        sql += daosql::QuoteName(info.fields[i].name);
        if (info.fields[i].descending)
            sql += " DESC";
    }
    sql += ")";
    return sql;
}

} // namespace

CDaoTableDef::CDaoTableDef(CDaoDatabase* database) : m_database(database) {}

CDaoTableDef::~CDaoTableDef() = default;

bool CDaoTableDef::Usable() const
{
    return IsOpen() && m_database && m_database->Connection();
}

// Leaves m_name in place: ColumnNames still reads that table for a closed handle, which lets
// HasField answer after Close.
void CDaoTableDef::Release()
{
    m_state = State::Closed;
    m_linked = false;
    m_pendingColumns.clear();
    m_pendingIndexes.clear();
    m_pendingSeeds.clear();
}

// Does nothing on a handle that is already open, so it must be closed before it can move to
// another table.
void CDaoTableDef::Open(const std::string& name)
{
    if (name.empty() || IsOpen())
        return;
    const dao::SlowOperationTimer timer("OTB");
    if (!m_database || !m_database->IsCatalogAvailable())
        return;
    m_name = name;
    bool found = false;
    // Asked first, since a deferred table is absent from the file and TableExists could not find
    // it.
    if (m_database->IsDeferredTable(name)) {
        m_state = State::Deferred;
        found = true;
    } else if (daosql::IsValidName(name)) {
        found = dao::Guarded("DTOpen", [&] { return daoschema::TableExists(*m_database->Connection(), name); });
        if (found)
            m_state = State::Bound;
    }
    if (!found)
        ThrowDaoException(jet::kItemNotFound, foundation::jettext::kItemNotFound, "DTOpen");
    timer.Done();
}

void CDaoTableDef::Close()
{
    const dao::SlowOperationTimer timer("CLT");
    Release();
    timer.Done();
}

// Nothing reaches the file here, and whether the name is free is left to Append. An open table or
// pending definition held before is let go first.
void CDaoTableDef::Create(const std::string& name, long, const std::string& sourceTable, const std::string& connect)
{
    if (name.empty())
        return;
    const dao::SlowOperationTimer timer("CRT");
    Release();
    m_name = name;
    m_state = State::Prepared;
    m_linked = !sourceTable.empty() && !connect.empty();
    timer.Done();
}

// Serves Append and the first CreateField on a Deferred table. m_pendingColumns must not be empty,
// as SQLite needs at least one column. If a statement fails, the exception leaves before the
// members change, so the pending lists are intact for another attempt.
void CDaoTableDef::CreateTableNow(const char* operation)
{
    auto& connection = *m_database->Connection();
    dao::Guarded(operation, [&] {
        std::string sql = "CREATE TABLE " + daosql::QuoteName(m_name) + " (";
        for (std::size_t i = 0; i < m_pendingColumns.size(); ++i)
            sql += (i ? ", " : "") + daoschema::ColumnDefinition(m_pendingColumns[i]);
        sql += ")";
        m_database->PrepareForWrite();
        // Ties the table to its indexes: when the second of two indexes fails, the table and the
        // first index go too, and a retry meets no half-made table.
        connection.Savepoint("dao_create");
        try {
            connection.Exec(sql);
            for (const CDaoIndexInfo& index : m_pendingIndexes)
                connection.Exec(createIndexSql(m_name, index));
            connection.ReleaseSavepoint("dao_create");
        } catch (...) {
            connection.RollbackSavepoint("dao_create");
            throw;
        }
    });
    m_database->RemoveDeferredTable(m_name);
    // Must be Bound before the seeds are applied; in Prepared, SetFieldAutoIncrementSeed would
    // only put each one back on the pending list.
    m_state = State::Bound;
    m_pendingColumns.clear();
    m_pendingIndexes.clear();
    auto seeds = std::move(m_pendingSeeds);
    m_pendingSeeds.clear();
    for (const auto& [column, seed] : seeds)
        SetFieldAutoIncrementSeed(column, seed);
}

void CDaoTableDef::Append()
{
    if (m_state != State::Prepared || !Usable())
        return;
    const dao::SlowOperationTimer timer("APP");
    if (m_linked)
        ThrowDaoException(jet::kNotCapable, foundation::jettext::kNotCapable, "DTAppend");
    // The existence test is part of the retried step because another connection may create the
    // table between two attempts.
    dao::WithRetries(dao::RetrySet::B, nullptr, [&] {
        const bool exists = dao::Guarded("DTAppend", [&] {
            daosql::QuoteName(m_name);
            return daoschema::TableExists(*m_database->Connection(), m_name) || m_database->IsDeferredTable(m_name);
        });
        if (exists)
            ThrowDaoException(jet::kTableExists, "Table '" + m_name + "' already exists.", "DTAppend");
        if (m_pendingColumns.empty()) {
            m_database->AddDeferredTable(m_name);
            m_state = State::Deferred;
        } else {
            CreateTableNow("DTAppend");
        }
    });
    timer.Done();
}

void CDaoTableDef::CreateField(const std::string& rawName, short type, long size, long attributes, bool required)
{
    const std::string name = StripBrackets(rawName);
    if (name.empty() || !Usable())
        return;
    daoschema::ColumnSpec column;
    column.name = name;
    column.adoType = type;
    column.size = size;
    column.autoIncrement = (attributes & 0x1) != 0;
    column.required = required && type != 11;
    // Done before the switch, so a refused column stops here and cannot enter the pending list and
    // make a later Append fail.
    dao::Guarded("DTCreateF", [&] {
        daoschema::ColumnDefinition(column); // checks the name and the type
    });
    switch (m_state) {
    case State::Prepared:
        for (const auto& pending : m_pendingColumns)
            if (sameName(pending.name, name))
                ThrowDaoException(jet::kDuplicateField, foundation::jettext::kDuplicateField, "DTCreateF");
        m_pendingColumns.push_back(column);
        break;
    case State::Deferred:
        // Replaces the list instead of adding to it: if creating the table with column A failed, A
        // is still pending, and a later call for B must build a table with B alone.
        m_pendingColumns.assign(1, column);
        CreateTableNow("DTCreateF");
        break;
    case State::Bound:
        dao::Guarded("DTCreateF", [&] {
            auto& connection = *m_database->Connection();
            m_database->PrepareForWrite();
            // SQLite's ADD COLUMN cannot take every column, a primary key for one; those need the
            // table rebuilt.
            if (daoschema::CanAddColumn(column))
                connection.Exec("ALTER TABLE " + daosql::QuoteName(m_name) + " ADD COLUMN " +
                                daoschema::ColumnDefinition(column));
            else
                daoschema::RebuildWithColumn(connection, m_name, column);
        });
        break;
    case State::Closed:
        break;
    }
}

// Carries allowZeroLength over as bit 0x4: attributes 1 with the flag set become 5, in which 0x1
// still marks auto-increment.
void CDaoTableDef::CreateFieldFromInfo(const CDaoFieldInfo& info)
{
    CreateField(info.name, info.type, info.size, info.attributes | (info.allowZeroLength ? 0x4 : 0), info.required);
}

// Columns must exist before an index names them; for a Prepared table they are looked up in the
// pending list. A Deferred table has none, so no index can be made on it yet. An index without
// fields is ignored.
void CDaoTableDef::CreateIndex(const CDaoIndexInfo& info)
{
    if (!Usable() || info.fields.empty())
        return;
    const dao::SlowOperationTimer timer("CRI");
    dao::WithRetries(dao::RetrySet::CreateIndex, nullptr, [&] {
        // A trial build whose text is dropped: it raises errors for bad names now, so a Prepared
        // table refuses them here and not at Append.
        dao::Guarded("DTCreateI", [&] {
            daosql::QuoteName(info.name);
            createIndexSql(m_name, info);
        });
        for (const CDaoIndexFieldInfo& field : info.fields)
            if (!ColumnExists(field.name, "DTCreateI"))
                ThrowColumnNotFound("DTCreateI");
        if (m_state == State::Prepared) {
            for (const auto& pending : m_pendingIndexes)
                if (sameName(pending.name, info.name))
                    ThrowDaoException(jet::kIndexExists, "Index already exists.", "DTCreateI");
            m_pendingIndexes.push_back(info);
            return;
        }
        dao::Guarded("DTCreateI", [&] {
            m_database->PrepareForWrite();
            m_database->Connection()->Exec(createIndexSql(m_name, info));
        });
    });
    timer.Done();
}

void CDaoTableDef::DeleteField(const std::string& name)
{
    DeleteFields({name});
}

// The names are all looked up before the first change: with A present and B missing, the call
// throws and A stays. A Deferred table has no columns and fails this lookup, which leaves the else
// branch to Bound tables.
void CDaoTableDef::DeleteFields(const std::vector<std::string>& names)
{
    if (!Usable() || names.empty() ||
        std::any_of(names.begin(), names.end(), [](const std::string& name) { return name.empty(); }))
        return;
    const dao::SlowOperationTimer timer("DLF");
    for (const std::string& name : names)
        if (!ColumnExists(name, "DTDelF"))
            ThrowColumnNotFound("DTDelF");
    if (m_state == State::Prepared) {
        for (const std::string& name : names)
            std::erase_if(m_pendingColumns, [&](const auto& c) { return sameName(c.name, name); });
    } else {
        dao::Guarded("DTDelF", [&] {
            m_database->PrepareForWrite();
            // In steps: a column of a long table is not dropped in one write that keeps every other
            // writer of the program waiting for the file as long.
            daoschema::DropColumnsInSteps(*m_database->Connection(), m_name, names);
        });
    }
    timer.Done();
}

// For a Bound table the engine finds out whether the index exists, and Guarded turns its refusal
// into a CDaoException; the other two states have to raise the error themselves.
void CDaoTableDef::DeleteIndex(const std::string& name)
{
    if (!Usable())
        return;
    const dao::SlowOperationTimer timer("DLI");
    if (m_state == State::Prepared) {
        const auto before = m_pendingIndexes.size();
        // Erasing an unknown name is no error in itself, so the sizes before and after tell
        // whether the index was there.
        std::erase_if(m_pendingIndexes, [&](const auto& i) { return sameName(i.name, name); });
        if (before == m_pendingIndexes.size())
            ThrowDaoException(jet::kItemNotFound, foundation::jettext::kItemNotFound, "DTDelI");
    } else {
        if (m_state == State::Deferred)
            ThrowDaoException(jet::kItemNotFound, foundation::jettext::kItemNotFound, "DTDelI");
        dao::Guarded("DTDelI", [&] {
            m_database->PrepareForWrite();
            m_database->Connection()->Exec("DROP INDEX " + daoschema::QuotedIndexName(m_name, name));
        });
    }
    timer.Done();
}

// A Deferred table falls through to an empty list, which makes ColumnExists false for any name.
// Nothing is cached, so a Bound table is read from the file at each call.
std::vector<std::string> CDaoTableDef::ColumnNames(const char* operation)
{
    std::vector<std::string> names;
    if (m_state == State::Prepared) {
        for (const auto& c : m_pendingColumns)
            names.push_back(c.name);
    } else if (m_state == State::Bound || (m_state == State::Closed && !m_name.empty())) {
        if (!m_database || !m_database->Connection())
            return names;
        dao::Guarded(operation, [&] {
            for (auto& c : daoschema::ReadColumns(*m_database->Connection(), m_name))
                names.push_back(std::move(c.name));
        });
    }
    return names;
}

bool CDaoTableDef::ColumnExists(const std::string& name, const char* operation)
{
    for (const auto& column : ColumnNames(operation))
        if (sameName(column, name))
            return true;
    return false;
}

void CDaoTableDef::ThrowColumnNotFound(const char* operation)
{
    ThrowDaoException(jet::kItemNotFound, foundation::jettext::kItemNotFound, operation);
}

short CDaoTableDef::GetFieldCount()
{
    if (!Usable())
        return 0;
    return static_cast<short>(ColumnNames("DTFCount").size());
}

// The reset comes first, so a bad index leaves the defaults: with three columns, index 3 fills
// nothing. On success name, type and position are set and the other members keep their defaults.
void CDaoTableDef::GetFieldInfo(int index, CDaoFieldInfo& info)
{
    info = CDaoFieldInfo();
    if (!m_database || !m_database->Connection() || index < 0)
        return;
    if (m_state == State::Prepared) {
        if (static_cast<std::size_t>(index) < m_pendingColumns.size()) {
            const auto& c = m_pendingColumns[static_cast<std::size_t>(index)];
            info.name = c.name;
            info.type = static_cast<short>(c.adoType);
            info.ordinalPosition = static_cast<short>(index);
        }
        return;
    }
    dao::Guarded("DTGetFI", [&] {
        const auto columns = daoschema::ReadColumns(*m_database->Connection(), m_name);
        if (static_cast<std::size_t>(index) < columns.size()) {
            const auto& c = columns[static_cast<std::size_t>(index)];
            info.name = c.name;
            info.type = static_cast<short>(daoschema::ColumnTypeFromDecl(c.declaredType.c_str()).adoType);
            info.ordinalPosition = static_cast<short>(index);
        }
    });
}

bool CDaoTableDef::HasField(const std::string& name)
{
    if (name.empty())
        return false;
    return dao::WithRetries(dao::RetrySet::HasField, nullptr, [&] { return ColumnExists(name, "DTHasF"); });
}

void CDaoTableDef::RenameField(const std::string& rawOld, const std::string& rawNew)
{
    const std::string oldName = StripBrackets(rawOld);
    const std::string newName = StripBrackets(rawNew);
    if (oldName.empty() || newName.empty() || !Usable())
        return;
    const dao::SlowOperationTimer timer("RENF");
    if (!ColumnExists(oldName, "DTRenameF"))
        ThrowColumnNotFound("DTRenameF");
    dao::Guarded("DTRenameF", [&] {
        // Quoted ahead of the Prepared branch, so that a bad new name is refused for a pending
        // column as well.
        const std::string quotedNew = daosql::QuoteName(newName);
        if (m_state == State::Prepared) {
            for (auto& c : m_pendingColumns)
                if (sameName(c.name, oldName))
                    c.name = newName;
            return;
        }
        m_database->PrepareForWrite();
        m_database->Connection()->Exec("ALTER TABLE " + daosql::QuoteName(m_name) + " RENAME COLUMN " +
                                       daosql::QuoteName(oldName) + " TO " + quotedNew);
    });
    timer.Done();
}

void CDaoTableDef::SetFieldAllowZeroLength(const std::string& rawName, bool)
{
    const std::string name = StripBrackets(rawName);
    if (name.empty() || !Usable())
        return;
    if (!ColumnExists(name, "DTSFPAZL"))
        ThrowColumnNotFound("DTSFPAZL");
}

// Reports the next number without using it up. On a Prepared table a seed set earlier wins, and an
// auto-increment column without one starts at 1.
long CDaoTableDef::GetFieldAutoIncrementSeed(const std::string& rawName)
{
    const std::string name = StripBrackets(rawName);
    if (name.empty() || !Usable())
        return 0;
    if (m_state == State::Prepared) {
        for (const auto& [column, seed] : m_pendingSeeds)
            if (sameName(column, name))
                return seed;
        for (const auto& c : m_pendingColumns)
            if (sameName(c.name, name) && c.autoIncrement)
                return 1;
        ThrowColumnNotFound("DTGFPAIS");
    }
    return dao::Guarded("DTGFPAIS", [&]() -> long {
        auto& connection = *m_database->Connection();
        // SQLite allows AUTOINCREMENT only on the integer primary key, so the key of such a table
        // is the column meant. A missing column leaves isKey false and fails like an ordinary one.
        bool isKey = false;
        for (const auto& c : daoschema::ReadColumns(connection, m_name))
            if (sameName(c.name, name))
                isKey = c.primaryKey;
        if (!isKey || !daoschema::HasAutoIncrement(connection, m_name))
            ThrowColumnNotFound("DTGFPAIS");
        // The next number lies above both the stored sequence and the largest row id: 7 and 9 give
        // 10. With neither present, ifnull makes both 0 and the answer is 1. NOCASE is needed
        // because the handle may spell the table's name in another letter case than the file does.
        auto statement = connection.Acquire(
            "SELECT max(ifnull((SELECT seq FROM sqlite_sequence WHERE name = ?1 COLLATE NOCASE), 0), "
            "ifnull((SELECT max(_rowid_) FROM " +
            daosql::QuoteName(m_name) + "), 0)) + 1");
        statement->BindText(1, m_name);
        statement->Step();
        const long seed = static_cast<long>(statement->ColumnInt64(0));
        // The number is read before this, since Reset gives up the row and ends the SELECT's read.
        statement->Reset();
        return seed;
    });
}

// On a Prepared table the pair is only queued; the column is checked when CreateTableNow calls
// back here with the state Bound.
void CDaoTableDef::SetFieldAutoIncrementSeed(const std::string& rawName, long seed)
{
    const std::string name = StripBrackets(rawName);
    if (name.empty() || !Usable())
        return;
    if (m_state == State::Prepared) {
        m_pendingSeeds.emplace_back(name, seed);
        return;
    }
    dao::Guarded("DTSFPAIS", [&] {
        auto& connection = *m_database->Connection();
        bool isKey = false;
        for (const auto& c : daoschema::ReadColumns(connection, m_name))
            if (sameName(c.name, name))
                isKey = c.primaryKey;
        if (!isKey || !daoschema::HasAutoIncrement(connection, m_name))
            ThrowColumnNotFound("DTSFPAIS");
        m_database->PrepareForWrite();
        // The engine keeps the last number given; the seed is the next one.
        auto update = connection.Acquire("UPDATE sqlite_sequence SET seq = ?1 WHERE name = ?2 COLLATE NOCASE");
        // A seed of 100 is stored as 99. Larger row ids still win: with 150 in the table, the next
        // row gets 151.
        update->BindInt64(1, static_cast<std::int64_t>(seed) - 1);
        update->BindText(2, m_name);
        // SQLite adds a table's row to sqlite_sequence at its first insert, so a new table has
        // nothing to update and needs the row inserted.
        if (update->Run() == 0) {
            auto insert = connection.Acquire("INSERT INTO sqlite_sequence (name, seq) VALUES (?2, ?1)");
            insert->BindInt64(1, static_cast<std::int64_t>(seed) - 1);
            insert->BindText(2, m_name);
            insert->Run();
        }
    });
}
