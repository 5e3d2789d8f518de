#include "platform/os/FileHolders.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace kavro::os {

namespace {

bool allDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::vector<int> processesHoldingFile(const std::string& path) {
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0)
        throw std::runtime_error("cannot examine " + path + ": " + std::strerror(errno));

    std::vector<int> holders;
    std::error_code ec;
    for (const auto& process : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = process.path().filename().string();
        if (!allDigits(pid)) continue;
        std::error_code fdError;
        for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", fdError)) {
            struct stat held {};
            // stat() follows the descriptor's link to the open file itself,
            // also when the file was renamed or removed since it was opened.
            if (::stat(fd.path().c_str(), &held) != 0) continue;
            if (held.st_dev == target.st_dev && held.st_ino == target.st_ino) {
                holders.push_back(std::stoi(pid));
                break;
            }
        }
    }
    return holders;
}

}  // namespace kavro::os
