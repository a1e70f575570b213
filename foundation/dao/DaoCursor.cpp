/*
 * Runs one translated statement and serves its rows by position, reading values as late as it can.
 * Execute chooses between a list of rowids for a writable one-table cursor and a running statement
 * for the others. The moves end in GoTo, which sets the position and steps the statement as far as
 * needed; EnsureRow reads the row when a value is asked for. AddNew and SetValue collect a change
 * in m_pending and m_dirty, Update writes it, and the moves save such a change first.
 */
#include "foundation/dao/DaoCursor.h"

#include "foundation/dao/DaoDatabase.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoSupport.h"
#include "platform/SqliteStatement.h"

#include <sqlite3.h>

#include <cassert>

namespace foundation {

namespace {

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

const DbValue& nullValue()
{
    static const DbValue value = DbValue::Null();
    return value;
}

// Placeholders are bound by position, so pieces must be appended in the order in which their text
// stands in the statement.
void appendParams(std::vector<DbValue>& out, const daosql::SqlPiece& piece)
{
    out.insert(out.end(), piece.params.begin(), piece.params.end());
}

} // namespace

// The database must be open, as its connection is dereferenced here. The statement runs at once,
// so a failing query throws from the constructor.
DaoCursor::DaoCursor(CDaoDatabase& database, daosql::Statement statement, bool readOnly, bool forwardOnly)
    : m_database(database), m_connection(*database.Connection()), m_statement(std::move(statement)),
      m_readOnly(readOnly), m_forwardOnly(forwardOnly)
{
    m_keysetWritable = m_statement.singleTable && !m_readOnly;
    if (m_statement.singleTable)
        m_quotedTable = daosql::QuoteName(m_statement.table);
    Execute();
}

DaoCursor::~DaoCursor() = default;

std::string DaoCursor::ClauseTail() const
{
    // Shared by the keyset and the stream, so both give the same rows in the same order. A
    // negative limit means none.
    std::string sql = " FROM " + m_statement.from.text;
    if (!m_statement.where.empty())
        sql += " WHERE " + m_statement.where.text;
    // Without a sort the rows come in table order.
    sql += " ORDER BY " + (m_statement.orderBy.empty() ? std::string("_rowid_") : m_statement.orderBy.text);
    if (m_statement.limit >= 0)
        sql += " LIMIT " + std::to_string(m_statement.limit);
    return sql;
}

// offset skips a leading rowid that is not a column of the cursor. For an expression, a column of
// another table or a cursor that is not writable, baseName stays empty and SetValue refuses the
// column.
void DaoCursor::ReadColumns(const platform::SqliteStatement& statement, int offset, bool writable)
{
    m_columns.clear();
    for (int i = offset; i < statement.ColumnCount(); ++i) {
        DaoColumn column;
        column.name = statement.ColumnName(i) ? statement.ColumnName(i) : "";
        if (writable) {
            const char* origin = statement.ColumnOriginName(i);
            const char* table = statement.ColumnTableName(i);
            if (origin && table && equalsNoCase(table, m_statement.table))
                column.baseName = origin;
        }
        column.type = daoschema::ColumnTypeFromDecl(statement.ColumnDeclType(i));
        m_columns.push_back(std::move(column));
    }
    m_row.assign(m_columns.size(), DbValue());
    m_pending.assign(m_columns.size(), DbValue());
    m_dirty.assign(m_columns.size(), 0);
}

// Starts afresh but keeps the column list, the lookup and the prepared writes, which depend on the
// statement and not on its rows. A pending change is dropped, not saved: MoveFirst saves it before
// it comes here, Requery does not.
void DaoCursor::Execute()
{
    m_keys.clear();
    m_rows.clear();
    m_stream.reset();
    m_base = 0;
    m_frontier = 0;
    m_done = false;
    m_total = -1;
    m_pos = -1;
    m_rowLoaded = false;
    m_mode = Mode::None;
    m_deletedAt = -1;
    m_recordHistory = !m_forwardOnly;

    const daosql::Statement& st = m_statement;
    if (m_keysetWritable) {
        // The select list's parameters are left out, since the rowid replaces that list in this
        // statement.
        std::vector<DbValue> params;
        appendParams(params, st.from);
        appendParams(params, st.where);
        appendParams(params, st.orderBy);
        auto keys = m_connection.Acquire("SELECT _rowid_" + ClauseTail());
        dao::BindAll(*keys, 1, params);
        while (keys->Step())
            m_keys.push_back(keys->ColumnInt64(0));
        keys->Reset();
        m_recordHistory = true;
        m_done = true;
        // The count is known from the start. With no matching rows it is 0, and both BOF and EOF
        // hold.
        m_frontier = m_total = static_cast<long long>(m_keys.size());
        // The lookup asks for the rowid without the WHERE clause: a row changed so that it no
        // longer matches can still be read until the next Execute.
        if (!m_lookup)
            m_lookup =
                m_connection.Acquire("SELECT " + st.selectList.text + " FROM " + st.from.text + " WHERE _rowid_ = ?");
        if (m_columns.empty())
            ReadColumns(*m_lookup, 0, true);
    } else if (st.singleTable) {
        // Kept as a member: the stream's text bindings point into it while it runs.
        m_streamParams.clear();
        appendParams(m_streamParams, st.selectList);
        appendParams(m_streamParams, st.from);
        appendParams(m_streamParams, st.where);
        appendParams(m_streamParams, st.orderBy);
        m_stream = m_connection.Acquire("SELECT _rowid_, " + st.selectList.text + ClauseTail());
        m_streamOffset = 1;
        dao::BindAll(*m_stream, 1, m_streamParams);
        if (m_columns.empty())
            ReadColumns(*m_stream, 1, false);
    } else {
        m_stream = m_connection.Acquire(st.sql.text);
        m_streamOffset = 0;
        dao::BindAll(*m_stream, 1, st.sql.params);
        if (m_columns.empty())
            ReadColumns(*m_stream, 0, false);
    }
    GoTo(0);
}

void DaoCursor::Requery()
{
    Execute();
}

int DaoCursor::FindColumn(std::string_view name) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (equalsNoCase(m_columns[i].name, name))
            return static_cast<int>(i);
    return -1;
}

