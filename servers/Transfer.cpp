/*
 * Copies tables read from an open Jet database into a server database over an ODBC session, and
 * reverses its own changes when any step fails. TransferRun holds the whole run. run() builds
 * every CREATE statement before touching the target, checks the connected database and the table
 * names, then creates tables, copies rows while digesting the file's values, adds indexes and
 * foreign keys, and reads every table back to compare. created_, addedKeys_ and setAside_ record
 * each change only after it succeeds, so undo() reverses just those. digests_ lines up by index
 * with schema_.tables.
 */
#include "servers/Transfer.h"

#include "servers/ServerTypes.h"
#include "servers/TransferValues.h"

#include "jet/Database.h"
#include "jet/JetError.h"
#include "mssql/OdbcBatchInsert.h"
#include "mssql/OdbcSession.h"
#include "mssql/SqlServerError.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace kavro::servers {
namespace {

// Appended to a replaced table's name while its copy is made; checkNames refuses the run if that
// name is already taken, since the rename would collide.
constexpr const char* kAsideSuffix = "_kavro_replaced";

// Names are compared lowercased on both sides, so "Orders" on the server and "orders" in the file
// count as the same table.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Joins names for messages: {"A", "B"} gives "A, B"; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
    return out;
}

// A table renamed aside for the copy that replaces it, with the foreign keys
// it lost on the way (statements that make them again).
struct SetAside {
    std::string name;
    std::string aside;
    std::vector<std::string> restoreKeys;
};

// Fills its member vectors as it goes and never clears them, so each instance serves one run;
// transferToServer builds a fresh one per call.
class TransferRun {
public:
    // Stores references to label and options, so both must outlive the object.
    TransferRun(jet::Database& source, mssql::OdbcSession& target, ServerDialect dialect, const std::string& label,
                const TransferOptions& options)
        : source_(source), target_(target), dialect_(dialect), label_(label), options_(options) {}

    TransferReport run() {
        // The read scope is held for the whole run, because copyRows scans the source long after
        // the schema is read.
        jet::Database::ReadScope scope(source_);
        schema_ = readJetSchema(source_, options_.tables);
        report_.notes = schema_.notes;
        for (const SourceTable& table : schema_.tables) {
            // Every CREATE statement is built before the target is touched, so a column kind the
            // dialect cannot hold stops the run with the server unchanged.
            try {
                createStatements_.push_back(createTableStatement(dialect_, table.definition, report_.notes));
            } catch (const std::invalid_argument& e) {
                throw TransferError("table " + table.name() + ": " + e.what() + "; nothing was sent to " + label_);
            }
        }
        // The database check runs before the session setup statements, so a connection naming no
        // database, or a system one, fails before anything is executed.
        checkDatabase();
        for (const std::string& statement : sessionSetupStatements(dialect_)) target_.execute(statement);
        // Renames made here are recorded in setAside_, which undo() reverses if a later step
        // throws.
        checkNames();
        try {
            // Every table is created before any rows are copied, and foreign keys are added only
            // after every table is filled, so inserts never meet a cross-table constraint.
            for (std::size_t i = 0; i < schema_.tables.size(); ++i) {
                const SourceTable& table = schema_.tables[i];
                report(table, i, 0, "creating");
                target_.execute(createStatements_[i]);
                // Recorded only after its CREATE succeeded, so undo() drops only tables this run
                // made.
                created_.push_back(table.name());
            }
            // copyRows pushes one digest per table in this order, which is why digests_[i] belongs
            // to schema_.tables[i] in the later loops.
            for (std::size_t i = 0; i < schema_.tables.size(); ++i) copyRows(schema_.tables[i], i);
            for (std::size_t i = 0; i < schema_.tables.size(); ++i) {
                report(schema_.tables[i], i, digests_[i].rows(), "indexing");
                for (const std::string& statement :
                     createIndexStatements(dialect_, schema_.tables[i].definition, report_.notes))
                    target_.execute(statement);
            }
            for (const jet::RelationshipSpec& key : schema_.foreignKeys) {
                target_.execute(addForeignKeyStatement(dialect_, key));
                // Recorded after the ALTER succeeded, for undo().
                addedKeys_.push_back(key);
            }
            verify();
        } catch (const std::exception& e) {
            std::string why = e.what();
            undo(why);
            throw TransferError("the transfer to " + label_ + " failed: " + why);
        }
        // Reached only after verify() passed. A failure to drop an aside table becomes a note, not
        // an error.
        dropSetAside();
        return report_;
    }

private:
    // Tables are numbered from 1 for progress: index 0 of 3 reports as table 1 of 3. The total is
    // the source table's rowCount.
    void report(const SourceTable& table, std::size_t index, std::uint64_t done, const char* stage) {
        if (!options_.progress) return;
        options_.progress({table.name(), index + 1, schema_.tables.size(), done, table.rowCount, stage});
    }

