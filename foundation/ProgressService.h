#pragma once

#include <string>

namespace foundation {

// The main window's status-bar progress: a label and a number of steps, stepped one at a time,
// then ended. A second Begin replaces the running one; calls off the main thread show nothing.
// Hosts that offer progress derive from it (virtually, so that one implementation serves a host
// with several roles); the headless defaults show nothing.
class ProgressService {
public:
    virtual ~ProgressService() = default;
    // Whether some part of the program shows its progress now (a caller then leaves it alone).
    virtual bool IsProgressShown() const { return false; }
    virtual void BeginProgress(const std::string& label, unsigned steps) { (void)label, (void)steps; }
    virtual void StepProgress() {}
    virtual void EndProgress() {}
};

} // namespace foundation
