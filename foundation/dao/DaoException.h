#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace platform {
class SqliteError;
}

// The error record of a database failure.
struct CDaoErrorInfo {
    long errorCode = 0;      // the Jet error number callers branch on (0: not determined)
    std::string source;      // who reported it
    std::string description; // the text shown to users, " (Operation = ...)" included
    std::string helpFile;
    long helpContext = 0;
    int engineCode = 0; // the engine's extended result code, when the engine reported the failure
};

// The one exception of database failures, thrown by value. A layer that reports a failure and
// carries on runs the work in the guard of foundation/Guarded.h:
//     foundation::Guarded([&] { db.Execute(sql); });
// Callers read the error through m_errorInfo, which is null when no error information exists.
class CDaoException : public std::exception {
public:
    // An exception without error information.
    CDaoException() = default;
    CDaoException(long errorCode, std::string description, std::string source = "Orvanta");
    CDaoException(const CDaoException& other);
    CDaoException& operator=(const CDaoException& other);
    ~CDaoException() override = default;

    const char* what() const noexcept override;

    bool HasErrorInfo() const { return m_errorInfo != nullptr; }
    // The Jet number, 0 without error information.
    long GetErrorCode() const { return m_errorInfo ? m_errorInfo->errorCode : 0; }
    // The description, empty without error information.
    const std::string& GetDescription() const;

private:
    CDaoErrorInfo m_ownErrorInfo;

public:
    CDaoErrorInfo* m_errorInfo = nullptr;
};

namespace foundation {

// Jet error numbers that this layer raises and callers test.
namespace jet {
constexpr long kUnknown = 0;
constexpr long kOutOfMemory = 2446;
constexpr long kTableInUse = 3009;
constexpr long kTableExists = 3010;
constexpr long kObjectNotFound = 3011;
constexpr long kNoCurrentRecord = 3021;
constexpr long kDuplicateValue = 3022;
constexpr long kFileNotFound = 3024;
constexpr long kDiskFull = 3026;
constexpr long kReadOnlyDatabase = 3027;
constexpr long kNoPermission = 3033;
constexpr long kDiskError = 3043;
constexpr long kFileInUse = 3045;
constexpr long kCouldNotSaveLocked = 3046;
constexpr long kNotADatabase = 3049;
constexpr long kFileReadOnly = 3051;
constexpr long kTooFewParameters = 3061; // a column that the table lacks
constexpr long kNoDestinationField = 3066;
constexpr long kUndefinedFunction = 3085;
constexpr long kInvalidName = 3125;
constexpr long kSyntaxError = 3138;
constexpr long kFieldTooSmall = 3163;
constexpr long kRecordDeleted = 3167;
constexpr long kLockedBySession = 3188;
constexpr long kTooManyFields = 3190;
constexpr long kDuplicateField = 3191;
constexpr long kDataChanged = 3197;
constexpr long kDatabaseExists = 3204;
constexpr long kLocked = 3218;
constexpr long kUpdateNotAllowed = 3219;
constexpr long kNotCapable = 3251;
constexpr long kInvalidFieldType = 3259;
constexpr long kItemNotFound = 3265;
constexpr long kFieldInIndex = 3280;
constexpr long kNullNotAllowed = 3314;
constexpr long kValidationFailed = 3317;
constexpr long kIndexExists = 3375;
constexpr long kTypeMismatch = 3464;
constexpr long kReadLocked = 3624;
} // namespace jet

// The texts of the conditions that carry no description of their own.
namespace jettext {
inline constexpr const char* kNoCurrentRecord = "Either BOF or EOF is True, or the current record has been deleted. "
                                                "Requested operation requires a current record.";
inline constexpr const char* kNotCapable = "Object or provider is not capable of performing requested operation.";
inline constexpr const char* kItemNotFound =
    "Item cannot be found in the collection corresponding to the requested name or ordinal.";
inline constexpr const char* kRowDeleted = "A given HROW referred to a hard- or soft-deleted row.";
inline constexpr const char* kDuplicateField = "Cannot define field name more than once.";
inline constexpr const char* kTableInUse = "The specified table was in use.";
inline constexpr const char* kInvalidName = "Not a valid name.  Make sure that it does not include invalid "
                                            "characters or punctuation and that it is not too long.";
inline constexpr const char* kOutOfMemory = "Not enough storage is available to complete this operation.";
inline constexpr const char* kFileReadOnly = "File is read-only.";
inline constexpr const char* kRetriesFailed = " (Retries Failed.)";
} // namespace jettext

// The Jet number for a SQLite failure (result codes and message), 0 when none fits.
long JetNumberForSqliteError(int code, int extendedCode, std::string_view message);

} // namespace foundation

// Raises the CDaoException for a failure of the SQLite engine inside the named operation: the
// Jet number of the failure and its description followed by " (Operation = " + operation + ")".
[[noreturn]] void ThrowDaoException(const platform::SqliteError& error, std::string_view operation);
// Raises a CDaoException for a condition this layer detects itself, with the same composition.
[[noreturn]] void ThrowDaoException(long errorCode, std::string_view description, std::string_view operation);