void DaoCursor::ReadRow(const platform::SqliteStatement& statement, int offset, std::vector<DbValue>& row) const
{
    row.resize(m_columns.size());
    sqlite3_stmt* handle = statement.Handle();
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const int column = static_cast<int>(i) + offset;
        const DbValue::Kind kind = m_columns[i].type.kind;
        // Numbers in number columns, nearly every cell of a value table, here; the rest as
        // ReadColumn reads them.
        if (kind == DbValue::Kind::Double || kind == DbValue::Kind::Date) {
            sqlite3_value* cell = sqlite3_column_value(handle, column);
            const int stored = sqlite3_value_type(cell);
            if (stored == SQLITE_FLOAT || stored == SQLITE_INTEGER) {
                if (kind == DbValue::Kind::Double)
                    row[i].SetDouble(sqlite3_value_double(cell));
                else
                    row[i].SetDate(sqlite3_value_double(cell));
                continue;
            }
        }
        dao::ReadColumn(statement, column, kind, row[i]);
    }
}

// After a successful step the statement stands on row m_frontier - 1, which is how the readers
// tell whether it is on the current row. At the end the number of rows stepped becomes the total.
bool DaoCursor::StepStream()
{
    if (m_done)
        return false;
    if (!m_stream->Step()) {
        m_done = true;
        m_total = m_frontier;
        m_stream.reset(); // back to the cache, reset: the read ends here
        return false;
    }
    ++m_frontier;
    if (m_recordHistory) {
        if (m_statement.singleTable) {
            m_keys.push_back(m_stream->ColumnInt64(0));
        } else {
            m_rows.emplace_back();
            ReadRow(*m_stream, 0, m_rows.back());
        }
    }
    return true;
}

