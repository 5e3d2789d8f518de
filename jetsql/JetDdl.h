// JetDdl: a parsed Access CREATE TABLE as the engine's table definition
// (and its columns and keys one by one, for ALTER TABLE).
//
// Types map one to one (AccessDdl.h lists them). COUNTER/AUTOINCREMENT is
// a Long numbered by the engine; a seed or step other than 1 is refused, as
// the engine numbers from 1 by 1. An unnamed primary key is called
// "PrimaryKey" (as Access calls it); other unnamed indexes are named after
// their columns. Throws std::invalid_argument naming the
// table and column for what the engine cannot create.
#pragma once

#include "jet/write/Writer.h"
#include "jetsql/parse/AccessDdl.h"

namespace jetsql {

jet::TableSpec tableSpecOf(const CreateTable& create);
jet::ColumnSpec columnSpecOf(const std::string& table, const AccessColumn& column);
jet::IndexSpec indexSpecOf(const AccessIndex& index);

}  // namespace jetsql
