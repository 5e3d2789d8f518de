// Compact: Compact and Repair of a Jet file into a new one.
//
// compactDatabase() reads `source` read-only and writes `destination` anew
// in the same format and sort order, under the same database password (and
// RC4 page encoding, when the source has it; an encrypted ACE source gives
// a file encrypted afresh under the same password, in Agile AES-256/SHA-512
// with new salts, as the password change writes it):
// every user table with its columns, indexes (primary keys and the indexes
// of relationships included), rows and long values; every saved query with
// its MSysQueries rows; every relationship; linked tables; the containers
// and documents of the catalog (database summary and user-defined
// properties) and every object's property blob. Forms, reports, macros and
// modules, which live in Access's own system tables, are not taken over.
//
// The new file is laid out afresh: no free space, indexes built from the
// rows, row counts true, and each table's autonumber counter at the largest
// number in use (the next row gets one more), whatever the source's counter
// said. The source is never written. A destination that exists is refused;
// the file is written under a temporary name beside it and moved into place
// only once complete, so a failure leaves nothing at `destination`.
//
// Jet 4 and ACE files in the General sort order are compacted into a file
// of the same version and sort version; a Jet 3 source, another sort order,
// or a table with attachment or multi-value columns (whose hidden tables
// are not copied) is refused with Unsupported before anything is created.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace jet {

struct CompactOptions {
    std::optional<std::string> password;  // the source's database password (UTF-8)
};

struct CompactResult {
    uint32_t tables = 0;
    uint64_t rows = 0;
    uint32_t queries = 0;
    uint32_t relationships = 0;  // rows of MSysRelationships (one per key column)
    uint64_t sourceBytes = 0;
    uint64_t destinationBytes = 0;
};

// Throws JetError: those of Database::open for the source (BadPassword,
// NotJet, Corrupt, ...); Unsupported for a format or sort order that cannot
// be written, or a table whose indexes the writer cannot keep; Io naming the
// destination when it exists or cannot be created; Constraint or
// TypeMismatch naming the table for a row the source holds that breaks its
// own table's definition.
CompactResult compactDatabase(const std::string& source, const std::string& destination,
                              const CompactOptions& options = {});

}  // namespace jet
