#include "jet/Writer.h"

#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/WriteSession.h"

namespace jet {

WriteTransaction::WriteTransaction(Database& db) : db_(db), session_(std::make_unique<WriteSession>(db)) {}

WriteTransaction::~WriteTransaction() {
    rollback();
}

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

void WriteTransaction::addRelationship(const Relationship& relationship) {
    requireActive("add a relationship");
    session_->addRelationship(relationship);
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
    for (const ColumnSpec& c : definition.columns) {
        if (c.defaultValue)
            session_->setProperty(definition.name, c.name, {"DefaultValue", ColumnType::Memo, 0, *c.defaultValue});
        if (c.notNull && !c.autonumber)
            session_->setProperty(definition.name, c.name, {"Required", ColumnType::Boolean, 0, true});
    }
}

void WriteTransaction::dropTable(std::string_view table) {
    requireActive("drop a table");
    session_->dropTable(table);
}

void WriteTransaction::commit() {
    requireActive("commit");
    std::unique_ptr<WriteSession> s = std::move(session_);
    s->commit();
}

void WriteTransaction::rollback() noexcept {
    if (session_) session_->rollback();
    session_.reset();
}

}  // namespace jet
