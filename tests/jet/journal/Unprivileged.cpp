/*
 * Forks a child that drops root to the given user and group before running a test body, then
 * returns the child's exit code to the parent.
 */
#include "tests/jet/journal/Unprivileged.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

namespace jet::journal::test {

int runUnprivileged(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group is set before the user, because after giving up root the process could no
        // longer change its group.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(90);
        // Stays 91 when body throws a std::exception. Any other exception ends the child
        // abnormally, which the parent reports as 92.
        int rc = 91;
        try {
            rc = body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "unexpected: %s\n", e.what());
        }
        // _exit skips exit handlers and static destructors, so the child does not run the parent's
        // cleanup or test reporting.
        _exit(rc);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal, or ended by terminate, did not exit normally and yields 92.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 92;
}

}  // namespace jet::journal::test
