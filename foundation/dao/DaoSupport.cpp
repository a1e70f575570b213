/*
 * Helpers for running SQLite statements with retries and for moving values in and out of them. The
 * error tests sort a failure into worth repeating, out of time or in need of a new transaction,
 * and RetrySleep provides the pause between attempts, which a process-wide hook can replace. Bind
 * and ReadColumn are counterparts: dates are bound as doubles and flags as integers, so reading
 * needs the expected kind to restore them.
 */
#include "foundation/dao/DaoSupport.h"

#include "platform/SqliteStatement.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace foundation::dao {

namespace {

std::atomic<RetrySleepHook> g_sleepHook{nullptr};

} // namespace

// SQLite reports this when a read transaction wants to write but another connection has committed
// since its snapshot. Waiting does not help, because the snapshot stays old until the transaction
// ends. It is an extended result code, so engineCode has to hold the extended form.
bool IsStaleSnapshot(const CDaoException& e)
{
    return e.m_errorInfo && e.m_errorInfo->engineCode == SQLITE_BUSY_SNAPSHOT;
}

// True only for a lock error whose operation began at least WritePatience ago. The steady clock
// keeps a change of the system time from shortening or stretching the wait.
bool IsBusyPastPatience(const CDaoException& e, std::chrono::steady_clock::time_point since)
{
    return e.m_errorInfo && e.m_errorInfo->errorCode == jet::kLocked &&
           std::chrono::steady_clock::now() - since >= platform::WritePatience();
}

// The sets differ in small ways: A repeats after changed data but not after a deleted record, and
// B the reverse.
bool IsRetryable(RetrySet set, long number)
{
    switch (set) {
    case RetrySet::A:
        return number == jet::kUnknown || number == jet::kCouldNotSaveLocked || number == jet::kLockedBySession ||
               number == jet::kDataChanged || number == jet::kLocked || number == jet::kReadLocked;
    case RetrySet::B:
        return number == jet::kUnknown || number == jet::kCouldNotSaveLocked || number == jet::kRecordDeleted ||
               number == jet::kLockedBySession || number == jet::kLocked || number == jet::kReadLocked;
    case RetrySet::HasField:
        return number == jet::kUnknown || number == jet::kNotCapable;
    case RetrySet::CreateIndex:
        return number == jet::kUnknown;
    }
    return false;
}

void AppendRetriesFailed(CDaoException& e)
{
    if (!e.m_errorInfo)
        return;
    std::string& text = e.m_errorInfo->description;
    const std::string_view suffix = jettext::kRetriesFailed;
    // The suffix is added once, even if the same exception passes through here again.
    if (text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
        return;
    text += suffix;
}

// Returns the previous hook so that the caller can put it back; nullptr brings back the real
// sleep.
RetrySleepHook SetRetrySleepHook(RetrySleepHook hook)
{
    return g_sleepHook.exchange(hook);
}

void RetrySleep(int milliseconds)
{
    // Loaded once into a local, so a hook removed by another thread between test and call cannot
    // lead to a call through null.
    if (RetrySleepHook hook = g_sleepHook.load()) {
        hook(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The coarse clock returns the time of the last kernel tick, which is cheaper but only accurate to
// some milliseconds. It is wall time and can jump when the system clock is set.
double CoarseTimeSeconds()
{
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0)
        return GetCurrentTimeSeconds();
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// SQLite numbers parameters from 1.
void Bind(platform::SqliteStatement& statement, int index, const DbValue& value)
{
    switch (value.GetKind()) {
    case DbValue::Kind::Empty:
    case DbValue::Kind::Null:
        statement.BindNull(index);
        break;
    case DbValue::Kind::Bool:
        statement.BindInt64(index, value.IntRef() != 0 ? 1 : 0);
        break;
    case DbValue::Kind::Int:
        statement.BindInt64(index, value.IntRef());
        break;
    case DbValue::Kind::Double:
    case DbValue::Kind::Date:
        statement.BindDouble(index, value.DoubleRef());
        break;
    case DbValue::Kind::Text:
        statement.BindText(index, value.TextRef());
        break;
    case DbValue::Kind::Binary:
        statement.BindBlob(index, value.TextRef().data(), value.TextRef().size());
        break;
    }
}

// Returns the next free index, so several lists can be bound in a row: three values from index 1
// return 4.
int BindAll(platform::SqliteStatement& statement, int first, const std::vector<DbValue>& values)
{
    for (const DbValue& value : values)
        Bind(statement, first++, value);
    return first;
}

void ReadColumn(const platform::SqliteStatement& statement, int column, DbValue::Kind kind, DbValue& out)
{
    // One look-up of the column's value, then the cheap value accessors: each sqlite3_column_*
    // call checks the statement and its index again.
    sqlite3_value* cell = sqlite3_column_value(statement.Handle(), column);
    // The type must be read before any conversion, since SQLite does not define it afterwards.
    const int stored = sqlite3_value_type(cell);
    if (stored == SQLITE_NULL) {
        out.SetNull();
        return;
    }
    // A value that does not suit the expected kind is not forced: a text in a Date column goes on
    // to the second switch and comes out as text, and a fraction in an Int column as a double.
    const bool number = stored == SQLITE_INTEGER || stored == SQLITE_FLOAT;
    switch (kind) {
    case DbValue::Kind::Bool:
        if (number) {
            out.SetBool(sqlite3_value_double(cell) != 0.0);
            return;
        }
        break;
    case DbValue::Kind::Int:
        if (stored == SQLITE_INTEGER) {
            out.SetInt(sqlite3_value_int64(cell));
            return;
        }
        break;
    case DbValue::Kind::Double:
        if (number) {
            out.SetDouble(sqlite3_value_double(cell));
            return;
        }
        break;
    case DbValue::Kind::Date:
        if (number) {
            out.SetDate(sqlite3_value_double(cell));
            return;
        }
        break;
    default:
        break;
    }
    // By the stored class: expressions, and values that do not fit their column's type.
    switch (stored) {
    case SQLITE_INTEGER:
        out.SetInt(sqlite3_value_int64(cell));
        break;
    case SQLITE_FLOAT:
        out.SetDouble(sqlite3_value_double(cell));
        break;
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(cell));
        // Asked for after the text call, so the length belongs to the converted UTF-8 text. It
        // also preserves zero bytes inside the value.
        const int size = sqlite3_value_bytes(cell);
        out.SetText(text ? std::string_view(text, static_cast<std::size_t>(size)) : std::string_view());
        break;
    }
    default: {
        const void* bytes = sqlite3_value_blob(cell);
        const int size = sqlite3_value_bytes(cell);
        // SQLite returns a null pointer for a blob of length zero, which becomes an empty binary
        // value here, not Null.
        out.SetBinary(bytes ? std::string_view(static_cast<const char*>(bytes), static_cast<std::size_t>(size))
                            : std::string_view());
        break;
    }
    }
}

} // namespace foundation::dao