// Takes a deleted row out of the keyset once the cursor leaves it. Later rows move up by one, and
// so must the target: with row 2 deleted, MoveNext asks for 3 and gets 2, where the former row 3
// now stands.
void DaoCursor::ForgetDeletedRow(long long& position)
{
    if (m_deletedAt < 0)
        return;
    m_keys.erase(m_keys.begin() + static_cast<std::ptrdiff_t>(m_deletedAt - m_base));
    --m_total;
    --m_frontier;
    if (position > m_deletedAt)
        --position;
    m_deletedAt = -1;
}

// Row 0 is the first, -1 stands before it and m_total after the last. A target past the end is cut
// to the total: from row 0 of 3, Move(10) ends at 3. The loaded row is given up even if the
// position stays, so the next read fetches it again.
void DaoCursor::GoTo(long long target)
{
    ForgetDeletedRow(target);
    m_rowLoaded = false;
    if (target < 0) {
        m_pos = -1;
        return;
    }
    while (!m_done && target >= m_frontier)
        if (!StepStream())
            break;
    if (m_total >= 0 && target > m_total)
        target = m_total;
    m_pos = target;
}

void DaoCursor::Detach()
{
    if (m_done || !m_stream)
        return;
    const bool onRow = m_stream->HasRow();
    // With history on, StepStream has already noted the current row. Without it, a statement on
    // row 2 has m_frontier 3, so m_base becomes 2 and the first entry kept is row 2.
    if (!m_recordHistory) {
        // A forward-only cursor keeps what it still needs: the current row and those after it.
        m_base = onRow ? m_frontier - 1 : m_frontier;
        m_keys.clear();
        m_rows.clear();
        if (onRow) {
            if (m_statement.singleTable) {
                m_keys.push_back(m_stream->ColumnInt64(0));
            } else {
                m_rows.emplace_back();
                ReadRow(*m_stream, 0, m_rows.back());
            }
        }
        m_recordHistory = true;
    }
    // The rest is read before the caller writes, so the write cannot change which rows this cursor
    // will pass. For a one-table statement the values are looked up later and do show the write.
    while (m_stream->Step()) {
        ++m_frontier;
        if (m_statement.singleTable) {
            m_keys.push_back(m_stream->ColumnInt64(0));
        } else {
            m_rows.emplace_back();
            ReadRow(*m_stream, 0, m_rows.back());
        }
    }
    m_done = true;
    m_total = m_frontier;
    m_stream.reset();
}

// Binds in text order: select list, from, then the key. The statement is reset both after a row
// and before the throw, so that it does not stay open as a running read.
void DaoCursor::Lookup(std::int64_t key)
{
    if (!m_lookup)
        m_lookup = m_connection.Acquire("SELECT " + m_statement.selectList.text + " FROM " + m_statement.from.text +
                                        " WHERE _rowid_ = ?");
    int index = dao::BindAll(*m_lookup, 1, m_statement.selectList.params);
    index = dao::BindAll(*m_lookup, index, m_statement.from.params);
    m_lookup->BindInt64(index, key);
    if (!m_lookup->Step()) {
        m_lookup->Reset();
        throw dao::DaoError{jet::kRecordDeleted, jettext::kRowDeleted};
    }
    ReadRow(*m_lookup, 0, m_row);
    m_lookup->Reset();
}

