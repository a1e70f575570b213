/*
 * Turns a table name or query plus filter and sort into a running cursor, and copies column values
 * between the current row and the members a derived set binds. Open builds the SQL, optionally
 * counts, creates the cursor and loads the first readable row; the moves and Requery then reload
 * the members through RunFieldExchange. Loaded values are kept in m_cache by position, and Update
 * runs the same exchange in the store direction, comparing against that cache. The flags m_empty
 * and m_notOpened tell a set that found nothing from one without a cursor. The database calls the
 * OnDatabase methods, so a set must stay registered while it points to one.
 */
#include "foundation/dao/DaoRecordset.h"

#include "foundation/AppServices.h"
#include "foundation/dao/DaoCursor.h"
#include "foundation/dao/DaoDatabase.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoSupport.h"
#include "platform/SqliteConnection.h"

#include <algorithm>
#include <cassert>

using foundation::DaoCursor;
using foundation::DbValue;
namespace dao = foundation::dao;
namespace daosql = foundation::daosql;
namespace jet = foundation::jet;

// A null database is accepted: the set is then not registered, and Open returns without creating a
// cursor.
CDaoRecordset::CDaoRecordset(CDaoDatabase* database) : m_database(database)
{
    if (m_database)
        m_database->RegisterRecordset(this);
}

CDaoRecordset::~CDaoRecordset()
{
    // The cursor was built on the database, so it goes first, while the set is still registered.
    ReleaseCursor();
    if (m_database)
        m_database->UnregisterRecordset(this);
}

void CDaoRecordset::ReleaseCursor()
{
    m_cursor.reset();
    // Slots hold column indexes of the cursor just dropped; another query may number the same
    // names differently.
    m_slots.clear();
}

// The cursor is only told to detach, not dropped, so IsOpen stays true after a write.
void CDaoRecordset::OnDatabaseWrite()
{
    if (m_cursor)
        m_cursor->Detach();
}

// Clearing both flags makes IsBOF and IsEOF answer -1 again. The database pointer stays, so Open
// can be called once more when the database is open.
void CDaoRecordset::OnDatabaseClosed()
{
    ReleaseCursor();
    m_empty = false;
    m_notOpened = false;
}

void CDaoRecordset::OnDatabaseDestroyed()
{
    OnDatabaseClosed();
    // With the pointer cleared, the destructor does not unregister from a database that no longer
    // exists.
    m_database = nullptr;
}

// A derived set returns its table here; Open uses it when called without SQL.
std::string CDaoRecordset::GetDefaultSQL()
{
    return {};
}

// The base set binds nothing. A derived set makes one Exchange call per bound column and sets
// m_fields to their number; calls at positions from m_fields on neither load nor store.
void CDaoRecordset::DoFieldExchange(CDaoFieldExchange&) {}

