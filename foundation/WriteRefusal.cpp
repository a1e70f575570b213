#include "foundation/WriteRefusal.h"

#include "foundation/dao/DaoException.h"

namespace foundation {

namespace {

thread_local long t_notedFailure = 0;

std::string ReasonOf(long errorCode, const std::string& database)
{
    switch (errorCode) {
    case jet::kLocked:
    case jet::kReadLocked:
    case jet::kLockedBySession:
    case jet::kCouldNotSaveLocked:
    case jet::kFileInUse:
    case jet::kTableInUse:
        return "the " + database + " is in use by another program";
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
    const auto* dao = dynamic_cast<const CDaoException*>(&failure);
    return dao ? ReasonOf(dao->GetErrorCode(), database) : std::string();
}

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

void NoteDatabaseFailure(long errorCode)
{
    t_notedFailure = errorCode;
}

std::string TakeNotedWriteRefusal(const std::string& database)
{
    const long code = t_notedFailure;
    t_notedFailure = 0;
    return code ? ReasonOf(code, database) : std::string();
}

} // namespace foundation
