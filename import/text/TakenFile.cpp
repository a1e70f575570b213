#include "import/text/TakenFile.h"

#include "import/text/WorkingCopies.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace import {
namespace {

// Closes a descriptor at the end of its scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// The bytes of one descriptor onto the other: in the kernel where it can, read and write otherwise.
bool CopyBytes(int from, int to)
{
    constexpr size_t kChunk = size_t{1} << 30;
    for (;;) {
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, kChunk, 0);
        if (copied == 0)
            return true;
        if (copied > 0)
            continue;
        if (errno == EINTR)
            continue;
        // Across file systems on older kernels, or a file system that has no such copy.
        if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)
            break;
        return false;
    }
    constexpr size_t kBuffer = size_t{1} << 16;
    char buffer[kBuffer];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(to, buffer + written, static_cast<size_t>(got - written));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            written += put;
        }
    }
}

} // namespace

std::unique_ptr<TakenFile> TakenFile::Take(const std::string& source, const std::string& folder, Failure& failure)
{
    failure = Failure::SourceUnreadable;
    Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (in.get() < 0 || ::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    failure = Failure::CopyNotWritten;
    const std::string path = ClaimWorkingCopy(folder);
    if (path.empty())
        return nullptr;
    // Owned from here: a copy that fails goes with it.
    std::unique_ptr<TakenFile> taken(new TakenFile(
        path, WriteTime(std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec))));
    Descriptor out(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (out.get() < 0 || !CopyBytes(in.get(), out.get()) || !out.Close())
        return nullptr;
    failure = Failure::None;
    return taken;
}

TakenFile::~TakenFile()
{
    ::unlink(m_path.c_str());
}

} // namespace import