// With default SQL [T], filter "a = ?" and sort "b", m_sql becomes "[T] WHERE a = ? ORDER BY b",
// and "SELECT * FROM " is put in front only when it is translated. GetSQL therefore returns the
// text without that prefix.
void CDaoRecordset::Open(unsigned options, const std::string& sql)
{
    m_retried = false;
    m_empty = false;
    m_notOpened = false;
    m_recordCount = 0;
    m_openOptions = options;
    m_sql = sql;
    bool tableCommand = false;
    if (m_sql.empty()) {
        m_sql = GetDefaultSQL();
        tableCommand = true;
    }
    // The row limit is left out when counting, because the count wraps this same text and would
    // never exceed 1. Since the text now starts with its own SELECT, tableCommand is cleared to
    // keep the prefix from being added twice.
    if ((options & kDaoFirstRowOnly) && !(options & kDaoCountRecords) && sql.empty()) {
        m_sql = "SELECT TOP 1 * FROM " + m_sql;
        tableCommand = false;
    }
    // The filter is appended to SQL given by the caller as well, so such SQL must not already have
    // a WHERE clause when m_filter is set.
    if (!m_filter.empty())
        m_sql += " WHERE " + m_filter;
    // Taken before the sort is added, since the order of rows does not affect their number.
    const std::string countSql = m_sql;
    if (!m_sort.empty())
        m_sql += " ORDER BY " + m_sort;

    const dao::SlowOperationTimer timer("ORS");
    if (!m_database || !m_database->IsOpen())
        return;
    ReleaseCursor();
    // A table command reads the whole table, as the original provider did with it.
    const std::string prefix = tableCommand ? "SELECT * FROM " : "";
    const std::vector<DbValue>* params = m_filterParams.empty() ? nullptr : &m_filterParams;
    auto& connection = *m_database->Connection();

    if (options & kDaoCountRecords) {
        // A failed count does not stop the opening: the count is reported as 0 and the query below
        // still runs.
        try {
            dao::Guarded("DROpenC: " + countSql, [&] {
                const daosql::Statement counted = daosql::Translate(prefix + countSql, params);
                auto statement = connection.Acquire("SELECT count(*) FROM (" + counted.sql.text + ")");
                dao::BindAll(*statement, 1, counted.sql.params);
                if (statement->Step())
                    m_recordCount = static_cast<long>(statement->ColumnInt64(0));
                statement->Reset();
            });
        } catch (const CDaoException&) {
            m_recordCount = 0;
        }
    }

    try {
        dao::Guarded("DROpen: " + m_sql, [&] {
            // The statement is translated anew here because this text carries the sort and the
            // counted one does not.
            daosql::Statement statement = daosql::Translate(prefix + m_sql, params);
            m_cursor = std::make_unique<DaoCursor>(*m_database, std::move(statement), (options & kDaoReadOnly) != 0,
                                                   (options & kDaoForwardOnly) != 0);
        });
    } catch (const CDaoException& e) {
        // Error code 0 and a deleted record are taken as "no rows": the set ends without a cursor,
        // IsOpen is false, and IsBOF and IsEOF both give 1. Other errors go to the caller.
        const long number = e.GetErrorCode();
        if (number != 0 && number != jet::kRecordDeleted)
            throw;
        m_cursor.reset();
        m_empty = true;
        m_notOpened = true;
    }

    if (m_fields > 0 && !m_notOpened) {
        m_cache.resize(static_cast<std::size_t>(m_fields));
        // Looks for the first row that can be loaded. If rows 1 and 2 are deleted and row 3 is
        // readable, two passes fail and move on, and the third loads row 3. An empty result ends
        // the loop at once, because the exchange does nothing without a current row.
        for (;;) {
            try {
                RunFieldExchange(m_fxLoad, false);
                break;
            } catch (const CDaoException& e) {
                const long number = e.GetErrorCode();
                if ((number != 0 && number != jet::kRecordDeleted) || m_cursor->IsEOF())
                    break; // other failures leave the set open as it is
                // A set limited to one row has no next row to try, so it counts as empty although
                // its cursor exists.
                if (options & kDaoFirstRowOnly) {
                    m_empty = true;
                    break;
                }
                try {
                    dao::Guarded("DRMoveN", [&] { m_cursor->MoveNext(); });
                } catch (const CDaoException& moveFailure) {
                    // A failed step is reported rather than thrown, and the set stays open where
                    // it is.
                    foundation::App().ReportDaoException(&moveFailure);
                    break;
                }
            }
        }
    }
    timer.Done();
}

bool CDaoRecordset::IsOpen()
{
    return m_cursor != nullptr;
}

// The -1 for a set that is not open is nonzero, so a plain truth test treats it like 1; compare
// with 1 where the difference matters.
short CDaoRecordset::IsBOF()
{
    if (!m_cursor && !m_notOpened)
        return -1;
    if (m_empty || !m_cursor)
        return 1;
    return m_cursor->IsBOF() ? 1 : 0;
}

// Same three answers as IsBOF. A set marked empty gives 1 in both, whatever its cursor says.
short CDaoRecordset::IsEOF()
{
    if (!m_cursor && !m_notOpened)
        return -1;
    if (m_empty || !m_cursor)
        return 1;
    return m_cursor->IsEOF() ? 1 : 0;
}

