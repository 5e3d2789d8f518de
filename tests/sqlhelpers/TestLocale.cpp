#include "TestLocale.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path localeDir() {
    return fs::path(KAVRO_BINARY_DIR) / "test-locales";
}

// Compiles the locale into localeDir()/name unless it is there. Several test
// processes may race: each builds in a folder of its own and renames it into
// place; the loser's rename fails harmlessly.
bool ensureLocale(const std::string& name) {
    const fs::path target = localeDir() / name;
    std::error_code ec;
    if (fs::exists(target / "LC_NUMERIC", ec)) return true;
    fs::create_directories(localeDir(), ec);
    const std::string::size_type dot = name.find('.');
    if (dot == std::string::npos) return false;
    const std::string input = name.substr(0, dot);
    const std::string charset = name.substr(dot + 1);
    const fs::path scratch = localeDir() / (name + ".tmp" + std::to_string(::getpid()));
    const std::string command =
        "localedef -i '" + input + "' -f '" + charset + "' '" + scratch.string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    if (status != 0 || !fs::exists(scratch / "LC_NUMERIC", ec)) {
        fs::remove_all(scratch, ec);
        return false;
    }
    fs::rename(scratch, target, ec);
    fs::remove_all(scratch, ec);
    return fs::exists(target / "LC_NUMERIC", ec);
}

}  // namespace

ScopedLocale::ScopedLocale(const std::string& name) {
    if (name != "C" && name != "POSIX") {
        if (!ensureLocale(name)) return;
        ::setenv("LOCPATH", localeDir().c_str(), 1);
    }
    active_ = std::setlocale(LC_ALL, name.c_str()) != nullptr;
}

ScopedLocale::~ScopedLocale() {
    std::setlocale(LC_ALL, "C");
}
