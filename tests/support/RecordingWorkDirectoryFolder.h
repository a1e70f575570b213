#pragma once

#include "foundation/WorkDirectoryFolder.h"

#include <string>

namespace testsupport {

// The work-directory folder as the test sets it (empty: none). A fake host derives from it beside
// its host interface.
class RecordingWorkDirectoryFolder : public virtual foundation::WorkDirectoryFolder {
public:
    std::string GetWorkDirectory() const override { return workDirectory; }

    std::string workDirectory; // ending with "/"
};

} // namespace testsupport
