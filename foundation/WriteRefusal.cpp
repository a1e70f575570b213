/*
 * Turns the codes of a failed database write into words for the user, in two ways. A caller that
 * holds the exception passes it to WriteRefusalReason or ReportRefusedWrite; one that merely
 * learns that something failed takes the code noted on its own thread. Both ways end in ReasonOf,
 * so the wording is the same.
 */
#include "foundation/WriteRefusal.h"

#include "foundation/AppServices.h"
#include "foundation/dao/DaoException.h"
#include "platform/SqliteError.h"

#include <utility>

namespace foundation {

namespace {

// Per thread, so that one thread's failure is not told as the reason for another's; 0 means no
// note.
thread_local long t_notedFailure = 0;
thread_local int t_notedEngineCode = 0;

// The engine code is looked at first, since a lock code in the same failure would blame another
// program. jet::kLocked without the own-writers code gives "the portfolio is in use by another
// program".
std::string ReasonOf(long errorCode, int engineCode, const std::string& database)
{
    // The turn among the program's own writers was not had: no other program is involved.
    if (engineCode == platform::kSqliteBusyOwnWriters)
        return "the " + database + " is busy with other work of this program";
    if (IsPassingRefusalCode(errorCode))
        return "the " + database + " is in use by another program";
    switch (errorCode) {
    case jet::kDiskFull:
        return "the disk is full";
    case jet::kReadOnlyDatabase:
    case jet::kFileReadOnly:
    case jet::kNoPermission:
        return "the " + database + " file cannot be written";
    default:
        return {};
    }
}

} // namespace

std::string WriteRefusalReason(const std::exception& failure, const std::string& database)
{
    // Other exception types, and a DAO exception without error details, have no reason: the result
    // is empty.
    const auto* dao = dynamic_cast<const CDaoException*>(&failure);
    return dao && dao->m_errorInfo ? ReasonOf(dao->GetErrorCode(), dao->m_errorInfo->engineCode, database)
                                   : std::string();
}

// The lock codes: another program's hold (or the program's own writers past the patience).
bool IsPassingRefusalCode(long errorCode)
{
    switch (errorCode) {
    case jet::kLocked:
    case jet::kReadLocked:
    case jet::kLockedBySession:
    case jet::kCouldNotSaveLocked:
    case jet::kFileInUse:
    case jet::kTableInUse:
        return true;
    default:
        return false;
    }
}

bool IsPassingRefusal(const std::exception& failure)
{
    const auto* dao = dynamic_cast<const CDaoException*>(&failure);
    return dao && IsPassingRefusalCode(dao->GetErrorCode());
}

void NoteDatabaseFailure(long errorCode, int engineCode)
{
    t_notedFailure = errorCode;
    t_notedEngineCode = engineCode;
}

std::string TakeNotedWriteRefusal(const std::string& database)
{
    // The code is cleared even when it has no wording, so an old failure cannot explain a later
    // one.
    const long code = t_notedFailure;
    t_notedFailure = 0;
    return code ? ReasonOf(code, std::exchange(t_notedEngineCode, 0), database) : std::string();
}

std::string ReportRefusedWrite(const std::exception& failure, const std::string& database)
{
    AppServices& app = App();
    std::string reason = WriteRefusalReason(failure, database);
    if (reason.empty()) {
        app.ReportAnyException(failure);
        return reason;
    }
    // One message in the user's words; the operation that failed is the developer's.
    app.AddMessage(kSourceException, RefusedWriteText(reason), kMessageError);
    LogFailureText(failure);
    return reason;
}

std::string RefusedWriteText(const std::string& reason)
{
    return "The change was not stored because " + reason + ".";
}

void LogFailureText(const std::exception& failure)
{
    AppServices& app = App();
    if (app.IsDiagnosticMode())
        app.AddMessage(kSourceDiagnostic, "BWMode: Write refused: " + app.ReportAnyException(failure, false),
                       kMessageDiagnostic);
}

} // namespace foundation
