/*
 * Creates a uniquely named folder under TMPDIR or /tmp for a test and deletes it with its contents
 * on destruction. It also provides helpers that read a whole file into a string and build a page
 * of one repeated byte.
 */
#include "tests/jet/journal/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

namespace jet::journal::test {

TempFolder::TempFolder() {
    // An unset or empty TMPDIR both fall back to /tmp.
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kavro-journal-XXXXXX";
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, NUL-terminated copy
    // of the pattern.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw std::runtime_error("cannot create a folder from " + pattern);
    path_ = buf.data();
    ::chmod(path_.c_str(), 0777);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // Owner permissions are added back first so a test that removed them still gets its folder
    // deleted. Errors land in ec, so the destructor never throws.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<uint8_t> filledPage(uint32_t size, char fill) {
    return std::vector<uint8_t>(size, static_cast<uint8_t>(fill));
}

}  // namespace jet::journal::test
