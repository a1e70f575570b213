#pragma once

namespace platform {

// Named steps of the file operations that must survive a kill (creating a database, converting
// an older one, swapping a compacted copy in). Tests install a hook that ends the process at a chosen step; the program
// installs none, and an unset hook costs one pointer test.
using CrashPointHook = void (*)(const char* step);

void SetCrashPointHook(CrashPointHook hook);

namespace detail {
extern CrashPointHook g_crashPointHook;
}

inline void CrashPoint(const char* step)
{
    if (detail::g_crashPointHook)
        detail::g_crashPointHook(step);
}

} // namespace platform