    // A transfer goes into a database of the administrator's, never into none
    // or into one of the server's own.
    void checkDatabase() {
        const auto result = target_.query(currentDatabaseQuery(dialect_));
        // An empty result and a NULL first cell both leave name empty, so they fail the same way
        // as an empty database name.
        const mssql::Cell name =
            result.rows.empty() || result.rows.front().empty() ? mssql::Cell{} : result.rows.front().front();
        if (!name || name->empty())
            throw TransferError("the connection to " + label_ + " names no database; nothing was changed");
        if (isSystemDatabase(dialect_, *name))
            throw TransferError(label_ + ": " + *name +
                                " is one of the server's own databases; name the company's database; nothing was "
                                "changed");
    }

    // Refuses names the server already has, unless they are to be replaced;
    // those are renamed aside.
    void checkNames() {
        std::set<std::string> existing;
        for (const auto& row : target_.query(listTablesQuery(dialect_)).rows)
            if (!row.empty() && row.front()) existing.insert(lower(*row.front()));
        std::vector<std::string> taken;
        for (const SourceTable& table : schema_.tables)
            if (existing.count(lower(table.name()))) taken.push_back(table.name());
        if (taken.empty()) return;
        // Without replace the run stops here, unchanged. TablesExistError carries the names in the
        // file's spelling.
        if (!options_.replace)
            throw TablesExistError(label_ + " already holds the table" + (taken.size() > 1 ? "s " : " ") +
                                       joined(taken) + "; nothing was changed (replacing them must be asked for)",
                                   taken);
        // Every aside name is checked before the first rename, so a collision refuses the run with
        // no table renamed yet.
        for (const std::string& name : taken) {
            if (existing.count(lower(name + kAsideSuffix)))
                throw TransferError(label_ + " holds " + name + kAsideSuffix +
                                    " from an earlier replacement; drop or rename it first; nothing was changed");
        }
        for (const std::string& name : taken) {
            SetAside entry{name, name + kAsideSuffix, {}};
            // Foreign keys are dropped before the rename. Their restore statements stay with the
            // entry, so undo() can re-add them after renaming the table back.
            entry.restoreKeys = dropForeignKeysOf(name);
            target_.execute(renameTableStatement(dialect_, name, entry.aside));
            setAside_.push_back(std::move(entry));
        }
    }

    // Drops the foreign keys a table holds and returns the statements that
    // make them again (MySQL keeps a foreign key's name across a rename, and
    // its names are unique in the database, so the copy could not take them).
    std::vector<std::string> dropForeignKeysOf(const std::string& table) {
        std::vector<std::string> restore;
        if (dialect_ == ServerDialect::MySql) {
            auto result = target_.query("SHOW CREATE TABLE " + quoteName(dialect_, table));
            if (result.rows.empty() || result.rows.front().size() < 2 || !result.rows.front()[1]) return restore;
            const std::string& definition = *result.rows.front()[1];
            std::size_t at = 0;
            // Walks the SHOW CREATE TABLE text from each "CONSTRAINT `". Each clause runs to the
            // end of its line with the trailing comma removed. Clauses without FOREIGN KEY are
            // skipped.
            while ((at = definition.find("CONSTRAINT `", at)) != std::string::npos) {
                std::size_t end = definition.find('\n', at);
                std::string clause = definition.substr(at, end == std::string::npos ? std::string::npos : end - at);
                if (!clause.empty() && clause.back() == ',') clause.pop_back();
                at = end == std::string::npos ? definition.size() : end;
                if (clause.find("FOREIGN KEY") == std::string::npos) continue;
                // The name starts after the 12 characters of "CONSTRAINT `" and ends at a backtick
                // followed by a space: "CONSTRAINT `fk_a` FOREIGN KEY ..." gives fk_a.
                const std::size_t nameEnd = clause.find("` ", 12);
                const std::string name = clause.substr(12, nameEnd - 12);
                target_.execute("ALTER TABLE " + quoteName(dialect_, table) + " DROP FOREIGN KEY " +
                                quoteName(dialect_, name));
                // The clause is kept verbatim, so re-adding it recreates the key with its name,
                // columns, referenced table and actions.
                restore.push_back("ALTER TABLE " + quoteName(dialect_, table) + " ADD " + clause);
            }
        } else {
            // In this dialect the keys are only dropped and a note is added. restore stays empty,
            // so undo() renames the table back without them.
            auto result = target_.query("SELECT name FROM sys.foreign_keys WHERE parent_object_id = OBJECT_ID(" +
                                        quoteText(dialect_, quoteName(dialect_, table)) + ")");
            for (const auto& row : result.rows) {
                if (row.empty() || !row.front()) continue;
                target_.execute("ALTER TABLE " + quoteName(dialect_, table) + " DROP CONSTRAINT " +
                                quoteName(dialect_, *row.front()));
            }
            if (!result.rows.empty())
                report_.notes.push_back("the foreign keys of the replaced table " + table + " were dropped");
        }
        return restore;
    }

