#include "servers/JetSchema.h"

#include "jet/CatalogProperties.h"
#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/Relationships.h"
#include "jet/RowRules.h"
#include "jet/TextCodec.h"

#include <set>

namespace kavro::servers {
namespace {

jet::ColumnSpec columnOf(const jet::Column& column, const jet::ColumnRules& rules, bool jet3) {
    jet::ColumnSpec c;
    c.name = column.name;
    c.type = column.valueType();
    if (c.type == jet::ColumnType::Text) c.size = static_cast<std::uint16_t>(jet3 ? column.length : column.length / 2u);
    if (c.type == jet::ColumnType::Binary) c.size = column.length;
    c.precision = column.precision;
    c.scale = column.scale;
    // A calculated decimal's values carry scales of their own, up to 28.
    if (column.calculated() && c.type == jet::ColumnType::Numeric) c.precision = c.scale = 0;
    c.autonumber = column.longAutonumber();
    c.notNull = rules.required || !column.nullable() || c.type == jet::ColumnType::Boolean;
    if (!column.calculated()) c.defaultValue = rules.defaultValue;
    return c;
}

std::vector<jet::IndexSpec> indexesOf(const jet::TableDef& def) {
    std::vector<jet::IndexSpec> indexes;
    std::set<std::pair<std::uint32_t, bool>> made;  // a real index once per uniqueness
    for (const jet::Index& index : def.indexes) {
        if (index.kind == jet::IndexKind::ForeignKey) continue;
        const bool primary = index.kind == jet::IndexKind::PrimaryKey;
        const bool unique = def.isUnique(index);
        if (!primary && made.count({index.realIndex, unique})) continue;
        made.insert({index.realIndex, unique});
        jet::IndexSpec out;
        out.name = index.name;
        out.primary = primary;
        out.unique = unique;
        for (const jet::IndexColumn& key : def.realIndexOf(index).columns) {
            const jet::Column* column = def.columnByNumber(key.columnNumber);
            if (column) out.columns.push_back({column->name, key.ascending});
        }
        if (out.columns.empty()) continue;
        if (primary)
            indexes.insert(indexes.begin(), std::move(out));
        else
            indexes.push_back(std::move(out));
    }
    return indexes;
}

}  // namespace

const jet::IndexSpec* SourceTable::primaryKey() const {
    return !definition.indexes.empty() && definition.indexes.front().primary ? &definition.indexes.front() : nullptr;
}

const SourceTable* SourceSchema::find(const std::string& table) const {
    for (const SourceTable& t : tables)
        if (jet::equalsIgnoreCase(t.name(), table)) return &t;
    return nullptr;
}

SourceSchema readJetSchema(jet::Database& db, const std::vector<std::string>& only) {
    jet::Database::ReadScope scope(db);
    const bool jet3 = jet::isJet3(db.version());
    std::vector<std::string> names = only.empty() ? db.userTables() : only;
    SourceSchema schema;
    for (const std::string& name : names) {
        auto def = db.table(name);
        const jet::TableRules rules = jet::TableRules::from(*def, jet::readTableProperties(db, def->name));
        SourceTable table;
        table.definition.name = def->name;
        table.rowCount = def->rowCount;
        for (std::size_t i = 0; i < def->columns.size(); ++i) {
            const jet::Column& column = def->columns[i];
            if (column.complex()) {
                schema.notes.push_back("table " + def->name + ": column " + column.name +
                                       " (attachments or several values) is left out; no server column holds it");
                continue;
            }
            table.definition.columns.push_back(columnOf(column, rules.columns.at(i), jet3));
            table.valueIndex.push_back(i);
        }
        for (jet::IndexSpec& index : indexesOf(*def)) {
            bool complete = true;
            for (const jet::IndexColumnSpec& key : index.columns)
                if (def->findColumn(key.column)->complex()) complete = false;
            if (complete)
                table.definition.indexes.push_back(std::move(index));
            else
                schema.notes.push_back("table " + def->name + ": index " + index.name +
                                       " is on a column that is left out, and is left out too");
        }
        schema.tables.push_back(std::move(table));
    }
    for (const jet::Relationship& r : jet::readRelationships(db)) {
        if (!schema.find(r.table) || !schema.find(r.referencedTable)) continue;
        if (!r.enforced()) {
            schema.notes.push_back("relationship " + r.name + " between " + r.referencedTable + " and " + r.table +
                                   " does not enforce integrity in the file and is not made a foreign key");
            continue;
        }
        schema.foreignKeys.push_back({r.name, schema.find(r.table)->name(), r.columns,
                                      schema.find(r.referencedTable)->name(), r.referencedColumns, r.cascadeUpdates(),
                                      r.cascadeDeletes()});
    }
    return schema;
}

}  // namespace kavro::servers
