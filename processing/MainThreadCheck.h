#pragma once

namespace processing {

// Whether the caller runs on the program's main thread, as every manager asks it before it shows,
// pumps or waits. The hosts of the managers derive from it virtually, so that one implementation
// serves a host with several roles.
class MainThreadCheck {
public:
    virtual ~MainThreadCheck() = default;

    virtual bool IsMainThread() const = 0;
};

} // namespace processing