// Reads the row from the statement if that stands on it, otherwise by the noted rowid or from the
// copied rows. m_rowLoaded is set last, so a read that throws is tried again at the next request.
void DaoCursor::EnsureRow()
{
    if (m_rowLoaded)
        return;
    if (IsBOF() || IsEOF())
        throw dao::DaoError{jet::kNoCurrentRecord, jettext::kNoCurrentRecord};
    if (m_stream && m_stream->HasRow() && m_pos == m_frontier - 1) {
        ReadRow(*m_stream, m_streamOffset, m_row);
    } else {
        const long long index = m_pos - m_base;
        // Before m_base lie the rows that a forward-only cursor let go in Detach.
        if (index < 0)
            throw dao::DaoError{jet::kNotCapable, jettext::kNotCapable};
        if (m_statement.singleTable) {
            if (index >= static_cast<long long>(m_keys.size()))
                throw dao::DaoError{jet::kNoCurrentRecord, jettext::kNoCurrentRecord};
            Lookup(m_keys[static_cast<std::size_t>(index)]);
        } else {
            if (index >= static_cast<long long>(m_rows.size()))
                throw dao::DaoError{jet::kNoCurrentRecord, jettext::kNoCurrentRecord};
            m_row = m_rows[static_cast<std::size_t>(index)];
        }
    }
    m_rowLoaded = true;
}

// In a row being added, a column not set yet reads as null, whatever default the table has. In an
// edited row, set columns show the new value and the others the stored one.
const DbValue& DaoCursor::LoadValue(int column)
{
    // The record set resolves the column before it asks.
    assert(column >= 0 && static_cast<std::size_t>(column) < m_columns.size());
    const auto c = static_cast<std::size_t>(column);
    if (m_mode != Mode::None) {
        if (m_dirty[c])
            return m_pending[c];
        if (m_mode == Mode::Add)
            return nullValue();
    }
    EnsureRow();
    return m_row[c];
}

