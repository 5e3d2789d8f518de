// JetEngineLink over the engine's writer.
#include "jetsql/JetEngineLink.h"

namespace jetsql {

// The engine transaction is a member, so it is constructed with this object and destroyed with it.
// What destruction without commit does is decided by jet::WriteTransaction.
struct JetWriteTransaction::Impl {
    explicit Impl(jet::Database& db) : tx(db) {}
    jet::WriteTransaction tx;
};

bool JetWriteTransaction::available() { return true; }
std::string JetWriteTransaction::unavailableReason() { return {}; }

// If the engine transaction's constructor throws, the exception leaves this constructor and no
// object exists.
JetWriteTransaction::JetWriteTransaction(jet::Database& db) : impl_(std::make_unique<Impl>(db)) {}
JetWriteTransaction::~JetWriteTransaction() = default;

// Each method forwards to the engine transaction unchanged. The value vectors are moved on rather
// than copied here.
jet::RowId JetWriteTransaction::insertRow(std::string_view table, std::vector<jet::Value> values) {
    return impl_->tx.insertRow(table, std::move(values));
}
void JetWriteTransaction::updateRow(std::string_view table, jet::RowId row, std::vector<jet::Value> values) {
    impl_->tx.updateRow(table, row, std::move(values));
}
void JetWriteTransaction::deleteRow(std::string_view table, jet::RowId row) { impl_->tx.deleteRow(table, row); }
void JetWriteTransaction::createTable(const jet::TableSpec& definition) { impl_->tx.createTable(definition); }
void JetWriteTransaction::dropTable(std::string_view table) { impl_->tx.dropTable(table); }
void JetWriteTransaction::commit() { impl_->tx.commit(); }
void JetWriteTransaction::rollback() noexcept { impl_->tx.rollback(); }

// The engine's read scope lives exactly as long as the JetReadScope that owns it.
struct JetReadScope::Impl {
    explicit Impl(jet::Database& db) : scope(db) {}
    jet::Database::ReadScope scope;
};

JetReadScope::JetReadScope(jet::Database& db) : impl_(std::make_unique<Impl>(db)) {}
JetReadScope::~JetReadScope() = default;

}  // namespace jetsql
