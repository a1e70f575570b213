#include "platform/DurableFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {

namespace {

bool syncPath(const std::string& path, int flags)
{
    int fd = -1;
    do
        fd = ::open(path.c_str(), flags | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

bool SyncFile(const std::string& path)
{
    return syncPath(path, O_RDONLY);
}

bool SyncFolder(const std::string& folder)
{
    return syncPath(folder.empty() ? std::string(".") : folder, O_RDONLY | O_DIRECTORY);
}

bool SyncParentFolder(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return SyncFolder(".");
    return SyncFolder(slash == 0 ? std::string("/") : path.substr(0, slash));
}

bool ReplaceDurably(const std::string& source, const std::string& target)
{
    if (!SyncFile(source))
        return false;
    if (std::rename(source.c_str(), target.c_str()) != 0)
        return false;
    return SyncParentFolder(target);
}

} // namespace platform
