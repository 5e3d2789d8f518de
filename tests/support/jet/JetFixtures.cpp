/*
 * Locates the shared fixture databases under the compile-time fixture folder, reads whole files,
 * reports the error code a read-only open fails with, and gives each TempCopy a private temporary
 * folder holding a byte copy that a test may patch. A TempCopy writes its bytes to disk as soon as
 * it is built. Edits made through put16, put32 or bytes() change only the in-memory buffer until
 * write() is called again. The destructor removes the whole folder.
 */
#include "tests/support/jet/JetFixtures.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <stdexcept>

#include "jet/Database.h"

namespace jettest {

std::string fixture(const std::string& name) {
    return std::string(KAVRO_FIXTURES_DIR) + "/" + name;
}

std::string encryptedFixture(const std::string& name) {
    // Steps up from the fixture folder to its sibling jet-encrypted, so both sets of files hang
    // off one configured root.
    return std::string(KAVRO_FIXTURES_DIR) + "/../jet-encrypted/" + name;
}

std::vector<std::string> allFixtures() {
    return {"V1997_testV1997.mdb",
            "V2000_delTestV2000.mdb",
            "V2000_fixedNumericTestV2000.mdb",
            "V2000_indexTestV2000.mdb",
            "V2000_overflowTestV2000.mdb",
            "V2000_queryTestV2000.mdb",
            "V2000_testV2000.mdb",
            "V2003_testUnicodeCompV2003.mdb",
            "V2010_testV2010.accdb",
            "empty2000.mdb",
            "emptyJet4.mdb"};
}

std::vector<uint8_t> readFile(const std::string& path) {
    // Binary mode, so no newline translation; an empty file gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

jet::JetErrc openError(const std::string& path, std::optional<std::string> password, std::string* message) {
    try {
        // The opened database is dropped at once; reaching the throw below means the open
        // succeeded, which this helper treats as the failure.
        jet::Database::open(path, {jet::OpenMode::ReadOnly, std::move(password)});
    } catch (const jet::JetError& e) {
        if (message) *message = e.what();
        return e.code();
    }
    throw std::runtime_error(path + " opened, where an error was expected");
}

namespace {
std::filesystem::path freshDir() {
    static std::atomic<int> counter{0};
    // The process id keeps concurrent test processes apart, and the atomic counter keeps copies
    // within one process, even across threads, in separate folders.
    auto dir = std::filesystem::temp_directory_path() /
               ("kavro-jet-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    return dir;
}
}  // namespace

// readFile runs as an argument before the delegated constructor, so a missing fixture throws
// before any folder is made.
TempCopy::TempCopy(const std::string& fixtureName) : TempCopy(fixtureName, readFile(fixture(fixtureName))) {}

TempCopy::TempCopy(const std::string& name, const std::vector<uint8_t>& bytes)
    : dir_(freshDir()), path_((dir_ / name).string()), bytes_(bytes) {
    write();
}

TempCopy::~TempCopy() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void TempCopy::put16(size_t offset, uint16_t v) {
    // Little-endian, low byte first: put16(10, 0x1234) sets byte 10 to 0x34 and byte 11 to 0x12.
    // at() throws std::out_of_range past the end instead of growing the buffer.
    bytes_.at(offset) = static_cast<uint8_t>(v);
    bytes_.at(offset + 1) = static_cast<uint8_t>(v >> 8);
}

void TempCopy::put32(size_t offset, uint32_t v) {
    // Same byte order over four bytes: 0x11223344 goes out as 44 33 22 11.
    for (int i = 0; i < 4; ++i) bytes_.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
}

void TempCopy::write() {
    // trunc makes a shorter buffer leave no stale tail; the stream state is checked after writing,
    // so both a failed open and a failed write throw.
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
    if (!out) throw std::runtime_error("cannot write " + path_);
}

}  // namespace jettest
