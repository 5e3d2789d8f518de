#include "tools/kavro-jet/InstalledFiles.h"

#include <filesystem>
#include <system_error>

namespace kavro::jettool {

std::string installedOrSourceFile(const std::string& installedName, const std::string& sourcePath) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return sourcePath;
    const fs::path installed = program.parent_path().parent_path() / "share" / "kavro-panel" / installedName;
    return fs::is_regular_file(installed, ec) ? installed.string() : sourcePath;
}

}  // namespace kavro::jettool
