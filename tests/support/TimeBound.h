// Checks that cannot be allowed to hang the test program: the body runs in a child process
// that an alarm ends after a bound (generous: it only ends a hang), so a read that waits for
// ever (a FIFO without a
// writer) or never ends (/dev/zero) fails the test instead of stopping the run.
#pragma once

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace kv::test {

// True when `body` returned true within `seconds` (it runs in a forked child: it may only
// report through its result).
template <class Body>
bool FinishesInTime(unsigned seconds, Body body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(seconds);
        ::_exit(body() ? 0 : 1);
    }
    if (child < 0)
        return false;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace kv::test
