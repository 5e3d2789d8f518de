// Relationships: the relationships between tables that Access keeps in
// MSysRelationships, one row per pair of columns (szRelationship names the
// relationship, szObject/szColumn the referring table and column,
// szReferencedObject/szReferencedColumn the referenced ones, icolumn the
// pair's place in the key, ccolumn the key's width, grbit the flags below).
//
// readRelationships() groups the rows into relationships with their column
// pairs in key order; a file without MSysRelationships has none. A row whose
// relationship disagrees with itself (rows naming different tables) is Corrupt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jet {

class Database;

// grbit of MSysRelationships.
constexpr uint32_t kRelationshipOneToOne = 0x00000001;
constexpr uint32_t kRelationshipNoIntegrity = 0x00000002;
constexpr uint32_t kRelationshipCascadeUpdates = 0x00000100;
constexpr uint32_t kRelationshipCascadeDeletes = 0x00001000;

struct Relationship {
    std::string name;
    std::string table;                           // the referring (child) table
    std::string referencedTable;                 // the referenced (parent) table
    std::vector<std::string> columns;            // of `table`, in key order
    std::vector<std::string> referencedColumns;  // of `referencedTable`, in the same order
    uint32_t flags = 0;

    bool enforced() const { return !(flags & kRelationshipNoIntegrity); }
    bool cascadeUpdates() const { return enforced() && (flags & kRelationshipCascadeUpdates); }
    bool cascadeDeletes() const { return enforced() && (flags & kRelationshipCascadeDeletes); }
};

std::vector<Relationship> readRelationships(Database& db);

}  // namespace jet
