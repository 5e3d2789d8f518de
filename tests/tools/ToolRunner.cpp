#include "ToolRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace tooltest {

namespace {
std::string drain(int fd) {
    std::string s;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    return s;
}
}  // namespace

Result run(const std::vector<std::string>& argv) {
    // stderr goes to a file so a large stdout cannot block on a full stderr pipe.
    char errPath[] = "/tmp/kavro-tool-err-XXXXXX";
    int errFd = ::mkstemp(errPath);
    int outPipe[2];
    if (errFd < 0 || ::pipe(outPipe) != 0) throw std::runtime_error("cannot create pipes");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // No terminal on stdin: a tool that would ask for a password fails instead.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    Result r;
    r.out = drain(outPipe[0]);
    ::close(outPipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ::lseek(errFd, 0, SEEK_SET);
    r.err = drain(errFd);
    ::close(errFd);
    ::unlink(errPath);
    return r;
}

Result kavroJet(const std::vector<std::string>& args) {
    std::vector<std::string> argv{KAVRO_JET_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
}

}  // namespace tooltest
