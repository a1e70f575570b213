#pragma once

#include <string>

namespace app {

// The claim of one copy of the program on a work directory: an exclusive lock on the file
// "Orvanta.lock" in that directory, held while the directory is open. The lock belongs to the
// open file, so a copy that crashes loses it at once and a stale claim cannot block the folder.
// The file goes with the claim's release.
class WorkDirectoryLock {
public:
    static constexpr const char* kLockFileName = "Orvanta.lock";

    WorkDirectoryLock() = default;
    ~WorkDirectoryLock();
    WorkDirectoryLock(const WorkDirectoryLock&) = delete;
    WorkDirectoryLock& operator=(const WorkDirectoryLock&) = delete;

    // Claims the folder (which must exist); true when this object holds the claim afterwards.
    // A folder claimed by this object already answers true.
    bool Claim(const std::string& folder);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }
    const std::string& Folder() const { return m_folder; }

    // Whether another holder (another copy, or another lock object) claims the folder now.
    static bool IsClaimedByOther(const std::string& folder, const WorkDirectoryLock* own);

private:
    int m_fd = -1;
    std::string m_folder;
};

} // namespace app
