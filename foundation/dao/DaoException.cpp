#include "foundation/dao/DaoException.h"

#include "foundation/AppServices.h"
#include "foundation/WriteRefusal.h"
#include "platform/SqliteError.h"

#include <sqlite3.h>

#include <cstdio>

namespace {

const std::string kEmptyText;

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

std::string compose(std::string_view message, std::string_view operation)
{
    std::string text(message);
    if (!operation.empty()) {
        text += " (Operation = ";
        text += operation;
        text += ")";
    }
    return text;
}

} // namespace

CDaoException::CDaoException(long errorCode, std::string description, std::string source)
{
    m_ownErrorInfo.errorCode = errorCode;
    m_ownErrorInfo.description = std::move(description);
    m_ownErrorInfo.source = std::move(source);
    m_errorInfo = &m_ownErrorInfo;
    foundation::NoteDatabaseFailure(errorCode);
}

CDaoException::CDaoException(const CDaoException& other)
    : std::exception(other), m_ownErrorInfo(other.m_ownErrorInfo),
      m_errorInfo(other.m_errorInfo ? &m_ownErrorInfo : nullptr)
{
}

CDaoException& CDaoException::operator=(const CDaoException& other)
{
    if (this != &other) {
        m_ownErrorInfo = other.m_ownErrorInfo;
        m_errorInfo = other.m_errorInfo ? &m_ownErrorInfo : nullptr;
    }
    return *this;
}

const char* CDaoException::what() const noexcept
{
    return m_errorInfo ? m_errorInfo->description.c_str() : "No information available.";
}

const std::string& CDaoException::GetDescription() const
{
    return m_errorInfo ? m_errorInfo->description : kEmptyText;
}

namespace foundation {

long JetNumberForSqliteError(int code, int extendedCode, std::string_view message)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
        return jet::kLocked;
    case SQLITE_LOCKED:
        return jet::kTableInUse;
    case SQLITE_NOMEM:
        return jet::kOutOfMemory;
    case SQLITE_READONLY:
        return jet::kReadOnlyDatabase;
    case SQLITE_IOERR:
        return extendedCode == SQLITE_IOERR_NOMEM ? jet::kOutOfMemory : jet::kDiskError;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return jet::kNotADatabase;
    case SQLITE_FULL:
        return jet::kDiskFull;
    case SQLITE_CANTOPEN:
        return jet::kFileNotFound;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return jet::kNoPermission;
    case SQLITE_TOOBIG:
        return jet::kFieldTooSmall;
    case SQLITE_MISMATCH:
        return jet::kTypeMismatch;
    case SQLITE_CONSTRAINT:
        switch (extendedCode) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY:
        case SQLITE_CONSTRAINT_ROWID:
            return jet::kDuplicateValue;
        case SQLITE_CONSTRAINT_NOTNULL:
            return jet::kNullNotAllowed;
        default:
            return jet::kValidationFailed;
        }
    case SQLITE_ERROR:
        if (contains(message, "no such table") || contains(message, "no such index"))
            return jet::kItemNotFound;
        if (contains(message, "no such column"))
            return jet::kTooFewParameters;
        if (contains(message, "duplicate column name"))
            return jet::kDuplicateField;
        if (contains(message, "too many columns"))
            return jet::kTooManyFields;
        if (contains(message, "no such function") || contains(message, "wrong number of arguments"))
            return jet::kUndefinedFunction;
        if (contains(message, "syntax error") || contains(message, "incomplete input") ||
            contains(message, "unrecognized token"))
            return jet::kSyntaxError;
        if (contains(message, "cannot drop") || contains(message, "after drop column"))
            return jet::kFieldInIndex;
        if (contains(message, "index") && contains(message, "already exists"))
            return jet::kIndexExists;
        if (contains(message, "already exists"))
            return jet::kTableExists;
        return jet::kUnknown;
    default:
        return jet::kUnknown;
    }
}

std::string MessageService::ReportDaoException(const CDaoException* e, bool post)
{
    try {
        std::string text = "Database Exception ";
        if (!e || !e->m_errorInfo)
            text += "No information available.";
        else
            text += std::to_string(e->m_errorInfo->errorCode) + ": " + e->m_errorInfo->description;
        if (post)
            AddMessage(kSourceException, text, kMessageError);
        return text;
    } catch (...) {
        return {}; // a reporter never throws
    }
}

std::string MessageService::ReportAnyException(const std::exception& e, bool post)
{
    if (auto* dao = dynamic_cast<const CDaoException*>(&e))
        return ReportDaoException(dao, post);
    return ReportException(&e, post);
}

} // namespace foundation

void ThrowDaoException(const platform::SqliteError& error, std::string_view operation)
{
    const long number = foundation::JetNumberForSqliteError(error.Code(), error.ExtendedCode(), error.what());
    std::string message = error.what();
    if (message.empty()) {
        if (number == foundation::jet::kOutOfMemory) {
            message = foundation::jettext::kOutOfMemory;
        } else {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "Error=%08x", static_cast<unsigned>(error.ExtendedCode()));
            message = buffer;
        }
    }
    CDaoException exception(number, compose(message, operation), "SQLite");
    exception.m_errorInfo->engineCode = error.ExtendedCode();
    foundation::NoteDatabaseFailure(number, error.ExtendedCode());
    throw exception;
}

void ThrowDaoException(long errorCode, std::string_view description, std::string_view operation)
{
    throw CDaoException(errorCode, compose(description, operation));
}
