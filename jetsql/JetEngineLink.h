// JetEngineLink: the engine's write transactions and read scopes as the SQL
// layer uses them.
//
// The writing half of the engine may be missing from a build; then
// available() is false, every JetWriteTransaction constructor throws
// jet::JetError(ReadOnly) and JetReadScope holds no lock (each statement
// still reads the file as its pages are when read). With the engine's
// writer, these are the engine's WriteTransaction and Database::ReadScope.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jet/Database.h"
#include "jet/RowId.h"
#include "jet/Value.h"
#include "jet/Writer.h"

namespace jetsql {

class JetWriteTransaction {
public:
    static bool available();
    static std::string unavailableReason();

    explicit JetWriteTransaction(jet::Database& db);
    ~JetWriteTransaction();
    JetWriteTransaction(const JetWriteTransaction&) = delete;
    JetWriteTransaction& operator=(const JetWriteTransaction&) = delete;

    jet::RowId insertRow(std::string_view table, std::vector<jet::Value> values);
    void updateRow(std::string_view table, jet::RowId row, std::vector<jet::Value> values);
    void deleteRow(std::string_view table, jet::RowId row);
    void createTable(const jet::TableSpec& definition);
    void dropTable(std::string_view table);
    void commit();
    void rollback() noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class JetReadScope {
public:
    explicit JetReadScope(jet::Database& db);
    ~JetReadScope();
    JetReadScope(const JetReadScope&) = delete;
    JetReadScope& operator=(const JetReadScope&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace jetsql
