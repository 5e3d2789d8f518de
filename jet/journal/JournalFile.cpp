#include "jet/journal/JournalFile.h"

#include "jet/journal/Crc32.h"
#include "jet/journal/JournalError.h"
#include "jet/journal/PosixFile.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace jet::journal {

namespace {

constexpr char kMagic[8] = {'K', 'V', 'J', 'R', 'N', 'L', '0', '1'};
constexpr size_t kHeaderSize = 32;
constexpr uint32_t kMaxPageSize = 65536;

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(p[i]) << (8 * i);
    return v;
}
uint64_t get64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(p[i]) << (8 * i);
    return v;
}

uint32_t recordCrc(uint32_t nonce, uint32_t page, const uint8_t* image, size_t size) {
    uint8_t prefix[8];
    put32(prefix, nonce);
    put32(prefix + 4, page);
    return crc32(crc32(0, prefix, sizeof prefix), image, size);
}

uint32_t freshNonce() {
    // The kernel's random bytes, mixed with the clock and the process so a
    // nonce differs even where none can be had.
    uint32_t random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random)) random = 0;
    const auto t = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return random ^ static_cast<uint32_t>(t) ^ static_cast<uint32_t>(t >> 32) ^ static_cast<uint32_t>(::getpid());
}

}  // namespace

std::string journalPathFor(const std::string& databasePath) {
    return databasePath + "-journal";
}

void writeJournal(const std::string& journalPath, unsigned mode, const JournalContents& contents) {
    const uint32_t nonce = freshNonce();
    const size_t recordSize = 8 + size_t(contents.pageSize);
    std::vector<uint8_t> buffer(kHeaderSize + recordSize * contents.records.size());

    uint8_t* h = buffer.data();
    std::memcpy(h, kMagic, sizeof kMagic);
    put32(h + 8, contents.pageSize);
    put32(h + 12, static_cast<uint32_t>(contents.records.size()));
    put64(h + 16, contents.originalSize);
    put32(h + 24, nonce);
    put32(h + 28, crc32(0, h, 28));

    uint8_t* r = buffer.data() + kHeaderSize;
    for (const auto& rec : contents.records) {
        if (rec.image.size() != contents.pageSize)
            throw JournalError(JournalErrc::BadPage, journalPath,
                               "page " + std::to_string(rec.page) + " image has the wrong size");
        put32(r, rec.page);
        std::memcpy(r + 4, rec.image.data(), contents.pageSize);
        put32(r + 4 + contents.pageSize, recordCrc(nonce, rec.page, rec.image.data(), contents.pageSize));
        r += recordSize;
    }

    PosixFile file(journalPath, O_WRONLY | O_CREAT | O_EXCL, mode);
    try {
        file.writeAt(0, buffer.data(), buffer.size());
        file.sync();
        file.close();
        syncParentFolder(journalPath);
    } catch (...) {
        file.close();
        ::unlink(journalPath.c_str());
        throw;
    }
}

std::optional<JournalContents> readJournal(const std::string& journalPath) {
    PosixFile file(journalPath, O_RDONLY);
    uint8_t h[kHeaderSize];
    if (file.readAt(0, h, kHeaderSize) != kHeaderSize) return std::nullopt;
    if (std::memcmp(h, kMagic, sizeof kMagic) != 0 || get32(h + 28) != crc32(0, h, 28)) return std::nullopt;

    JournalContents contents;
    contents.pageSize = get32(h + 8);
    const uint32_t count = get32(h + 12);
    contents.originalSize = get64(h + 16);
    const uint32_t nonce = get32(h + 24);
    if (contents.pageSize == 0 || contents.pageSize > kMaxPageSize) return std::nullopt;

    const size_t recordSize = 8 + size_t(contents.pageSize);
    if (file.size() < kHeaderSize + uint64_t(count) * recordSize) return std::nullopt;

    std::vector<uint8_t> record(recordSize);
    contents.records.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (file.readAt(kHeaderSize + uint64_t(i) * recordSize, record.data(), recordSize) != recordSize)
            return std::nullopt;
        const uint32_t page = get32(record.data());
        const uint8_t* image = record.data() + 4;
        if (get32(image + contents.pageSize) != recordCrc(nonce, page, image, contents.pageSize)) return std::nullopt;
        contents.records.push_back({page, std::vector<uint8_t>(image, image + contents.pageSize)});
    }
    return contents;
}

}  // namespace jet::journal
