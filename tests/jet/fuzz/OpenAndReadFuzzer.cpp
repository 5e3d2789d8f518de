// libFuzzer target: open a database from the input bytes, then read every
// table and walk every index. Any outcome other than success or a JetError
// (a crash, a sanitizer report, a hang, another exception) is a finding.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/support/jet/ReadEverything.h"
#include "jet/JetError.h"

namespace {

// The input lives in an anonymous memory file reopened by path.
const std::string& inputPath() {
    static const std::string path = [] {
        int fd = memfd_create("kavro-jet-fuzz", 0);
        if (fd < 0) std::abort();
        return "/proc/self/fd/" + std::to_string(fd);
    }();
    return path;
}

int inputFd() {
    return std::stoi(inputPath().substr(std::string("/proc/self/fd/").size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fd = inputFd();
    if (ftruncate(fd, 0) != 0) std::abort();
    size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
    try {
        jettest::readEverything(inputPath());
    } catch (const jet::JetError&) {
    }
    return 0;
}
