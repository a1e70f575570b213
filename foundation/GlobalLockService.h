#pragma once

namespace foundation {

// The numbered global locks 0..20 (GlobalLocks.h), taken in ascending order only. Headless and in
// the program alike: process-wide recursive locks; one asked for under a higher one is refused
// with an error message.
class GlobalLockService {
public:
    virtual ~GlobalLockService() = default;

    virtual bool AcquireGlobalLock(int lockNumber) = 0;
    virtual void ReleaseGlobalLock(int lockNumber) = 0;
};

} // namespace foundation
