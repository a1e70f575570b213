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

} // namespace

std::unique_ptr<FileLock> FileLock::Acquire(const std::string& path, Mode mode, std::error_code& error)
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
            ::close(fd);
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