// Filter, sort, parameters and the record count are kept; only the cursor and the state flags are
// reset.
void CDaoRecordset::Close()
{
    m_retried = false;
    ReleaseCursor();
    m_empty = false;
    m_notOpened = false;
}

// Runs one pass over the bound columns. When it is skipped, the members keep their former values,
// so after moving past the last row they still show the row before.
void CDaoRecordset::RunFieldExchange(CDaoFieldExchange& fx, bool force)
{
    if (!m_cursor || m_fields <= 0)
        return;
    // Without a current row there is nothing to exchange (BOF as well as EOF).
    if (!force && (m_empty || m_cursor->IsEOF() || m_cursor->IsBOF()))
        return;
    const dao::SlowOperationTimer timer("PFE");
    if (m_cache.size() < static_cast<std::size_t>(m_fields))
        m_cache.resize(static_cast<std::size_t>(m_fields));
    // Each Exchange call advances this index by one, and it picks the cache entry and slot, so
    // every pass must start from 0.
    m_fieldIndex = 0;
    DoFieldExchange(fx);
    timer.Done();
}

// Needs a cursor. An unknown name throws under the caller's operation label, so callers never
// receive a negative index.
int CDaoRecordset::ResolveColumn(std::string_view name, const char* operation)
{
    const int column = m_cursor->FindColumn(StripBrackets(name));
    if (column < 0)
        ThrowDaoException(jet::kItemNotFound, foundation::jettext::kItemNotFound, operation);
    return column;
}

// The fast path avoids a name search for each column of each row. If a pass names another column
// at this position, the comparison fails and the slot is resolved again.
inline int CDaoRecordset::ExchangeColumn(std::string_view name)
{
    // DoFieldExchange names the same columns in the same order on every pass: the column found
    // on the pass before, while the name is the same.
    const auto index = static_cast<std::size_t>(m_fieldIndex);
    if (index < m_slots.size()) {
        const ExchangeSlot& slot = m_slots[index];
        if (slot.column >= 0 && slot.name.size() == name.size() &&
            std::char_traits<char>::compare(slot.name.data(), name.data(), name.size()) == 0)
            return slot.column;
    }
    return ResolveExchangeColumn(name);
}

int CDaoRecordset::ResolveExchangeColumn(std::string_view name)
{
    const auto index = static_cast<std::size_t>(m_fieldIndex);
    if (m_slots.size() <= index)
        m_slots.resize(index + 1);
    ExchangeSlot& slot = m_slots[index];
    // The lookup can throw, so it comes before the slot is changed; a failed lookup leaves the old
    // column and name as a matching pair.
    slot.column = ResolveColumn(name, "DRGetFVN");
    slot.name.assign(name);
    return slot.column;
}

// The value is copied into the cache, and the pointer returned refers to that copy, not to the
// cursor. The copy is what the store pass later compares with.
const DbValue* CDaoRecordset::LoadExchanged(std::string_view name)
{
    const DbValue* loaded = nullptr;
    if (m_fieldIndex >= 0 && m_fieldIndex < m_fields && m_cursor) {
        const auto index = static_cast<std::size_t>(m_fieldIndex);
        assert(index < m_cache.size()); // sized by RunFieldExchange before every pass
        const int column = ExchangeColumn(name);
        DbValue& cached = m_cache[index];
        cached = dao::Guarded("DRGetFVN", [&]() -> const DbValue& { return m_cursor->Value(column); });
        loaded = &cached;
    }
    // Positions past m_fields are counted too, so the index always equals the number of Exchange
    // calls made.
    ++m_fieldIndex;
    return loaded;
}

void CDaoRecordset::StoreExchanged(std::string_view name, const DbValue& value, bool storeAllowed)
{
    if (m_fieldIndex >= 0 && m_fieldIndex < m_fields && m_cursor) {
        const auto index = static_cast<std::size_t>(m_fieldIndex);
        assert(index < m_cache.size());
        // If 5 was loaded and the member still holds 5, nothing is written; if it holds 7, the
        // column is set. The cache is not updated here, so when Update retries, the pass finds the
        // same differences and writes them again.
        if (storeAllowed && !(value == m_cache[index])) {
            const int column = ExchangeColumn(name);
            dao::WithRetries(dao::RetrySet::A, &m_retried, [&] { SetValueAt(column, value, "DRSetFVN"); });
        }
    }
    ++m_fieldIndex;
}

