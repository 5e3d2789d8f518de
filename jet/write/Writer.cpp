/*
 * Wraps a WriteSession in a transaction object: each public operation first checks that the
 * session is still held, then forwards to it. The session exists from construction until commit or
 * rollback; after either, every call throws an Io error saying the transaction has ended, and the
 * destructor rolls back whatever was not committed. Creating a table, adding a column and changing
 * a column also record the column's default and NOT NULL settings as DefaultValue and Required
 * properties through setProperty.
 */
#include "jet/write/Writer.h"

#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/write/WriteSession.h"

namespace jet {

namespace {

// The properties Access shows for a column made with DEFAULT or NOT NULL.
void writeColumnProperties(WriteSession& session, std::string_view table, const ColumnSpec& c) {
    // The default is stored as a memo-typed property; an autonumber column gets no Required
    // property even when marked NOT NULL.
    if (c.defaultValue) session.setProperty(table, c.name, {"DefaultValue", ColumnType::Memo, 0, *c.defaultValue});
    if (c.notNull && !c.autonumber) session.setProperty(table, c.name, {"Required", ColumnType::Boolean, 0, true});
}

}  // namespace

WriteTransaction::WriteTransaction(Database& db) : db_(db), session_(std::make_unique<WriteSession>(db)) {}

WriteTransaction::~WriteTransaction() {
    rollback();
}

// session_ becomes empty once commit or rollback has run.
void WriteTransaction::requireActive(const char* operation) const {
    if (!session_)
        throw JetError(JetErrc::Io, db_.path(), std::string("cannot ") + operation + ": the transaction has ended");
}

RowId WriteTransaction::insertRow(std::string_view table, std::vector<Value> values) {
    requireActive("insert");
    return session_->insertRow(table, std::move(values));
}

RowId WriteTransaction::insertRow(std::string_view table, std::vector<Value> values, const std::vector<bool>& given) {
    requireActive("insert");
    return session_->insertRow(table, std::move(values), &given);
}

void WriteTransaction::setProperty(std::string_view table, std::string_view column, Property property) {
    requireActive("set a property");
    session_->setProperty(table, column, std::move(property));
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
    // Properties are written after the table exists, since setProperty looks the table up in the
    // catalog.
    for (const ColumnSpec& c : definition.columns) writeColumnProperties(*session_, definition.name, c);
}

void WriteTransaction::dropTable(std::string_view table) {
    requireActive("drop a table");
    session_->dropTable(table);
}

void WriteTransaction::createIndex(std::string_view table, const IndexSpec& index) {
    requireActive("create an index");
    session_->createIndex(table, index);
}

void WriteTransaction::dropIndex(std::string_view table, std::string_view index) {
    requireActive("drop an index");
    session_->dropIndex(table, index);
}

void WriteTransaction::addColumn(std::string_view table, const ColumnSpec& column) {
    requireActive("add a column");
    // The rows already there have no value in the new column: NOT NULL
    // becomes the Required property, which later writes of them follow.
    ColumnSpec layout = column;
    layout.notNull = false;
    session_->addColumn(table, layout);
    writeColumnProperties(*session_, table, column);
}

void WriteTransaction::dropColumn(std::string_view table, std::string_view column) {
    requireActive("drop a column");
    session_->dropColumn(table, column);
}

// Only Required is written here, not DefaultValue; alterColumn itself receives the NOT NULL
// setting unchanged.
void WriteTransaction::alterColumn(std::string_view table, const ColumnSpec& column) {
    requireActive("change a column");
    session_->alterColumn(table, column);
    if (column.notNull && !column.autonumber)
        session_->setProperty(table, column.name, {"Required", ColumnType::Boolean, 0, true});
}

void WriteTransaction::createRelationship(const RelationshipSpec& relationship) {
    requireActive("create a relationship");
    session_->createRelationship(relationship);
}

void WriteTransaction::createQuery(const QuerySpec& query) {
    requireActive("save a query");
    session_->createQuery(query);
}

void WriteTransaction::dropQuery(std::string_view name) {
    requireActive("remove a saved query");
    session_->dropQuery(name);
}

std::map<uint32_t, uint32_t> WriteTransaction::copyTables(const std::vector<TableCopy>& tables) {
    requireActive("copy tables");
    return session_->copyTables(tables);
}

void WriteTransaction::flush() {
    requireActive("flush");
    session_->flush();
}

void WriteTransaction::commit() {
    requireActive("commit");
    // The session is moved out before commit runs, so the transaction has ended even if commit
    // throws, and the destructor's rollback then finds nothing to undo.
    std::unique_ptr<WriteSession> s = std::move(session_);
    s->commit();
}

// Calling it again, or after commit, does nothing, since session_ is already empty.
void WriteTransaction::rollback() noexcept {
    if (session_) session_->rollback();
    session_.reset();
}

}  // namespace jet
