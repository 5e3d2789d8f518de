// JournalFile: the on-disk rollback journal that sits beside a database file
// ("FILE-journal") while a transaction is being committed.
//
// It holds the original size of the database file and the original image of
// every page the transaction overwrites. Layout (little-endian):
//
//   header, 32 bytes
//     0  magic "KVJRNL01"
//     8  u32 page size
//    12  u32 record count
//    16  u64 original file size in bytes
//    24  u32 nonce (random per journal)
//    28  u32 CRC-32 of bytes 0..27
//   records, each 8 + page size bytes
//     0  u32 page number
//     4  page image
//     4+page size  u32 CRC-32 of nonce, page number and image
//
// A journal is valid only when its header checks, it holds every record the
// header announces and every record checks. writeJournal() flushes the
// journal and its folder before it returns, so a valid journal on disk is a
// promise that the database file may have been touched; an invalid one means
// the writer died before touching it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jet::journal {

struct JournalRecord {
    uint32_t page = 0;
    std::vector<uint8_t> image;  // exactly the journal's page size
};

struct JournalContents {
    uint32_t pageSize = 0;
    uint64_t originalSize = 0;
    std::vector<JournalRecord> records;
};

// "FILE-journal" for the database file FILE.
std::string journalPathFor(const std::string& databasePath);

// Creates the journal (which must not exist), writes it, flushes it and its
// folder. `mode` gives its permission bits. On failure the partial journal is
// removed and the error thrown.
void writeJournal(const std::string& journalPath, unsigned mode, const JournalContents& contents);

// The journal's contents when it is valid; nullopt when it is incomplete,
// torn or not a journal at all. Throws only when it cannot be read.
std::optional<JournalContents> readJournal(const std::string& journalPath);

}  // namespace jet::journal
