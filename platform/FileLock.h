#pragma once

#include <memory>
#include <string>
#include <system_error>

namespace platform {

// A claim on a lock file that other processes respect: shared claims coexist, an exclusive
// claim excludes every other process. Inside one process claims never conflict (the program's
// own connections on several threads must keep working); the process holds one flock per
// lock file, shared or exclusive as its strongest claim requires, and gives it back with the
// last claim. Claims never wait: a conflict is reported at once.
class FileLock {
public:
    enum class Mode { Shared, Exclusive };

    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    // Claims the lock file at path (created readable by its owner only when missing).
    // Returns null with error set: std::errc::resource_unavailable_try_again when another
    // process holds a conflicting claim, or the error of creating or opening the file.
    static std::unique_ptr<FileLock> Acquire(const std::string& path, Mode mode, std::error_code& error);

    // Removes the lock file at path when nobody claims it: no claim of this process, and the
    // exclusive flock taken at once. The file goes while that flock is held, and an Acquire that
    // opened it just before finds it gone and takes the new one. True when the file is gone.
    static bool RemoveIfUnclaimed(const std::string& path);

    Mode GetMode() const { return m_mode; }

    struct Entry; // the process's hold on one lock file

private:
    FileLock(std::shared_ptr<Entry> entry, Mode mode) : m_entry(std::move(entry)), m_mode(mode) {}
    // One try; removed is set when the file went away under the flock (try again).
    static std::unique_ptr<FileLock> AcquireOnce(const std::string& path, Mode mode, std::error_code& error,
                                                 bool& removed);

    std::shared_ptr<Entry> m_entry;
    Mode m_mode;
};

} // namespace platform
