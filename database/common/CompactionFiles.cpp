#include "database/common/CompactionFiles.h"

#include "platform/DurableFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace database {

namespace {

bool StartsAsDatabase(const std::string& path)
{
    static constexpr char kHeader[] = "SQLite format 3";
    std::ifstream in(path, std::ios::binary);
    char start[sizeof kHeader] = {};
    return in.read(start, sizeof start) && std::memcmp(start, kHeader, sizeof kHeader) == 0;
}

} // namespace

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

std::vector<std::string> RemoveCompactionLeftovers(const std::string& path)
{
    std::vector<std::string> removed;
    // The swap replaces the file in one rename, so a file in place is a whole one; one that does
    // not even start as a database (damaged by something else) keeps what may be its only copy.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !StartsAsDatabase(path))
        return removed;
    for (const char* suffix : {kCompactedSuffix, kBackupSuffix}) {
        const std::string leftover = path + suffix;
        struct stat left {};
        if (::lstat(leftover.c_str(), &left) == 0 && S_ISREG(left.st_mode) && ::unlink(leftover.c_str()) == 0)
            removed.push_back(leftover);
    }
    if (!removed.empty())
        platform::SyncParentFolder(path);
    return removed;
}

} // namespace database
