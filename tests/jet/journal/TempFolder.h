// TempFolder: a fresh folder under $TMPDIR (or /tmp) for one test, removed
// with everything in it when the test ends. Readable by every user, so a
// test may drop privileges and still reach it.
#pragma once

#include <string>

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

}  // namespace jet::journal::test
