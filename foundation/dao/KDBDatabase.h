#pragma once

#include "foundation/dao/DaoDatabase.h"
#include "foundation/dao/DbValue.h"

#include <string>
#include <string_view>

// Status of a database object, set by the derived classes' open operations.
enum KDBDatabaseStatus : int {
    kKDBClosed = 0,
    kKDBNeedsConversion = 1, // an older file the caller did not allow to be upgraded
    kKDBOpen = 2,            // open and valid
    kKDBFailed = 3,
};

// Kinds of database object, as the connection pool tells them apart.
enum KDBDatabaseKind : int {
    kPortfolioDatabase = 0,
    kFunctionDatabase = 1,
    kSymbolDatabase = 2,
};

// Base of the portfolio, function and symbol database objects: an open connection plus the
// status of its validation, the reason of the last failure and whether the file was not
// recognised as a database at all.
class CKDBDatabase : public CDaoDatabase {
public:
    CKDBDatabase() = default;
    ~CKDBDatabase() override;

    // Closes the connection; a failure is reported and swallowed. The status becomes closed.
    void Close() override;

    // The pool's kind of this object; the derived database classes answer their own.
    virtual int GetDatabaseKind() const { return kPortfolioDatabase; }

    // DELETE FROM [table] [WHERE column = value [AND column2 = value2]]. The values are bound;
    // an empty first column or value deletes every row, an empty table name does nothing.
    // "Row already gone" is ignored, other failures are reported; nothing propagates.
    void DeleteWhere(const std::string& table, const std::string& column = {}, const foundation::DbValue& value = {},
                     const std::string& column2 = {}, const foundation::DbValue& value2 = {});

    const std::string& GetFailureReason() const { return m_failureReason; }
    int GetStatus() const { return m_status; }
    bool IsCorrupt() const { return m_corrupt; }
    // The open ended in an unexpected exception (not a refusal of the database engine).
    bool HasExceptionMark() const { return m_exceptionMark; }

protected:
    int m_status = kKDBClosed;
    std::string m_failureReason;
    bool m_corrupt = false;
    bool m_exceptionMark = false;
};

// Delimiters of the SQL text the program builds.
namespace kdb {
inline constexpr const char* kNameOpen = "[";
inline constexpr const char* kNameClose = "]";
inline constexpr const char* kTextDelimiter = "\"";
inline constexpr const char* kDateDelimiter = "#";

// "[name]" with each "]" inside doubled, as the SQL translation reads it back: the one way a name
// enters the program's SQL text, so that no name can close its brackets early.
std::string Bracketed(std::string_view name);
} // namespace kdb