void CDaoRecordset::ExchangeField(CDaoFieldExchange& fx, std::string_view name, DbValue& value, bool storeAllowed)
{
    if (fx.m_operation == CDaoFieldExchange::kLoad) {
        if (const DbValue* loaded = LoadExchanged(name))
            value = *loaded;
    } else if (fx.m_operation == CDaoFieldExchange::kStore) {
        StoreExchanged(name, value, storeAllowed);
    } else {
        // A pass that neither loads nor stores still advances the position, as the other two do.
        ++m_fieldIndex;
    }
}

// The typed exchanges read the loaded value where the cache holds it and store through a scratch
// value; a column the set has no row for (or a pass of no kind) leaves the member as it is.
template <class FromValue>
void CDaoRecordset::ExchangeTyped(CDaoFieldExchange& fx, std::string_view name, bool storeAllowed,
                                  FromValue&& fromValue)
{
    if (fx.m_operation == CDaoFieldExchange::kLoad) {
        if (const DbValue* loaded = LoadExchanged(name))
            fromValue(*loaded);
    } else if (fx.m_operation == CDaoFieldExchange::kStore) {
        StoreExchanged(name, m_scratch, storeAllowed);
    } else {
        ++m_fieldIndex;
    }
}

// Passes false for storeAllowed, so a changed member is never written, yet the column keeps its
// place in the cache.
void CDaoRecordset::ExchangeLongNoStore(CDaoFieldExchange& fx, std::string_view name, std::int32_t& value)
{
    if (fx.m_operation == CDaoFieldExchange::kStore)
        m_scratch.SetInt(value);
    // The scratch value is filled only for a store pass; one object is reused for all columns,
    // which works because each is stored before the next is prepared.
    ExchangeTyped(fx, name, false, [&](const DbValue& v) { value = static_cast<std::int32_t>(v.AsInt()); });
}

void CDaoRecordset::ExchangeLong(CDaoFieldExchange& fx, std::string_view name, std::int32_t& value)
{
    if (fx.m_operation == CDaoFieldExchange::kStore)
        m_scratch.SetInt(value);
    ExchangeTyped(fx, name, true, [&](const DbValue& v) { value = static_cast<std::int32_t>(v.AsInt()); });
}

void CDaoRecordset::ExchangeLongCopy(CDaoFieldExchange& fx, std::string_view name, std::int32_t& value)
{
    ExchangeLong(fx, name, value);
}

// Values beyond the range of a short are cut to its size when loaded.
void CDaoRecordset::ExchangeShort(CDaoFieldExchange& fx, std::string_view name, short& value)
{
    if (fx.m_operation == CDaoFieldExchange::kStore)
        m_scratch.SetInt(value);
    ExchangeTyped(fx, name, true, [&](const DbValue& v) { value = static_cast<short>(v.AsInt()); });
}

void CDaoRecordset::ExchangeBool(CDaoFieldExchange& fx, std::string_view name, int& value)
{
    // Only the low 16 bits decide: 2 is stored as true, 0x10000 as false. Loading gives exactly 1
    // or 0, so a member set to 2 compares equal to a loaded true.
    if (fx.m_operation == CDaoFieldExchange::kStore)
        m_scratch.SetBool((value & 0xFFFF) != 0);
    ExchangeTyped(fx, name, true, [&](const DbValue& v) { value = v.AsBool() ? 1 : 0; });
}

void CDaoRecordset::ExchangeDouble(CDaoFieldExchange& fx, std::string_view name, double& value)
{
    if (fx.m_operation == CDaoFieldExchange::kStore)
        m_scratch.SetDouble(value);
    ExchangeTyped(fx, name, true, [&](const DbValue& v) { value = v.AsDouble(); });
}

