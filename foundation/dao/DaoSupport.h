#pragma once

#include "foundation/AppServices.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoSql.h"
#include "foundation/dao/DbValue.h"
#include "platform/SqliteError.h"
#include "platform/WriteGate.h"

#include <chrono>

#include <vector>

namespace platform {
class SqliteStatement;
}

// Pieces shared by the data-access classes: the retry rule, the slow-operation timing and the
// exchange of values with SQLite statements.
namespace foundation::dao {

// A condition the data-access classes detect themselves; the operation name is added where it
// turns into a CDaoException.
struct DaoError {
    long number;
    const char* text;
};

// Runs f, turning engine, translation and own failures into CDaoExceptions of the operation.
template <class F> auto Guarded(std::string_view operation, F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const platform::SqliteError& e) {
        ThrowDaoException(e, operation);
    } catch (const daosql::SqlError& e) {
        ThrowDaoException(e.number, e.message, operation);
    } catch (const DaoError& e) {
        ThrowDaoException(e.number, e.text, operation);
    }
}

// The sets of Jet numbers on which an operation is attempted again.
enum class RetrySet {
    A,           // 0, 3046, 3188, 3197, 3218, 3624: statements and row changes
    B,           // 0, 3046, 3167, 3188, 3218, 3624: appending a table
    HasField,    // 0, 3251
    CreateIndex, // 0
};

constexpr int kMaxAttempts = 15;

bool IsRetryable(RetrySet set, long number);
// A lock conflict met on a snapshot that another connection's commit made stale: every further
// attempt inside the transaction that holds the snapshot meets it again (only the transaction's
// end lets the snapshot go), so it is never retried.
bool IsStaleSnapshot(const CDaoException& e);
// Appends " (Retries Failed.)" unless the description already ends with it.
void AppendRetriesFailed(CDaoException& e);

// Sleeps between attempts; tests may watch (and skip) the sleeps. Returns the previous hook.
using RetrySleepHook = void (*)(int milliseconds);
RetrySleepHook SetRetrySleepHook(RetrySleepHook hook);
void RetrySleep(int milliseconds);

// A busy file (3218) past the write patience: the attempt already waited for the lock as long as
// any write waits, and another attempt would only wait again.
bool IsBusyPastPatience(const CDaoException& e, std::chrono::steady_clock::time_point since);

// Runs attempt() until it succeeds, or raises a CDaoException whose number is not in the set, or
// has failed 15 times with retryable numbers (a stale snapshot's conflict is raised at once, a busy
// file once the write patience since the first attempt is spent); between failures beforeSleep()
// runs and the thread sleeps 1, 2, ... 14 ms. *retried (when given) is set when a retry happened.
template <class Attempt, class BeforeSleep>
auto WithRetries(RetrySet set, bool* retried, Attempt&& attempt, BeforeSleep&& beforeSleep) -> decltype(attempt())
{
    const auto since = std::chrono::steady_clock::now();
    for (int failures = 0;;) {
        try {
            return attempt();
        } catch (CDaoException& e) {
            if (!e.m_errorInfo || !IsRetryable(set, e.m_errorInfo->errorCode) || IsStaleSnapshot(e))
                throw;
            if (retried)
                *retried = true;
            if (++failures < kMaxAttempts && !IsBusyPastPatience(e, since)) {
                beforeSleep();
                RetrySleep(failures);
                continue;
            }
            AppendRetriesFailed(e);
            throw;
        }
    }
}

template <class Attempt> auto WithRetries(RetrySet set, bool* retried, Attempt&& attempt) -> decltype(attempt())
{
    return WithRetries(set, retried, std::forward<Attempt>(attempt), [] {});
}

// Seconds since the epoch from the coarse clock (a few milliseconds of resolution, a fraction of
// the cost of the precise one): the record sets time every row they load.
double CoarseTimeSeconds();

// Notes the start of a timed operation; Done() (called only on normal completion) passes the start
// and the tag to the application's slow-processing report once the operation took long enough to
// be reported.
class SlowOperationTimer {
public:
    explicit SlowOperationTimer(const char* tag) : m_tag(tag), m_start(CoarseTimeSeconds()) {}
    void Done() const
    {
        if (CoarseTimeSeconds() - m_start >= AppServices::kSlowSeconds)
            App().ReportSlowProcessing(m_start, m_tag);
    }

private:
    const char* m_tag;
    double m_start;
};

// Binds one value (Empty and Null bind NULL; dates and doubles as REAL; booleans as 0 or 1).
// Text and binary values are not copied: they must live until the statement has run.
void Bind(platform::SqliteStatement& statement, int index, const DbValue& value);
// Binds values from index first on; returns the index after the last.
int BindAll(platform::SqliteStatement& statement, int first, const std::vector<DbValue>& values);
// Reads a column as the kind its declared type asks for (Empty: by the stored value's class).
void ReadColumn(const platform::SqliteStatement& statement, int column, DbValue::Kind kind, DbValue& out);

} // namespace foundation::dao
