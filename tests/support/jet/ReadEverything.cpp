/*
 * Walks every table of a database with a full row scan and every index of each table with an
 * IndexReader, so any decoding error surfaces as an exception. Only rows are counted; index
 * entries are read and discarded.
 */
#include "tests/support/jet/ReadEverything.h"

#include "jet/Database.h"
#include "jet/IndexReader.h"

namespace jettest {

size_t readEverything(const std::string& path) {
    auto db = jet::Database::open(path);
    size_t rows = 0;
    for (const auto& entry : db->catalog().entries()) {
        if (!entry.isTable()) continue;
        auto table = db->table(entry.name);
        auto cursor = db->scan(table);
        while (cursor.next()) ++rows;
        for (const auto& index : table->indexes) {
            jet::IndexReader reader(db->file(), db->layout(), *table, index);
            // Entries are read only for the errors reading them may throw.
            while (reader.next()) {
            }
        }
    }
    return rows;
}

size_t indexEntries(jet::Database& db, const std::string& table, const std::string& index) {
    auto def = db.table(table);
    // The reader is built and drained while this scope is alive.
    jet::Database::ReadScope scope(db);
    jet::IndexReader reader(db.file(), db.layout(), *def, *def->findIndex(index));
    size_t n = 0;
    while (reader.next()) ++n;
    return n;
}

}  // namespace jettest
