// TempFolder: a fresh folder under $TMPDIR (or /tmp) for one test, removed
// with everything in it when the test ends. Readable by every user, so a
// test may drop privileges and still reach it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jet::journal::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Every byte of the file at `path` ("" when it cannot be read).
std::string readWholeFile(const std::string& path);

// A page of `size` bytes, each `fill`.
std::vector<uint8_t> filledPage(uint32_t size, char fill);

}  // namespace jet::journal::test
