#include "app/platform/WorkDirectoryLock.h"

#include <fcntl.h>
#include <sys/file.h>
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
    const int fd = ::open(LockPath(folder).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kLockFileMode);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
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
