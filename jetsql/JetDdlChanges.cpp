/*
 * Each function maps one parsed DDL statement onto calls to the given write transaction, in the
 * order the statement needs them. None of them commits or rolls back. runAlterTable dispatches on
 * the statement's action and reuses columnSpecOf and indexSpecOf for its column and constraint
 * parts. runForeignKeys creates the relationships.
 */
#include "jetsql/JetDdlChanges.h"

#include "jetsql/JetDdl.h"

namespace jetsql {

void runCreateIndex(jet::WriteTransaction& tx, const CreateIndex& statement) {
    // Unlike indexSpecOf, this keeps the statement's name as given, even when it is empty. It also
    // takes each column's direction and the required and ignore-nulls flags.
    jet::IndexSpec index;
    index.name = statement.name;
    index.primary = statement.primary;
    index.unique = statement.unique || statement.primary;
    index.required = statement.disallowNull;
    index.ignoreNulls = statement.ignoreNull;
    for (const IndexedColumn& c : statement.columns) index.columns.push_back({c.name, c.ascending});
    tx.createIndex(statement.table, index);
}

void runDropIndex(jet::WriteTransaction& tx, const DropIndex& statement) {
    tx.dropIndex(statement.table, statement.name);
}

void runForeignKeys(jet::WriteTransaction& tx, const std::string& table, const std::vector<AccessForeignKey>& keys) {
    // One relationship per key, in order. If one fails, the earlier ones remain in the transaction
    // until the caller rolls it back.
    for (const AccessForeignKey& key : keys) {
        jet::RelationshipSpec relationship;
        relationship.name = key.name;
        relationship.table = table;
        relationship.columns = key.columns;
        relationship.referencedTable = key.referencedTable;
        relationship.referencedColumns = key.referencedColumns;
        relationship.cascadeUpdates = key.cascadeUpdates;
        relationship.cascadeDeletes = key.cascadeDeletes;
        tx.createRelationship(relationship);
    }
}

void runAlterTable(jet::WriteTransaction& tx, const AlterTable& statement) {
    switch (statement.action) {
        case AlterTable::Action::AddColumn:
            // The column is added first, because the indexes and relationships that follow refer
            // to it by name.
            tx.addColumn(statement.table, columnSpecOf(statement.table, statement.column));
            for (const AccessIndex& index : statement.indexes) tx.createIndex(statement.table, indexSpecOf(index));
            runForeignKeys(tx, statement.table, statement.foreignKeys);
            break;
        case AlterTable::Action::DropColumn:
            tx.dropColumn(statement.table, statement.name);
            break;
        case AlterTable::Action::AlterColumn:
            // The replacement column goes through columnSpecOf, so the autonumber seed and step
            // check applies here too.
            tx.alterColumn(statement.table, columnSpecOf(statement.table, statement.column));
            break;
        case AlterTable::Action::AddConstraint:
            // No column is added here. Only the statement's indexes and foreign keys are created,
            // in that order.
            for (const AccessIndex& index : statement.indexes) tx.createIndex(statement.table, indexSpecOf(index));
            runForeignKeys(tx, statement.table, statement.foreignKeys);
            break;
        case AlterTable::Action::DropConstraint:
            tx.dropIndex(statement.table, statement.name);
            break;
    }
}

}  // namespace jetsql
