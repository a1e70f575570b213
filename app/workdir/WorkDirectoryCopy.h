#pragma once

#include <string>

namespace foundation {
class TaskService;
}

namespace app {

// The copy or backup of a work directory made before its databases are converted. Folders are
// absolute and end with "/".
class WorkDirectoryCopy {
public:
    enum class Kind { Copy, Backup };
    // The last number tried when numbering a destination that exists.
    static constexpr int kLastNumber = 999;
    static constexpr int kTaskKind = 7;

    // Where the copy or backup of the source goes: a copy next to the source under the source's
    // name, a backup next to it as "Backup of " + its name (a backup's backup keeps the name);
    // an existing destination is numbered " #2", " #3", ... (an existing " #n" counts on from n).
    // Empty when even number kLastNumber exists.
    static std::string Destination(const std::string& source, Kind kind);
    // The first of name, name #start+1, ... that does not exist; empty past kLastNumber.
    static std::string NumberedFolder(const std::string& folder);

    // Creates the destination (it must not exist) and copies every file of the source into it,
    // never over an existing file, stopping at the first failure. Unless quiet, a task not to be
    // cancelled shows the files copied. True when every file was copied.
    static bool CopyFiles(const std::string& source, const std::string& destination, Kind kind, bool quiet,
                          foundation::TaskService& tasks);
};

} // namespace app