void CDaoRecordset::ExchangeDateTime(CDaoFieldExchange& fx, std::string_view name, foundation::DateTime& value)
{
    if (fx.m_operation == CDaoFieldExchange::kStore) {
        // A date that is not valid is stored as null, and a column without a value loads as an
        // invalid date, so a missing date survives the round trip.
        if (value.GetStatus() == foundation::DateTime::Status::Valid)
            m_scratch.SetDate(value.Value());
        else
            m_scratch.SetNull();
    }
    ExchangeTyped(fx, name, true, [&](const DbValue& v) {
        value = v.HasValue() ? foundation::DateTime(v.AsDouble()) : foundation::DateTime::Invalid();
    });
}

void CDaoRecordset::ExchangeText(CDaoFieldExchange& fx, std::string_view name, std::string& value)
{
    if (fx.m_operation == CDaoFieldExchange::kStore)
        m_scratch.SetText(value);
    ExchangeTyped(fx, name, true, [&](const DbValue& v) {
        // Text is assigned directly; other kinds are converted first.
        if (v.GetKind() == DbValue::Kind::Text)
            value = v.TextRef();
        else
            value = v.AsText();
    });
}

// Clearing the cache removes the previous row's values; otherwise a member equal to the old row's
// value would be taken as unchanged and left out of the new row. The members themselves are not
// reset, so the caller must assign each one.
void CDaoRecordset::AddNew()
{
    m_retried = false;
    if (!m_cursor)
        return;
    const dao::SlowOperationTimer timer("ADD");
    dao::WithRetries(dao::RetrySet::A, &m_retried, [&] {
        // Every bound member is written by the following Update.
        for (DbValue& entry : m_cache)
            entry.Clear();
        dao::Guarded("DRAddNew", [&] { m_cursor->AddNew(); });
    });
    // RunFieldExchange skips a set marked empty, so with the flag left on, Update would not store
    // the new row's members.
    m_empty = false;
    timer.Done();
}

bool CDaoRecordset::EditOrAddNew()
{
    if (IsEOF()) {
        AddNew();
        return true;
    }
    Edit();
    return false;
}

// Reloads members and cache from the current row, which overwrites anything assigned to the
// members before. Call Edit first, then assign, then Update.
void CDaoRecordset::Edit()
{
    m_retried = false;
    if (m_cursor && !m_cursor->IsEOF())
        RunFieldExchange(m_fxLoad, false);
}

void CDaoRecordset::Update()
{
    m_retried = false;
    if (!m_cursor)
        return;
    const dao::SlowOperationTimer timer("UPD");
    dao::WithRetries(dao::RetrySet::A, &m_retried, [&] {
        // The store pass is inside the retried block, so a new attempt sets the changed columns
        // again before updating the row.
        RunFieldExchange(m_fxStore, false);
        dao::Guarded("DRUpdate", [&] { m_cursor->Update(); });
    });
    timer.Done();
}

void CDaoRecordset::CancelUpdate()
{
    if (!m_cursor)
        return;
    const dao::SlowOperationTimer timer("CAN");
    dao::Guarded("DRCancelUp", [&] { m_cursor->CancelUpdate(); });
    timer.Done();
}

// The bound members are not reloaded, so they keep the deleted row's values until the next move.
void CDaoRecordset::Delete()
{
    m_retried = false;
    if (!m_cursor)
        return;
    const dao::SlowOperationTimer timer("DLR");
    dao::WithRetries(
        dao::RetrySet::A, &m_retried,
        [&] {
            try {
                dao::Guarded("DRDel", [&] { m_cursor->Delete(); });
            } catch (const CDaoException& e) {
                // Finding the row already deleted counts as success, since the wanted result is
                // reached; the pending operation is cancelled and other errors go on to the retry
                // logic.
                if (e.GetErrorCode() != jet::kRecordDeleted)
                    throw;
                m_cursor->CancelUpdate(); // the row is already gone
            }
        },
        [&] { m_cursor->CancelUpdate(); });
    timer.Done();
}

// Does not clear m_empty, so a set marked empty stays so; MoveFirst, Requery and AddNew clear it.
void CDaoRecordset::Move(long count)
{
    m_retried = false;
    if (!m_cursor)
        return;
    dao::Guarded("DRMove", [&] { m_cursor->Move(count); });
    RunFieldExchange(m_fxLoad, false);
}

