#include "tools/kavro-jet/DatabasePassword.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

#include "tools/kavro-jet/CommandRegistry.h"

namespace kavro::jettool {

namespace {

std::string withoutLineEnd(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

std::string readPasswordFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the password file " + path + ": " + std::strerror(errno));
    std::string line;
    std::getline(in, line);
    return withoutLineEnd(line);
}

}  // namespace

std::optional<std::string> databasePassword(const Arguments& args) {
    const std::optional<std::string> file = args.value("password-file");
    const std::optional<std::string> option = args.value("password");
    if (file && option) throw UsageError("give either --password or --password-file, not both");
    if (file) return readPasswordFile(*file);
    if (option) {
        std::fputs(
            "kavro-jet: warning: other local users can see a password given with --password in the process "
            "list; use --password-file or KAVRO_JET_PASSWORD\n",
            stderr);
        return option;
    }
    if (const char* env = std::getenv(kPasswordVariable)) return std::string(env);
    return std::nullopt;
}

namespace {

// Reads a line from the terminal without echo after `prompt`; nullopt when
// standard input is no terminal.
std::optional<std::string> promptHidden(const std::string& prompt) {
    if (!::isatty(STDIN_FILENO)) return std::nullopt;
    termios saved{};
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return std::nullopt;
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    quiet.c_lflag |= ECHONL;
    // Echo goes off before the prompt shows, so an answer typed as soon as
    // the prompt appears is neither echoed nor discarded by the switch.
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    if (!read) return std::nullopt;
    return withoutLineEnd(line);
}

}  // namespace

std::optional<std::string> promptPassword(const std::string& file) {
    return promptHidden("Password for " + file + ": ");
}

std::optional<std::string> promptNewPassword(const std::string& file) {
    std::optional<std::string> first = promptHidden("New password for " + file + ": ");
    if (!first) return std::nullopt;
    std::optional<std::string> second = promptHidden("New password again: ");
    if (!second || *first != *second) throw UsageError("the two new passwords differ; nothing was changed");
    return first;
}

std::optional<std::string> newDatabasePassword(const Arguments& args, const std::string& file) {
    if (const std::optional<std::string> path = args.value("new-password-file")) return readPasswordFile(*path);
    if (const char* env = std::getenv(kNewPasswordVariable)) return std::string(env);
    return promptNewPassword(file);
}

std::unique_ptr<jet::Database> openForReading(const Arguments& args, const std::string& file) {
    return openProtected(args, file, [&](const std::optional<std::string>& password) {
        return jet::Database::open(file, {jet::OpenMode::ReadOnly, password});
    });
}

}  // namespace kavro::jettool
