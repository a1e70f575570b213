#include "processing/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace processing {

namespace {
// How much nicer than normal a background thread runs.
constexpr int kBackgroundNiceStep = 5;
} // namespace

void LowerCurrentThreadPriority()
{
    // On Linux the nice value is per thread when addressed by the thread id.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, tid);
    if (current == -1 && errno != 0)
        return;
    (void)::setpriority(PRIO_PROCESS, tid, current + kBackgroundNiceStep);
}

} // namespace processing