void CDaoRecordset::MoveFirst()
{
    m_retried = false;
    if (!m_cursor)
        return;
    dao::Guarded("DRMoveF", [&] { m_cursor->MoveFirst(); });
    // Cleared before the exchange, which would otherwise skip loading the first row.
    m_empty = false;
    RunFieldExchange(m_fxLoad, false);
}

void CDaoRecordset::MoveLast()
{
    m_retried = false;
    if (!m_cursor)
        return;
    dao::Guarded("DRMoveL", [&] { m_cursor->MoveLast(); });
    RunFieldExchange(m_fxLoad, false);
}

void CDaoRecordset::MoveNext()
{
    m_retried = false;
    if (!m_cursor)
        return;
    dao::Guarded("DRMoveN", [&] { m_cursor->MoveNext(); });
    RunFieldExchange(m_fxLoad, false);
}

void CDaoRecordset::MovePrev()
{
    m_retried = false;
    if (!m_cursor)
        return;
    dao::Guarded("DRMoveP", [&] { m_cursor->MovePrev(); });
    RunFieldExchange(m_fxLoad, false);
}

// Runs the cursor's existing query again. Changes made to m_filter or m_sort since Open have no
// effect here, because only Open turns them into SQL, and the record count is not renewed.
void CDaoRecordset::Requery()
{
    m_retried = false;
    if (!m_cursor)
        return;
    const dao::SlowOperationTimer timer("REQ");
    dao::Guarded("DRRequery", [&] { m_cursor->Requery(); });
    m_empty = false;
    RunFieldExchange(m_fxLoad, false);
    timer.Done();
}

// Without a cursor or a name the caller's value is left untouched; an unknown name throws.
void CDaoRecordset::GetFieldValueByName(std::string_view name, DbValue& value)
{
    if (name.empty() || !m_cursor)
        return;
    const int column = ResolveColumn(name, "DRGetFVN");
    value = dao::Guarded("DRGetFVN", [&]() -> const DbValue& { return m_cursor->Value(column); });
}

void CDaoRecordset::GetFieldValueByIndex(int index, DbValue& value)
{
    m_retried = false;
    if (!m_cursor)
        return;
    if (index < 0 || index >= static_cast<int>(m_cursor->Columns().size()))
        ThrowDaoException(jet::kItemNotFound, foundation::jettext::kItemNotFound, "DRGetFVI");
    value = dao::Guarded("DRGetFVI", [&]() -> const DbValue& { return m_cursor->Value(index); });
}

const DbValue& CDaoRecordset::GetFieldValueRef(int index)
{
    // Static, so the reference returned without a cursor stays valid after the call.
    static const DbValue kNoValue{};
    m_retried = false;
    if (!m_cursor)
        return kNoValue;
    if (index < 0 || index >= static_cast<int>(m_cursor->Columns().size()))
        ThrowDaoException(jet::kItemNotFound, foundation::jettext::kItemNotFound, "DRGetFVI");
    // The explicit reference return type matters: without it the lambda would return a copy, and
    // the caller would get a reference to a destroyed temporary.
    return dao::Guarded("DRGetFVI", [&]() -> const DbValue& { return m_cursor->Value(index); });
}

// The caller provides room for count numbers in out.
void CDaoRecordset::GetFieldNumbers(int first, int count, double* out, double missing)
{
    m_retried = false;
    if (!m_cursor) {
        std::fill_n(out, count, missing);
        return;
    }
    // With 5 columns, first 3 and count 2 is accepted because it ends exactly at 5; count 3 throws
    // before anything is written.
    if (first < 0 || count < 0 || first + count > static_cast<int>(m_cursor->Columns().size()))
        ThrowDaoException(jet::kItemNotFound, foundation::jettext::kItemNotFound, "DRGetFVI");
    dao::Guarded("DRGetFVI", [&] { m_cursor->ReadNumbers(first, count, out, missing); });
}

