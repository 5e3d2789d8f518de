/*
 * Carries every row change of a session into one engine write transaction, begun on the first
 * change and ended by commit() or rollback(). Each insert, update and delete calls the table
 * guard, then begin(), then the transaction, and marks the change as made in this statement and
 * not yet flushed. The explicit_ flag makes commit() only end the statement, leaving the real
 * commit to commitExplicit().
 */
#include "jetsql/SessionRowWriter.h"

#include <utility>

#include "jet/TextCodec.h"

namespace jetsql {

SessionRowWriter::SessionRowWriter(jet::Database& db, TableGuard guard) : db_(db), guard_(std::move(guard)) {}

void SessionRowWriter::begin() {
    if (!tx_) tx_ = std::make_unique<jet::WriteTransaction>(db_);
}

jet::RowId SessionRowWriter::insertRow(const jet::TableDef& table, std::vector<jet::Value> values) {
    // Passes the columns the current INSERT target names; with no target every column is given.
    return insertRow(table, std::move(values), givenColumns(table));
}

jet::RowId SessionRowWriter::insertRow(const jet::TableDef& table, std::vector<jet::Value> values,
                                       const std::vector<bool>& given) {
    // The guard runs before begin(), so a table it refuses never opens a transaction.
    guard_(table.name);
    begin();
    const jet::RowId id = tx_->insertRow(table.name, std::move(values), given);
    changedInStatement_ = true;
    unflushed_ = true;
    return id;
}

void SessionRowWriter::updateRow(const jet::TableDef& table, jet::RowId row, std::vector<jet::Value> values) {
    guard_(table.name);
    begin();
    tx_->updateRow(table.name, row, std::move(values));
    changedInStatement_ = true;
    unflushed_ = true;
}

void SessionRowWriter::deleteRow(const jet::TableDef& table, jet::RowId row) {
    guard_(table.name);
    begin();
    tx_->deleteRow(table.name, row);
    changedInStatement_ = true;
    unflushed_ = true;
}

void SessionRowWriter::commit() {
    changedInStatement_ = false;
    // Inside an explicit transaction the statement's end keeps tx_ open for the statements after
    // it.
    if (!tx_ || explicit_) return;
    // tx_ is emptied before commit() runs, so even a throwing commit leaves no transaction behind
    // and the next begin() starts a fresh one.
    std::unique_ptr<jet::WriteTransaction> tx = std::move(tx_);
    tx->commit();
}

void SessionRowWriter::rollback() noexcept {
    // A failed statement that changed nothing leaves the explicit transaction as it was; one that
    // changed something loses the whole transaction.
    if (explicit_ && !changedInStatement_) return;
    if (explicit_) {
        explicit_ = false;
        lost_ = true;
    }
    changedInStatement_ = false;
    if (tx_) tx_->rollback();
    tx_.reset();
}

jet::WriteTransaction& SessionRowWriter::transaction() {
    begin();
    // Callers write through the returned transaction directly, so this counts as a change before
    // anything is written.
    changedInStatement_ = true;
    unflushed_ = true;
    return *tx_;
}

void SessionRowWriter::beginExplicit() {
    explicit_ = true;
    changedInStatement_ = false;
    lost_ = false;
}

void SessionRowWriter::commitExplicit() {
    explicit_ = false;
    changedInStatement_ = false;
    if (!tx_) return;
    std::unique_ptr<jet::WriteTransaction> tx = std::move(tx_);
    tx->commit();
}

void SessionRowWriter::rollbackExplicit() noexcept {
    explicit_ = false;
    rollback();
}

void SessionRowWriter::flushForReading() {
    if (!explicit_ || !tx_ || !unflushed_) return;
    tx_->flush();
    unflushed_ = false;
}

bool SessionRowWriter::lostTransaction() {
    // True only once: the flag is cleared as it is read.
    return std::exchange(lost_, false);
}

std::vector<bool> SessionRowWriter::givenColumns(const jet::TableDef& table) const {
    std::vector<bool> given(table.columns.size(), true);
    // Every column counts as given unless the INSERT target lists columns for this table (names
    // compared ignoring case). Example: target columns {Name} on a table with Id, Name gives
    // {false, true}.
    if (!insert_ || !insert_->columns || !jet::equalsIgnoreCase(insert_->table, table.name)) return given;
    for (size_t i = 0; i < given.size(); ++i) {
        given[i] = false;
        for (const std::string& c : *insert_->columns)
            if (jet::equalsIgnoreCase(c, table.columns[i].name)) given[i] = true;
    }
    return given;
}

}  // namespace jetsql
