// JetSchema: what a transfer takes from a Jet file's definitions: each user
// table's columns (type, size, Required, DefaultValue, autonumber), its
// primary key and other indexes, and the relationships between tables. It is
// read once, before any data moves, so that every refusal (a column kind no
// server column can hold) comes before the target is touched.
//
// Complex columns (attachments, multi-valued fields) hold keys into hidden
// tables and have no counterpart on a server: they are left out and listed in
// `notes`. A calculated column travels as its stored result, in a plain column
// of the result's type (a decimal result without precision or scale, as its
// values have scales of their own). Relationships without enforced integrity stay
// documentation in Access and are not made foreign keys.
#pragma once

#include "jet/write/Writer.h"

namespace jet {
class Database;
}

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kavro::servers {

// A table as the transfer moves it: its definition in the engine's plain
// description (the same one a new Jet file is made from, so both directions
// of a transfer share it), and where each of its columns sits in the rows a
// TableCursor reads.
struct SourceTable {
    jet::TableSpec definition;            // indexes: the primary key first when there is one
    std::vector<std::size_t> valueIndex;  // per column of the description above
    std::uint64_t rowCount = 0;           // as the definition counts them

    const std::string& name() const { return definition.name; }
    const jet::IndexSpec* primaryKey() const;
};

struct SourceSchema {
    std::vector<SourceTable> tables;  // catalog order
    std::vector<jet::RelationshipSpec> foreignKeys;
    std::vector<std::string> notes;  // what does not travel, in words

    // By name without regard to case; nullptr when absent.
    const SourceTable* find(const std::string& table) const;
};

// Reads the user tables of `db` (or only those named in `only`, when it is
// not empty: an unknown name is a NotFound naming the file).
SourceSchema readJetSchema(jet::Database& db, const std::vector<std::string>& only = {});

}  // namespace kavro::servers
