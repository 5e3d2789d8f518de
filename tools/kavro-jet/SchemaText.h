// SchemaText: a table definition as Access DDL, for `kavro-jet schema`.
//
// Writes CREATE TABLE with every column (type, size, NOT NULL for a column
// that is Required, DEFAULT with its DefaultValue, autonumber as COUNTER,
// compressed text as WITH COMPRESSION), CREATE INDEX for every index that is
// not a foreign key (UNIQUE, ASC/DESC, WITH PRIMARY), and ALTER TABLE ...
// FOREIGN KEY for the referencing side of each relationship (from its index,
// or from MSysRelationships when no index shows it). What DDL cannot say
// (hyperlink memos, complex columns, the referenced side of a relationship,
// validation rules, AllowZeroLength, relationships without referential
// integrity) is written as a "--" comment.
#pragma once

#include <string>

#include "jet/TableDef.h"

namespace jet {
class Database;
}

namespace kavro::jettool {

std::string columnTypeText(const jet::Column& c, bool jet3);
void appendSchema(jet::Database& db, const jet::TableDef& table, std::string& out);

}  // namespace kavro::jettool