    void copyRows(const SourceTable& table, std::size_t index) {
        TableDigest digest;
        std::vector<mssql::ParameterKind> kinds;
        // One parameter kind per column, in definition order, matching the slot c that stageValue
        // fills.
        for (const jet::ColumnSpec& column : table.definition.columns) kinds.push_back(parameterKindOf(column.type));
        // Run with true before the rows and with false after them, so autonumber columns can
        // receive the file's own values.
        for (const std::string& statement : keepNumbersStatements(dialect_, table.definition, true))
            target_.execute(statement);
        report(table, index, 0, "copying");
        {
            // The batch insert lives in this block, so it is destroyed before the closing
            // keepNumbers statements run.
            mssql::OdbcBatchInsert insert(target_, table.name(), insertStatement(dialect_, table.definition), kinds,
                                          options_.batchRows);
            target_.beginTransaction();
            try {
                jet::TableCursor cursor = source_.scan(table.name());
                std::vector<std::optional<std::string>> texts(table.definition.columns.size());
                std::uint64_t rows = 0;
                while (cursor.next()) {
                    for (std::size_t c = 0; c < table.definition.columns.size(); ++c) {
                        const jet::ColumnType type = table.definition.columns[c].type;
                        // valueIndex[c] maps definition column c to its position among the
                        // cursor's values.
                        const jet::Value& value = cursor.value(table.valueIndex[c]);
                        stageValue(insert, c, type, value);
                        // The digest takes the same comparisonText form that verify() later
                        // computes from the server's cells, so both checksums see values written
                        // alike.
                        texts[c] = comparisonText(type, value);
                    }
                    insert.endRow();
                    digest.add(texts);
                    ++rows;
                    // The pending batch is flushed before the commit so its rows fall into this
                    // transaction. With 50000 per transaction, rows 1 to 50000 commit together and
                    // row 50001 opens a new transaction.
                    if (rows % options_.rowsPerTransaction == 0) {
                        insert.flush();
                        target_.commitTransaction();
                        target_.beginTransaction();
                    }
                    if (rows % options_.batchRows == 0) report(table, index, rows, "copying");
                }
                insert.flush();
                target_.commitTransaction();
                report_.rows += rows;
            } catch (...) {
                // A failing rollback is swallowed so that throw; rethrows the original exception.
                try {
                    target_.rollbackTransaction();
                } catch (const std::exception&) {
                    // The failure that brought us here is the one to report.
                }
                throw;
            }
        }
        for (const std::string& statement : keepNumbersStatements(dialect_, table.definition, false))
            target_.execute(statement);
        // Pushed only after the table copied in full, keeping digests_ aligned with the tables
        // that completed.
        digests_.push_back(digest);
    }

