#include "database/common/CompactionFiles.h"

#include "platform/DurableFiles.h"

#include <sys/stat.h>

#include <cerrno>

#include <cstdio>

namespace database {

bool RestoreAfterInterruptedCompaction(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 || errno != ENOENT)
        return false;
    // The backup is the original and always complete; a compacted copy is only ever left without
    // its original after it was finished.
    for (const char* suffix : {kBackupSuffix, kCompactedSuffix}) {
        const std::string leftover = path + suffix;
        if (::stat(leftover.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (std::rename(leftover.c_str(), path.c_str()) != 0)
            return false;
        platform::SyncParentFolder(path);
        return true;
    }
    return false;
}

} // namespace database
