// ChildProcess: a helper program started with fork/exec whose standard
// output the test reads line by line through a pipe.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace jet::journal::test {

class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();  // kills and reaps the child if still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Lines received so far, without waiting.
    std::vector<std::string> takeLines();
    // Waits up to `timeout` for the next line.
    std::optional<std::string> nextLine(std::chrono::milliseconds timeout);
    void kill(int signal);
    // Waits for the child to end; returns its wait status.
    int wait();

private:
    bool readMore(int timeoutMs);

    int pid_ = -1;
    int out_ = -1;
    bool eof_ = false;
    std::string pending_;
    std::vector<std::string> lines_;
};

}  // namespace jet::journal::test
