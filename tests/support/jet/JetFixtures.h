// Test helpers: the Access-made fixture files and patched copies of them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "jet/JetError.h"

namespace jettest {

// Path of a file in the shared fixture folder.
std::string fixture(const std::string& name);

// Path of an encrypted Access-made file (tests/fixtures/jet-encrypted).
std::string encryptedFixture(const std::string& name);

// Every fixture database file name.
std::vector<std::string> allFixtures();

// A private copy of a fixture (or of any bytes) in a temporary folder,
// removed when the object goes away. Bytes can be changed before use.
class TempCopy {
public:
    explicit TempCopy(const std::string& fixtureName);
    TempCopy(const std::string& name, const std::vector<uint8_t>& bytes);
    ~TempCopy();
    TempCopy(const TempCopy&) = delete;
    TempCopy& operator=(const TempCopy&) = delete;

    const std::string& path() const { return path_; }
    std::vector<uint8_t>& bytes() { return bytes_; }
    void put16(size_t offset, uint16_t v);
    void put32(size_t offset, uint32_t v);
    void write();  // stores bytes() to path()

private:
    std::filesystem::path dir_;
    std::string path_;
    std::vector<uint8_t> bytes_;
};

std::vector<uint8_t> readFile(const std::string& path);

// The code of the error opening `path` read-only fails with (and its
// message); throws std::runtime_error when it opens.
jet::JetErrc openError(const std::string& path, std::optional<std::string> password, std::string* message = nullptr);

}  // namespace jettest
