#include "platform/CrashPoints.h"

namespace platform {

namespace detail {
CrashPointHook g_crashPointHook = nullptr;
}

void SetCrashPointHook(CrashPointHook hook)
{
    detail::g_crashPointHook = hook;
}

} // namespace platform
