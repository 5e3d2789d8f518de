#include "platform/os/LibrarySearch.h"

#include <algorithm>
#include <filesystem>

namespace kavro::os {
namespace {
std::vector<std::string>& folders() {
    static std::vector<std::string> list;
    return list;
}
}  // namespace

void addLibraryFolder(const std::string& folder) {
    auto& list = folders();
    list.erase(std::remove(list.begin(), list.end(), folder), list.end());
    list.insert(list.begin(), folder);
}

const std::vector<std::string>& libraryFolders() {
    return folders();
}

std::string resolveLibrary(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    for (const auto& folder : folders()) {
        std::error_code ec;
        std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
    }
    return name;
}

void clearLibraryFolders() {
    folders().clear();
}

}  // namespace kavro::os
