#include "app/platform/WorkDirectoryLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace app {

namespace {

// Owner-only, like the rest of the work directory.
constexpr mode_t kLockFileMode = 0600;

std::string LockPath(const std::string& folder)
{
    return (std::filesystem::path(folder) / WorkDirectoryLock::kLockFileName).string();
}

constexpr int kClaimAttempts = 8;

// Whether path names the file open as fd.
bool NamesOpenFile(const std::string& path, int fd)
{
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

std::string Normal(const std::string& folder)
{
    std::error_code ec;
    auto path = std::filesystem::weakly_canonical(folder, ec);
    return ec ? folder : path.string();
}

} // namespace

WorkDirectoryLock::~WorkDirectoryLock()
{
    Release();
}

bool WorkDirectoryLock::Claim(const std::string& folder)
{
    if (IsHeld() && Normal(folder) == Normal(m_folder))
        return true;
    Release();
    const std::string path = LockPath(folder);
    int fd = -1;
    // The holder removes the file as it lets go: a file opened just before that is opened again.
    for (int attempt = 0; attempt < kClaimAttempts && fd < 0; ++attempt) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kLockFileMode);
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        if (!NamesOpenFile(path, fd)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return false;
    // The holder's process id, for a person who looks at the file.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0)
        (void)!::write(fd, pid.data(), pid.size());
    m_fd = fd;
    m_folder = folder;
    return true;
}

void WorkDirectoryLock::Release()
{
    if (m_fd < 0)
        return;
    // Removed while the claim is still held, so that no other copy's claim is removed with it.
    const std::string path = LockPath(m_folder);
    if (NamesOpenFile(path, m_fd))
        ::unlink(path.c_str());
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
    m_folder.clear();
}

bool WorkDirectoryLock::IsClaimedByOther(const std::string& folder, const WorkDirectoryLock* own)
{
    if (own && own->IsHeld() && Normal(own->Folder()) == Normal(folder))
        return false;
    const int fd = ::open(LockPath(folder).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A shared lock is refused exactly while someone holds the exclusive one.
    const bool claimed = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    if (!claimed)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return claimed;
}

} // namespace app
