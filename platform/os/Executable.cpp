#include "platform/os/Executable.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace kavro::os {

std::string executablePath() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        throw std::runtime_error("cannot read the executable's path from /proc/self/exe: " + ec.message());
    }
    return path.string();
}

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash + 1);
}

}  // namespace kavro::os
