#pragma once

#include <string>

namespace foundation {

// The current work directory, where the automation objects and the data dialogs name files. The
// program implements it once; the hosts derive from it (virtually, so that one implementation
// serves a host with several roles).
class WorkDirectoryFolder {
public:
    virtual ~WorkDirectoryFolder() = default;

    // The current work directory, ending with "/", open or not.
    virtual std::string GetWorkDirectory() const = 0;
};

} // namespace foundation
