#include "foundation/dao/DaoSupport.h"

#include "platform/SqliteStatement.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace foundation::dao {

namespace {

std::atomic<RetrySleepHook> g_sleepHook{nullptr};

} // namespace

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
    if (text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
        return;
    text += suffix;
}

RetrySleepHook SetRetrySleepHook(RetrySleepHook hook)
{
    return g_sleepHook.exchange(hook);
}

void RetrySleep(int milliseconds)
{
    if (RetrySleepHook hook = g_sleepHook.load()) {
        hook(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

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

int BindAll(platform::SqliteStatement& statement, int first, const std::vector<DbValue>& values)
{
    for (const DbValue& value : values)
        Bind(statement, first++, value);
    return first;
}

void ReadColumn(const platform::SqliteStatement& statement, int column, DbValue::Kind kind, DbValue& out)
{
    const int stored = statement.ColumnType(column);
    if (stored == SQLITE_NULL) {
        out.SetNull();
        return;
    }
    switch (kind) {
    case DbValue::Kind::Bool:
        if (stored == SQLITE_INTEGER || stored == SQLITE_FLOAT) {
            out.SetBool(statement.ColumnDouble(column) != 0.0);
            return;
        }
        break;
    case DbValue::Kind::Int:
        if (stored == SQLITE_INTEGER) {
            out.SetInt(statement.ColumnInt64(column));
            return;
        }
        break;
    case DbValue::Kind::Double:
        if (stored == SQLITE_INTEGER || stored == SQLITE_FLOAT) {
            out.SetDouble(statement.ColumnDouble(column));
            return;
        }
        break;
    case DbValue::Kind::Date:
        if (stored == SQLITE_INTEGER || stored == SQLITE_FLOAT) {
            out.SetDate(statement.ColumnDouble(column));
            return;
        }
        break;
    default:
        break;
    }
    // By the stored class: expressions, and values that do not fit their column's type.
    switch (stored) {
    case SQLITE_INTEGER:
        out.SetInt(statement.ColumnInt64(column));
        break;
    case SQLITE_FLOAT:
        out.SetDouble(statement.ColumnDouble(column));
        break;
    case SQLITE_TEXT:
        out.SetText(statement.ColumnText(column));
        break;
    default:
        out.SetBinary(statement.ColumnBlob(column));
        break;
    }
}

} // namespace foundation::dao