void DaoCursor::ReadNumbers(int first, int count, double* out, double missing)
{
    assert(first >= 0 && count >= 0 && static_cast<std::size_t>(first + count) <= m_columns.size());
    // With the statement on the current row and no change pending, the cells are read without
    // filling m_row. Otherwise they come through Value. A yes/no cell stored as 1 comes out as
    // -1.0 both ways.
    const bool onStreamRow = m_mode == Mode::None && !m_rowLoaded && m_stream && m_stream->HasRow() &&
                             m_pos == m_frontier - 1 && !IsBOF() && !IsEOF();
    if (onStreamRow) {
        sqlite3_stmt* statement = m_stream->Handle();
        for (int i = 0; i < count; ++i) {
            const int column = first + i;
            sqlite3_value* cell = sqlite3_column_value(statement, column + m_streamOffset);
            const int stored = sqlite3_value_type(cell);
            if (stored != SQLITE_FLOAT && stored != SQLITE_INTEGER) {
                out[i] = missing;
                continue;
            }
            const double number = sqlite3_value_double(cell);
            if (m_columns[static_cast<std::size_t>(column)].type.kind == DbValue::Kind::Bool)
                out[i] = number != 0.0 ? -1.0 : 0.0;
            else
                out[i] = number;
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        const DbValue& value = Value(first + i);
        switch (value.GetKind()) {
        case DbValue::Kind::Bool:
            out[i] = value.IntRef() ? -1.0 : 0.0;
            break;
        case DbValue::Kind::Int:
            out[i] = static_cast<double>(value.IntRef());
            break;
        case DbValue::Kind::Double:
        case DbValue::Kind::Date:
            out[i] = value.DoubleRef();
            break;
        default:
            out[i] = missing;
            break;
        }
    }
}

// If the save throws, the move that asked for it does not take place.
void DaoCursor::FinishPendingChange()
{
    if (m_mode != Mode::None)
        Update();
}

void DaoCursor::MoveFirst()
{
    FinishPendingChange();
    if (m_forwardOnly && m_pos > 0) {
        // A forward-only cursor starts again from the top by running its statement again.
        Execute();
        return;
    }
    GoTo(0);
}

void DaoCursor::MoveLast()
{
    if (m_forwardOnly)
        throw dao::DaoError{jet::kNotCapable, jettext::kNotCapable};
    FinishPendingChange();
    while (StepStream()) {
    }
    GoTo(m_total - 1);
}

void DaoCursor::MoveNext()
{
    if (IsEOF())
        throw dao::DaoError{jet::kNoCurrentRecord, jettext::kNoCurrentRecord};
    // Saving an added row makes it the last one, so MoveNext then ends at EOF.
    FinishPendingChange();
    GoTo(m_pos + 1);
}

void DaoCursor::MovePrev()
{
    if (m_forwardOnly)
        throw dao::DaoError{jet::kNotCapable, jettext::kNotCapable};
    if (m_pos < 0)
        throw dao::DaoError{jet::kNoCurrentRecord, jettext::kNoCurrentRecord};
    FinishPendingChange();
    GoTo(m_pos - 1);
}

void DaoCursor::Move(long long count)
{
    if ((count > 0 && IsEOF()) || (count < 0 && m_pos < 0))
        throw dao::DaoError{jet::kNoCurrentRecord, jettext::kNoCurrentRecord};
    if (count < 0 && m_forwardOnly)
        throw dao::DaoError{jet::kNotCapable, jettext::kNotCapable};
    FinishPendingChange();
    GoTo(m_pos + count);
}

void DaoCursor::RequireWritable() const
{
    if (!m_keysetWritable)
        throw dao::DaoError{jet::kNotCapable, jettext::kNotCapable};
}

std::int64_t DaoCursor::CurrentKey() const
{
    if (IsBOF() || IsEOF())
        throw dao::DaoError{jet::kNoCurrentRecord, jettext::kNoCurrentRecord};
    return m_keys[static_cast<std::size_t>(m_pos - m_base)];
}

void DaoCursor::AddNew()
{
    RequireWritable();
    FinishPendingChange();
    // A row deleted before must leave the keyset first, so that m_savedPos and the new row's index
    // count without it.
    ForgetDeletedRow(m_pos);
    m_mode = Mode::Add;
    m_savedPos = m_pos;
    std::fill(m_dirty.begin(), m_dirty.end(), 0);
}

// The first value set on a current row starts the edit; no separate call is needed. Nothing
// reaches the table before Update.
void DaoCursor::SetValue(int column, const DbValue& value)
{
    RequireWritable();
    assert(column >= 0 && static_cast<std::size_t>(column) < m_columns.size());
    const auto c = static_cast<std::size_t>(column);
    if (m_columns[c].baseName.empty())
        throw dao::DaoError{jet::kNotCapable, jettext::kNotCapable};
    if (m_mode == Mode::None) {
        CurrentKey(); // a current row is needed
        m_mode = Mode::Edit;
        std::fill(m_dirty.begin(), m_dirty.end(), 0);
    }
    m_pending[c] = value;
    m_dirty[c] = 1;
}

// Inserts and updates have separate maps because the same set of columns stands for different SQL.
// The marks follow the column order, which Update relies on when it binds. An edit has at least
// one set column, as SetValue starts it, so the SET list is not empty.
platform::SqliteStatement& DaoCursor::WriteStatement(bool insert)
{
    // The set of columns to write names the statement; no SQL text is built for a known set.
    m_maskKey.clear();
    // Two bytes per set column, low byte first: columns 1 and 258 give 01 00 02 01.
    for (std::size_t i = 0; i < m_dirty.size(); ++i) {
        if (m_dirty[i]) {
            m_maskKey += static_cast<char>(i & 0xff);
            m_maskKey += static_cast<char>((i >> 8) & 0xff);
        }
    }
    auto& statements = insert ? m_inserts : m_updates;
    auto it = statements.find(m_maskKey);
    if (it != statements.end())
        return *it->second;
    std::string sql;
    if (insert) {
        if (m_maskKey.empty()) {
            sql = "INSERT INTO " + m_quotedTable + " DEFAULT VALUES";
        } else {
            std::string names, marks;
            for (std::size_t i = 0; i < m_dirty.size(); ++i) {
                if (!m_dirty[i])
                    continue;
                names += (names.empty() ? "" : ", ") + daosql::QuoteName(m_columns[i].baseName);
                marks += marks.empty() ? "?" : ", ?";
            }
            sql = "INSERT INTO " + m_quotedTable + " (" + names + ") VALUES (" + marks + ")";
        }
    } else {
        std::string sets;
        for (std::size_t i = 0; i < m_dirty.size(); ++i)
            if (m_dirty[i])
                sets += (sets.empty() ? "" : ", ") + daosql::QuoteName(m_columns[i].baseName) + " = ?";
        sql = "UPDATE " + m_quotedTable + " SET " + sets + " WHERE _rowid_ = ?";
    }
    auto inserted = statements.emplace(m_maskKey, m_connection.Acquire(sql));
    return *inserted.first->second;
}

void DaoCursor::Update()
{
    if (m_mode == Mode::None)
        return;
    const bool insert = m_mode == Mode::Add;
    const std::int64_t key = insert ? 0 : CurrentKey();
    platform::SqliteStatement& statement = WriteStatement(insert);
    int index = 1;
    for (std::size_t i = 0; i < m_dirty.size(); ++i)
        if (m_dirty[i])
            dao::Bind(statement, index++, m_pending[i]);
    if (!insert)
        statement.BindInt64(index, key);
    // Streaming cursors on this connection must end their statements before the write. If the run
    // throws, the mode stays, so the change can be saved again or cancelled.
    m_database.PrepareForWrite();
    const int changes = statement.Run();
    if (insert) {
        // The new row becomes the current one, at the end of the keyset.
        m_keys.push_back(m_connection.LastInsertRowid());
        // With 3 keys before, the total becomes 4 and the position 3, even if the sort would place
        // the row elsewhere.
        m_total = m_frontier = m_base + static_cast<long long>(m_keys.size());
        m_pos = m_total - 1;
    } else if (changes == 0) {
        // The change is given up before the throw; otherwise the next move would try to save it
        // again.
        m_mode = Mode::None;
        m_rowLoaded = false;
        throw dao::DaoError{jet::kRecordDeleted, jettext::kRowDeleted};
    }
    m_mode = Mode::None;
    m_rowLoaded = false;
}

void DaoCursor::CancelUpdate()
{
    if (m_mode == Mode::Add)
        m_pos = m_savedPos;
    m_mode = Mode::None;
}

// On a row being added this just cancels it. Otherwise a pending edit is dropped and the row
// deleted by its rowid. Key and counts stay until the next move, so reading the row meanwhile
// raises the deleted-record error.
void DaoCursor::Delete()
{
    RequireWritable();
    if (m_mode == Mode::Add) {
        CancelUpdate();
        return;
    }
    m_mode = Mode::None;
    const std::int64_t key = CurrentKey();
    if (!m_delete)
        m_delete = m_connection.Acquire("DELETE FROM " + m_quotedTable + " WHERE _rowid_ = ?");
    m_delete->BindInt64(1, key);
    m_database.PrepareForWrite();
    const int changes = m_delete->Run();
    m_rowLoaded = false;
    if (changes == 0)
        throw dao::DaoError{jet::kRecordDeleted, jettext::kRowDeleted};
    m_deletedAt = m_pos;
}

// From row 7 of 10, GetRows(5) returns 3 rows and leaves the cursor at EOF. A cursor before the
// first row starts at row 0. A row that can no longer be read makes the whole call throw.
DbValueArray DaoCursor::GetRows(long long rows)
{
    FinishPendingChange();
    DbValueArray out(m_columns.size(), 0);
    if (m_pos < 0)
        GoTo(0);
    for (long long n = 0; (rows < 0 || n < rows) && !IsEOF(); ++n) {
        EnsureRow();
        DbValue* target = out.AppendRow();
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            target[i] = m_row[i];
        GoTo(m_pos + 1);
    }
    return out;
}

} // namespace foundation
