#include "foundation/WriteRefusal.h"

#include "foundation/dao/DaoException.h"

namespace foundation {

std::string WriteRefusalReason(const std::exception& failure, const std::string& database)
{
    const auto* dao = dynamic_cast<const CDaoException*>(&failure);
    if (!dao)
        return {};
    switch (dao->GetErrorCode()) {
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

} // namespace foundation
