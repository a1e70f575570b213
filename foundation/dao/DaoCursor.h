#pragma once

#include "foundation/dao/DaoSchema.h"
#include "foundation/dao/DaoSql.h"
#include "foundation/dao/DbValue.h"
#include "platform/SqliteConnection.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CDaoDatabase;

namespace foundation {

// One column of a cursor.
struct DaoColumn {
    std::string name;     // as the statement names it
    std::string baseName; // the table column behind it; empty when it cannot be written
    daoschema::ColumnType type;
};

// The engine side of a record set: the rows of one statement, a position among them and the
// pending change of the current row.
//
// An updatable cursor over one table is a keyset: the rowids of the matching rows are read when
// it opens, and each row is fetched by its rowid when it becomes current, so rows changed by
// others show their current values and a row deleted meanwhile raises 3167. A read-only cursor
// streams its statement instead, noting the rowids (or, for a statement that is not a plain
// select from one table, the rows) it has passed so that it can move back. Before anything
// writes through the same connection a streaming cursor reads the keys of its remaining rows
// and lets its statement go, becoming a keyset for the rest of its life.
//
// Updates write only the columns that were set, with statements prepared once per set of
// columns. Moving away from a pending change saves it, as the original cursors did.
class DaoCursor {
public:
    DaoCursor(CDaoDatabase& database, daosql::Statement statement, bool readOnly, bool forwardOnly);
    DaoCursor(const DaoCursor&) = delete;
    DaoCursor& operator=(const DaoCursor&) = delete;
    ~DaoCursor();

    const std::vector<DaoColumn>& Columns() const { return m_columns; }
    // Case-insensitive; -1 when the cursor has no such column.
    int FindColumn(std::string_view name) const;

    // A row being added is current: neither BOF nor EOF.
    bool IsBOF() const { return m_mode != Mode::Add && (m_pos < 0 || m_total == 0); }
    bool IsEOF() const { return m_mode != Mode::Add && m_total >= 0 && (m_pos >= m_total || m_total == 0); }
    bool IsUpdatable() const { return m_keysetWritable; }
    bool IsEditing() const { return m_mode != Mode::None; }

    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrev();
    void Move(long long count);

    // The value of a column of the current row (or of the pending change).
    const DbValue& Value(int column)
    {
        if (m_mode == Mode::None && m_rowLoaded)
            return m_row[static_cast<std::size_t>(column)];
        return LoadValue(column);
    }

    // The columns first .. first + count - 1 of the current row as numbers, straight from the
    // statement where it stands on the row: numbers as they are (true of a yes/no column as -1),
    // anything else (null, text, bytes) as missing.
    void ReadNumbers(int first, int count, double* out, double missing);

    void AddNew();
    void SetValue(int column, const DbValue& value);
    void Update();
    void CancelUpdate();
    void Delete();

    // Up to rows rows (all with a negative count) from the current row on; the cursor ends after them.
    DbValueArray GetRows(long long rows);
    void Requery();
    // Ends a running statement (see the class comment).
    void Detach();

private:
    enum class Mode { None, Edit, Add };

    void Execute();
    const DbValue& LoadValue(int column);
    void ReadColumns(const platform::SqliteStatement& statement, int offset, bool writable);
    bool StepStream();
    void GoTo(long long target);
    void ForgetDeletedRow(long long& position);
    void EnsureRow();
    void Lookup(std::int64_t key);
    void ReadRow(const platform::SqliteStatement& statement, int offset, std::vector<DbValue>& row) const;
    void FinishPendingChange();
    void RequireWritable() const;
    std::int64_t CurrentKey() const;
    platform::SqliteStatement& WriteStatement(bool insert);
    std::string ClauseTail() const;

    CDaoDatabase& m_database;
    platform::SqliteConnection& m_connection;
    daosql::Statement m_statement;
    bool m_readOnly;
    bool m_forwardOnly;
    bool m_keysetWritable = false;
    std::vector<DaoColumn> m_columns;
    std::string m_quotedTable;

    platform::CachedStatement m_stream;
    std::vector<DbValue> m_streamParams;
    int m_streamOffset = 0; // 1 when the stream's first column is the rowid
    platform::CachedStatement m_lookup;

    bool m_recordHistory = true;
    long long m_base = 0;                     // row index of the first entry of m_keys or m_rows
    std::vector<std::int64_t> m_keys;         // rowids (one-table cursors)
    std::vector<std::vector<DbValue>> m_rows; // rows (other statements)
    long long m_frontier = 0;                 // rows stepped so far
    bool m_done = false;
    long long m_total = -1; // row count once known
    long long m_pos = -1;

    std::vector<DbValue> m_row;
    bool m_rowLoaded = false;

    Mode m_mode = Mode::None;
    long long m_deletedAt = -1; // a row this cursor deleted stays current until the next move
    long long m_savedPos = -1;
    std::vector<DbValue> m_pending;
    std::vector<char> m_dirty;
    std::string m_maskKey;
    std::unordered_map<std::string, platform::CachedStatement> m_inserts;
    std::unordered_map<std::string, platform::CachedStatement> m_updates;
    platform::CachedStatement m_delete;
};

} // namespace foundation