    void verify() {
        std::vector<std::string> mismatched;
        for (std::size_t i = 0; i < schema_.tables.size(); ++i) {
            const SourceTable& table = schema_.tables[i];
            report(table, i, 0, "verifying");
            TableDigest readBack;
            std::vector<std::optional<std::string>> texts(table.definition.columns.size());
            // Reads the table back through verificationQuery. Cells beyond the definition's width
            // are ignored.
            target_.forEachRow(verificationQuery(dialect_, table.definition),
                               [&](const std::vector<mssql::ResultColumn>&, std::vector<mssql::Cell>& row) {
                                   for (std::size_t c = 0; c < texts.size() && c < row.size(); ++c)
                                       texts[c] = comparisonText(table.definition.columns[c].type, row[c]);
                                   readBack.add(texts);
                               });
            // The source side comes from the file's digest, the target side from what the server
            // returned.
            TableVerification v{table.name(), digests_[i].rows(), readBack.rows(), digests_[i].text(), readBack.text()};
            if (!v.matches()) {
                std::string where = table.name();
                std::vector<std::string> columns;
                for (std::size_t c : digests_[i].differingColumns(readBack))
                    if (c < table.definition.columns.size()) columns.push_back(table.definition.columns[c].name);
                // A row-count difference is named first. Only when counts agree are the differing
                // columns named: "Orders (98 rows of 100)" or "Orders (column Total)".
                if (v.sourceRows != v.targetRows)
                    where += " (" + std::to_string(v.targetRows) + " rows of " + std::to_string(v.sourceRows) + ")";
                else if (!columns.empty())
                    where += " (column" + std::string(columns.size() > 1 ? "s " : " ") + joined(columns) + ")";
                mismatched.push_back(where);
            }
            // Every table's result is recorded, matched or not, before any mismatch is thrown.
            report_.tables.push_back(std::move(v));
        }
        if (!mismatched.empty())
            throw TransferError("the values read back from " + label_ + " differ from the file's in " +
                                joined(mismatched));
    }

    // Leaves the server as it was: what was made is dropped, what was set aside returns.
    void undo(std::string& why) {
        // Each undo step is tried on its own. Its failure is appended to why and the remaining
        // steps still run.
        auto attempt = [&](const std::string& statement) {
            try {
                target_.execute(statement);
            } catch (const std::exception& e) {
                why += "; undoing it also failed: " + std::string(e.what());
            }
        };
        // Foreign keys are dropped newest first, before the tables they join. Created tables then
        // go newest first.
        for (auto key = addedKeys_.rbegin(); key != addedKeys_.rend(); ++key)
            attempt("ALTER TABLE " + quoteName(dialect_, key->table) +
                    (dialect_ == ServerDialect::MySql ? " DROP FOREIGN KEY " : " DROP CONSTRAINT ") +
                    quoteName(dialect_, key->name));
        for (auto name = created_.rbegin(); name != created_.rend(); ++name)
            attempt(dropTableStatement(dialect_, *name));
        // Aside tables are renamed back only after the new tables of the same name were dropped,
        // which frees those names.
        for (const SetAside& entry : setAside_) {
            attempt(renameTableStatement(dialect_, entry.aside, entry.name));
            for (const std::string& statement : entry.restoreKeys) attempt(statement);
        }
        why += "; the tables it made were dropped";
        if (!setAside_.empty()) why += " and the replaced ones have their names back";
    }

    void dropSetAside() {
        for (const SetAside& entry : setAside_) {
            try {
                target_.execute(dropTableStatement(dialect_, entry.aside));
            } catch (const std::exception& e) {
                report_.notes.push_back("the replaced table, now " + entry.aside +
                                        ", could not be dropped: " + e.what());
            }
        }
    }

    jet::Database& source_;
    mssql::OdbcSession& target_;
    ServerDialect dialect_;
    // References to the caller's objects; they must outlive the run.
    const std::string& label_;
    const TransferOptions& options_;
    SourceSchema schema_;
    TransferReport report_;
    std::vector<std::string> createStatements_;
    // Names of tables this run created, in creation order, for undo().
    std::vector<std::string> created_;
    std::vector<jet::RelationshipSpec> addedKeys_;
    std::vector<SetAside> setAside_;
    // One digest per copied table, in schema_.tables order.
    std::vector<TableDigest> digests_;
};

}  // namespace

// True when every table matches. An empty list also gives true.
bool TransferReport::verified() const {
    return std::all_of(tables.begin(), tables.end(), [](const TableVerification& t) { return t.matches(); });
}

std::vector<std::string> TransferReport::lines() const {
    std::vector<std::string> out;
    for (const TableVerification& t : tables) {
        // Example: "Orders: 100 rows, checksum X; read back the same"; on a mismatch, the
        // read-back count and checksum follow instead.
        out.push_back(t.table + ": " + std::to_string(t.sourceRows) + " rows, checksum " + t.sourceChecksum +
                      (t.matches()
                           ? "; read back the same"
                           : "; read back " + std::to_string(t.targetRows) + " rows, checksum " + t.targetChecksum));
    }
    return out;
}

TransferReport transferToServer(jet::Database& source, mssql::OdbcSession& target, ServerDialect dialect,
                                const std::string& label, const TransferOptions& options) {
    return TransferRun(source, target, dialect, label, options).run();
}

}  // namespace kavro::servers
