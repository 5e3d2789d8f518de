// Unprivileged: runs a piece of a test in a child process that has given up
// root's power to write anything, so file permissions count even when the
// tests run as root.
#pragma once

#include <functional>

namespace jet::journal::test {

// Runs `body` in a forked child as user and group 65534 (when started as
// root) and returns its exit code: body's result, 90 when dropping the
// privileges failed, 91 when body threw (the reason goes to stderr), 92
// when the child did not exit normally.
int runUnprivileged(const std::function<int()>& body);

}  // namespace jet::journal::test
