#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

namespace platform {

struct FileLock::Entry {
    int fd = -1;
    int shared = 0;
    int exclusive = 0;
    std::pair<dev_t, ino_t> key{};
};

namespace {

std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Lock files the process holds, by device and inode so that two spellings of a path meet.
std::map<std::pair<dev_t, ino_t>, std::weak_ptr<FileLock::Entry>>& registry()
{
    static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<FileLock::Entry>> entries;
    return entries;
}

bool tryFlock(int fd, int operation)
{
    while (::flock(fd, operation | LOCK_NB) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// Whether path still names the file open as fd (RemoveIfUnclaimed may have taken it away).
bool stillNamed(const std::string& path, const struct stat& open)
{
    struct stat named {};
    return ::stat(path.c_str(), &named) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

} // namespace

std::unique_ptr<FileLock> FileLock::Acquire(const std::string& path, Mode mode, std::error_code& error)
{
    // A file removed between the open and the flock is opened again: a claim on a file nobody
    // can find would not exclude anyone.
    constexpr int kAttempts = 8;
    for (int attempt = 0;; ++attempt) {
        bool removed = false;
        std::unique_ptr<FileLock> lock = AcquireOnce(path, mode, error, removed);
        if (lock || !removed || attempt + 1 >= kAttempts)
            return lock;
    }
}

std::unique_ptr<FileLock> FileLock::AcquireOnce(const std::string& path, Mode mode, std::error_code& error,
                                                bool& removed)
{
    error.clear();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::error_code(errno, std::generic_category());
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::error_code(errno, std::generic_category());
        ::close(fd);
        return nullptr;
    }
    const std::pair<dev_t, ino_t> key{st.st_dev, st.st_ino};

    std::lock_guard lock(registryMutex());
    std::shared_ptr<Entry> entry = registry()[key].lock();
    if (entry) {
        ::close(fd); // the process already holds this file open
        if (mode == Mode::Exclusive && entry->exclusive == 0) {
            if (!tryFlock(entry->fd, LOCK_EX)) {
                const int err = errno;
                // A failed conversion may have dropped the shared lock: take it back.
                tryFlock(entry->fd, LOCK_SH);
                error = std::error_code(err == EWOULDBLOCK ? EAGAIN : err, std::generic_category());
                return nullptr;
            }
        }
    } else {
        if (!tryFlock(fd, mode == Mode::Exclusive ? LOCK_EX : LOCK_SH)) {
            error = std::error_code(errno == EWOULDBLOCK ? EAGAIN : errno, std::generic_category());
            registry().erase(key);
            ::close(fd);
            return nullptr;
        }
        if (!stillNamed(path, st)) {
            registry().erase(key);
            ::close(fd);
            error = std::make_error_code(std::errc::no_such_file_or_directory);
            removed = true;
            return nullptr;
        }
        entry = std::make_shared<Entry>();
        entry->fd = fd;
        entry->key = key;
        registry()[key] = entry;
    }
    if (mode == Mode::Exclusive)
        ++entry->exclusive;
    else
        ++entry->shared;
    return std::unique_ptr<FileLock>(new FileLock(std::move(entry), mode));
}

bool FileLock::RemoveIfUnclaimed(const std::string& path)
{
    std::lock_guard lock(registryMutex());
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    struct stat st {};
    bool gone = false;
    if (::fstat(fd, &st) == 0) {
        const auto held = registry().find({st.st_dev, st.st_ino});
        const bool claimedHere = held != registry().end() && !held->second.expired();
        if (!claimedHere && tryFlock(fd, LOCK_EX) && stillNamed(path, st))
            gone = ::unlink(path.c_str()) == 0;
    }
    ::close(fd);
    return gone;
}

FileLock::~FileLock()
{
    std::lock_guard lock(registryMutex());
    if (m_mode == Mode::Exclusive)
        --m_entry->exclusive;
    else
        --m_entry->shared;
    if (m_entry->exclusive == 0 && m_entry->shared == 0) {
        registry().erase(m_entry->key);
        ::close(m_entry->fd); // releases the flock
        m_entry->fd = -1;
    } else if (m_mode == Mode::Exclusive && m_entry->exclusive == 0) {
        tryFlock(m_entry->fd, LOCK_SH);
    }
}

} // namespace platform