DbValue CDaoRecordset::GetFieldVariantByIndex(int index)
{
    // Stays a default value when the set has no cursor.
    DbValue value;
    GetFieldValueByIndex(index, value);
    return value;
}

DbValue CDaoRecordset::GetFieldVariantByName(std::string_view name)
{
    DbValue value;
    GetFieldValueByName(name, value);
    return value;
}

void CDaoRecordset::SetValueAt(int column, const DbValue& value, const char* operation)
{
    dao::Guarded(operation, [&] { m_cursor->SetValue(column, value); });
}

// Writes straight to the cursor and leaves the bound members and the cache alone. A bound member
// that has not changed since loading will therefore not overwrite this value in Update.
void CDaoRecordset::SetFieldValueByName(std::string_view name, const DbValue& value)
{
    m_retried = false;
    if (name.empty() || !m_cursor)
        return;
    dao::WithRetries(dao::RetrySet::A, &m_retried,
                     [&] { SetValueAt(ResolveColumn(name, "DRSetFVN"), value, "DRSetFVN"); });
}

void CDaoRecordset::SetFieldValueByIndex(int index, const DbValue& value)
{
    m_retried = false;
    if (!m_cursor)
        return;
    dao::WithRetries(dao::RetrySet::A, &m_retried, [&] {
        // Checked inside the retried block, so a bad index takes the same error path as a failed
        // write.
        if (index < 0 || index >= static_cast<int>(m_cursor->Columns().size()))
            ThrowDaoException(jet::kItemNotFound, foundation::jettext::kItemNotFound, "DRSetFVI");
        SetValueAt(index, value, "DRSetFVI");
    });
}

// A default DbValue stands for null here.
void CDaoRecordset::SetFieldValueNullByName(std::string_view name)
{
    SetFieldValueByName(name, DbValue());
}

void CDaoRecordset::SetFieldValueNullByIndex(int index)
{
    SetFieldValueByIndex(index, DbValue());
}

void CDaoRecordset::GetFieldInfoByIndex(int index, CDaoFieldInfo& info)
{
    m_retried = false;
    // Reset first, so a set without a cursor hands back defaults with position -1 instead of the
    // caller's old contents.
    info = CDaoFieldInfo();
    info.ordinalPosition = -1;
    if (!m_cursor)
        return;
    const auto& columns = m_cursor->Columns();
    if (index < 0 || index >= static_cast<int>(columns.size()))
        ThrowDaoException(jet::kItemNotFound, foundation::jettext::kItemNotFound, "DRGetFI");
    const auto& column = columns[static_cast<std::size_t>(index)];
    info.name = column.name;
    // A column with no ADO type of its own is reported as type 12.
    info.type = static_cast<short>(column.type.adoType ? column.type.adoType : 12);
    info.size = foundation::daoschema::DefinedSize(column.type);
}

void CDaoRecordset::GetFieldInfoByName(std::string_view name, CDaoFieldInfo& info)
{
    m_retried = false;
    info = CDaoFieldInfo();
    info.ordinalPosition = -1;
    if (!m_cursor)
        return;
    GetFieldInfoByIndex(ResolveColumn(name, "DRGetFI"), info);
}

void CDaoRecordset::GetFieldNames(std::vector<std::string>& names)
{
    names.clear();
    if (!m_cursor)
        return;
    for (const auto& column : m_cursor->Columns())
        names.push_back(column.name);
}

// Gives the count taken by Open, or 0 if kDaoCountRecords was not given. Rows added or deleted
// later do not change it.
long CDaoRecordset::GetRecordCount()
{
    m_retried = false;
    return m_recordCount;
}

// Runs no field exchange, so the bound members keep the values of the row loaded before the call.
foundation::DbValueArray CDaoRecordset::GetRows(long rows, const DbValue& start)
{
    m_retried = false;
    if (!m_cursor)
        return {};
    // Starting elsewhere than at the current row is refused with an error rather than ignored.
    if (start.AsInt() != 0)
        ThrowDaoException(jet::kNotCapable, foundation::jettext::kNotCapable, "DRGetRows");
    return dao::Guarded("DRGetRows", [&] { return m_cursor->GetRows(rows); });
}
