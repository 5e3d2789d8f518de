// JetEngineLink for a build whose engine cannot write: writes are refused.
#include "jetsql/JetEngineLink.h"

#include "jet/JetError.h"

namespace jetsql {

// Both Impls are empty and impl_ is never set in this build. None of the members below dereference
// it.
struct JetWriteTransaction::Impl {};
struct JetReadScope::Impl {};

bool JetWriteTransaction::available() { return false; }
std::string JetWriteTransaction::unavailableReason() { return "this build of the Jet engine cannot write files"; }

// Always throws, so no JetWriteTransaction object is ever completed in this build. The empty
// member bodies below exist only so the class links.
JetWriteTransaction::JetWriteTransaction(jet::Database& db) {
    throw jet::JetError(jet::JetErrc::ReadOnly, db.path(), "the database is read-only here: " + unavailableReason());
}
JetWriteTransaction::~JetWriteTransaction() = default;

// Returns a default-constructed RowId without touching any file.
jet::RowId JetWriteTransaction::insertRow(std::string_view, std::vector<jet::Value>) { return {}; }
void JetWriteTransaction::updateRow(std::string_view, jet::RowId, std::vector<jet::Value>) {}
void JetWriteTransaction::deleteRow(std::string_view, jet::RowId) {}
void JetWriteTransaction::createTable(const jet::TableSpec&) {}
void JetWriteTransaction::dropTable(std::string_view) {}
void JetWriteTransaction::commit() {}
void JetWriteTransaction::rollback() noexcept {}

// Holds nothing. Statements read the file without a shared lock.
JetReadScope::JetReadScope(jet::Database&) {}
JetReadScope::~JetReadScope() = default;

}  // namespace jetsql
