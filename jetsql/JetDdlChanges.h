// JetDdlChanges: a parsed CREATE INDEX, DROP INDEX or ALTER TABLE run on an
// open write transaction, each as the engine change (or changes) it means.
//
// CREATE INDEX ... WITH PRIMARY makes the primary key, WITH DISALLOW NULL a
// required index, WITH IGNORE NULL one that leaves rows with an all-null
// key out. ADD COLUMN with a column constraint adds the column and then its
// index or relationship; a FOREIGN KEY is a relationship (named as its
// constraint, else by the engine). A constraint is an index of the same name, so DROP CONSTRAINT
// drops that index. Throws what the engine throws (jet/write/Writer.h), or
// std::invalid_argument for what cannot be expressed to it; the caller
// rolls the transaction back.
#pragma once

#include "jet/write/Writer.h"
#include "jetsql/parse/AccessDdl.h"

namespace jetsql {

void runCreateIndex(jet::WriteTransaction& tx, const CreateIndex& statement);
void runDropIndex(jet::WriteTransaction& tx, const DropIndex& statement);
void runAlterTable(jet::WriteTransaction& tx, const AlterTable& statement);
// The relationships of a table's foreign keys, after the table is created.
void runForeignKeys(jet::WriteTransaction& tx, const std::string& table, const std::vector<AccessForeignKey>& keys);

}  // namespace jetsql
