#pragma once

// Runs a piece of work in a child process that is killed at a chosen crash point, so that a
// test can look at the files exactly as a kill at that step leaves them.

#include "platform/CrashPoints.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace crashtest {

inline int g_killAt = 0;
inline int g_seen = 0;

enum class Outcome { Killed, Finished, Failed };

// Forks; the child runs work and is killed by SIGKILL when it reaches its step-th crash point
// (1-based). Finished when the child ran to its end without reaching that step.
template <class Work> Outcome RunKilledAtStep(int step, Work work)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return Outcome::Failed;
    if (pid == 0) {
        g_killAt = step;
        g_seen = 0;
        platform::SetCrashPointHook([](const char*) {
            if (++g_seen == g_killAt)
                ::kill(::getpid(), SIGKILL);
        });
        work();
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return Outcome::Failed;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return Outcome::Killed;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::Finished : Outcome::Failed;
}

} // namespace crashtest
