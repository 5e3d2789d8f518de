/*
 * WriteTransaction holds a WriteSession in a unique_ptr, and a null pointer means the transaction
 * has ended. Each data or schema operation first checks that the session is present, then forwards
 * to it. Commit and rollback both leave the pointer null, so every later call throws. The
 * destructor rolls back only a session that was never ended.
 */
#include "jet/Writer.h"

#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/WriteSession.h"

namespace jet {

WriteTransaction::WriteTransaction(Database& db) : db_(db), session_(std::make_unique<WriteSession>(db)) {}

WriteTransaction::~WriteTransaction() {
    rollback();
}

// This is the guard for every forwarding method, e.g. "cannot insert: the transaction has ended".
void WriteTransaction::requireActive(const char* operation) const {
    if (!session_)
        throw JetError(JetErrc::Io, db_.path(), std::string("cannot ") + operation + ": the transaction has ended");
}

RowId WriteTransaction::insertRow(std::string_view table, std::vector<Value> values) {
    requireActive("insert");
    return session_->insertRow(table, std::move(values));
}

void WriteTransaction::updateRow(std::string_view table, RowId row, std::vector<Value> values) {
    requireActive("update");
    session_->updateRow(table, row, std::move(values));
}

void WriteTransaction::deleteRow(std::string_view table, RowId row) {
    requireActive("delete");
    session_->deleteRow(table, row);
}

void WriteTransaction::createTable(const TableSpec& definition) {
    requireActive("create a table");
    session_->createTable(definition);
}

void WriteTransaction::dropTable(std::string_view table) {
    requireActive("drop a table");
    session_->dropTable(table);
}

std::map<uint32_t, uint32_t> WriteTransaction::copyTables(const std::vector<TableCopy>& tables) {
    requireActive("copy tables");
    return session_->copyTables(tables);
}

void WriteTransaction::commit() {
    requireActive("commit");
    // The session is moved out before commit runs, so if commit throws, session_ is already null.
    // The destructor then skips rollback, and later calls report that the transaction has ended.
    std::unique_ptr<WriteSession> s = std::move(session_);
    s->commit();
}

// Rollback is safe to call repeatedly: after the first call session_ is null and nothing is
// forwarded.
void WriteTransaction::rollback() noexcept {
    if (session_) session_->rollback();
    session_.reset();
}

}  // namespace jet
