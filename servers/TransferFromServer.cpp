/*
 * Copies a server database's tables into a new Jet file written under a temporary name, which is
 * renamed to the requested path at the end. FromServerRun reads the server schema and creates the
 * file. For each table it creates the table with only its primary key and streams rows through
 * jetValueOf in committed chunks. It then adds the other indexes and the relationships in one
 * write transaction. verify() rereads both the server and the new file into TableDigests and
 * compares them. Any exception removes the temporary file and surfaces as a TransferError.
 */
#include "servers/TransferFromServer.h"

#include "servers/ServerSchema.h"
#include "servers/ServerValues.h"
#include "servers/TransferValues.h"

#include "jet/Database.h"
#include "jet/write/Writer.h"
#include "mssql/OdbcSession.h"

#include <filesystem>
#include <unistd.h>

namespace kavro::servers {
namespace {

namespace fs = std::filesystem;

class FromServerRun {
public:
    FromServerRun(mssql::OdbcSession& source, ServerDialect dialect, const std::string& label, const std::string& path,
                  const FromServerOptions& options)
        : source_(source), dialect_(dialect), label_(label), path_(path), options_(options) {}

    TransferReport run() {
        // Refused before the server is queried or anything is created.
        if (fs::exists(path_)) throw TransferError(path_ + " exists; the copy of " + label_ + " needs a new file");
        SourceSchema schema = readServerSchema(source_, dialect_, options_.tables);
        report_.notes = schema.notes;
        // The process id keeps two runs for one path from sharing a temporary file: co.mdb becomes
        // co.mdb.partial-4321.
        const std::string partial = path_ + ".partial-" + std::to_string(::getpid());
        try {
            {
                jet::CreateOptions create;
                create.version = options_.version;
                create.password = options_.password;
                auto db = jet::createDatabase(partial, create);
                for (std::size_t i = 0; i < schema.tables.size(); ++i) copyTable(*db, schema, i);
                {
                    jet::WriteTransaction t(*db);
                    for (const SourceTable& table : schema.tables)
                        for (const jet::IndexSpec& index : table.definition.indexes)
                            if (!index.primary) t.createIndex(table.name(), index);
                    for (const jet::RelationshipSpec& key : schema.foreignKeys) t.createRelationship(key);
                    t.commit();
                }
                verify(*db, schema);
            }
            fs::rename(partial, path_);
        } catch (const std::exception& e) {
            // The error_code overload keeps a failed or needless removal from replacing the
            // original error.
            std::error_code ignored;
            fs::remove(partial, ignored);
            throw TransferError("the copy of " + label_ + " into " + path_ + " failed: " + e.what() +
                                "; no file was written");
        }
        return report_;
    }

private:
    void report(const SourceSchema& schema, std::size_t index, std::uint64_t done, const char* stage) {
        if (!options_.progress) return;
        const SourceTable& table = schema.tables[index];
        // The total is 0 because no server row count is known here.
        options_.progress({table.name(), index + 1, schema.tables.size(), done, 0, stage});
    }

    void copyTable(jet::Database& db, const SourceSchema& schema, std::size_t index) {
        const SourceTable& table = schema.tables[index];
        report(schema, index, 0, "creating");
        // A copy holding only the primary index; the other indexes are added after every row is
        // in.
        jet::TableSpec bare = table.definition;
        bare.indexes.clear();
        for (const jet::IndexSpec& i : table.definition.indexes)
            if (i.primary) bare.indexes.push_back(i);
        {
            jet::WriteTransaction t(db);
            t.createTable(bare);
            t.commit();
        }
        // Held by pointer so the callback can replace it with a fresh transaction after each
        // commit.
        auto transaction = std::make_unique<jet::WriteTransaction>(db);
        std::uint64_t rows = 0;
        std::vector<jet::Value> values(table.definition.columns.size());
        source_.forEachRow(verificationQuery(dialect_, table.definition),
                           [&](const std::vector<mssql::ResultColumn>&, std::vector<mssql::Cell>& row) {
                               for (std::size_t c = 0; c < values.size(); ++c) {
                                   try {
                                       // A cell failing to parse is rethrown with its row counted
                                       // from 1: rows counts finished rows, so the third row
                                       // reports as "row 3". row.at throws if a cell is missing.
                                       values[c] = jetValueOf(table.definition.columns[c], row.at(c));
                                   } catch (const std::invalid_argument& e) {
                                       throw TransferError("table " + table.name() + ", row " +
                                                           std::to_string(rows + 1) + ": " + e.what());
                                   }
                               }
                               transaction->insertRow(table.name(), values);
                               ++rows;
                               // With 50000 per transaction, rows 1 to 50000 commit together
                               // before a new transaction opens.
                               if (rows % options_.rowsPerTransaction == 0) {
                                   transaction->commit();
                                   transaction = std::make_unique<jet::WriteTransaction>(db);
                                   report(schema, index, rows, "copying");
                               }
                           });
        // Commits the remainder, which may be zero rows.
        transaction->commit();
        report_.rows += rows;
    }

    void verify(jet::Database& db, const SourceSchema& schema) {
        std::vector<std::string> mismatched;
        jet::Database::ReadScope scope(db);
        for (std::size_t i = 0; i < schema.tables.size(); ++i) {
            const SourceTable& table = schema.tables[i];
            report(schema, i, 0, "verifying");
            const std::size_t width = table.definition.columns.size();
            std::vector<std::optional<std::string>> texts(width);
            TableDigest server;
            source_.forEachRow(verificationQuery(dialect_, table.definition),
                               [&](const std::vector<mssql::ResultColumn>&, std::vector<mssql::Cell>& row) {
                                   // Server cells and file values both pass through
                                   // comparisonText, so the two digests compare one textual form.
                                   for (std::size_t c = 0; c < width; ++c)
                                       texts[c] = comparisonText(table.definition.columns[c].type, row.at(c));
                                   server.add(texts);
                               });
            TableDigest file;
            jet::TableCursor cursor = db.scan(table.name());
            while (cursor.next()) {
                for (std::size_t c = 0; c < width; ++c)
                    texts[c] = comparisonText(table.definition.columns[c].type, cursor.value(c));
                file.add(texts);
            }
            // Here the server is the source side and the new file the target side.
            TableVerification v{table.name(), server.rows(), file.rows(), server.text(), file.text()};
            if (!v.matches()) mismatched.push_back(table.name());
            report_.tables.push_back(std::move(v));
        }
        if (!mismatched.empty()) {
            std::string names;
            for (const std::string& name : mismatched) names += (names.empty() ? "" : ", ") + name;
            throw TransferError("the values read back from the new file differ from " + label_ + "'s in " + names);
        }
    }

    mssql::OdbcSession& source_;
    ServerDialect dialect_;
    const std::string& label_;
    const std::string& path_;
    const FromServerOptions& options_;
    TransferReport report_;
};

}  // namespace

TransferReport transferFromServer(mssql::OdbcSession& source, ServerDialect dialect, const std::string& label,
                                  const std::string& path, const FromServerOptions& options) {
    // A temporary run object serves this single call.
    return FromServerRun(source, dialect, label, path, options).run();
}

}  // namespace kavro::servers
