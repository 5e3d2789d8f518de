// SchemaText: a table definition as Access DDL, for `kavro-jet schema`.
//
// Writes CREATE TABLE with every column (type, size, NOT NULL, autonumber as
// COUNTER, compressed text as WITH COMPRESSION), CREATE INDEX for every
// index that is not a foreign key (UNIQUE, ASC/DESC, WITH PRIMARY), and
// ALTER TABLE ... FOREIGN KEY for the referencing side of each relationship.
// What DDL cannot say (hyperlink memos, complex columns, the referenced
// side of a relationship) is written as a "--" comment.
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
