#include "tools/kavro-jet/SchemaText.h"

#include <algorithm>

#include "jet/CalculatedValue.h"
#include "jet/CatalogProperties.h"
#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/Relationships.h"
#include "jet/RowRules.h"
#include "jet/TextCodec.h"

namespace kavro::jettool {

namespace {

std::string bracket(const std::string& name) {
    return "[" + name + "]";
}

std::string columnList(const jet::TableDef& t, const jet::RealIndex& r, bool withOrder) {
    std::string s;
    for (const jet::IndexColumn& ic : r.columns) {
        if (!s.empty()) s += ", ";
        const jet::Column* c = t.columnByNumber(ic.columnNumber);
        s += c ? bracket(c->name) : "[#" + std::to_string(ic.columnNumber) + "]";
        if (withOrder) s += ic.ascending ? " ASC" : " DESC";
    }
    return s;
}

// The other side of a foreign key, or nullptr when the catalog does not name it.
std::shared_ptr<const jet::TableDef> relatedTable(jet::Database& db, uint32_t tdefPage) {
    for (const jet::CatalogEntry& e : db.catalog().entries())
        if (e.isTable() && e.tdefPage() == tdefPage) return db.table(e.name);
    return nullptr;
}

void appendForeignKey(jet::Database& db, const jet::TableDef& t, const jet::Index& x, std::string& out) {
    auto other = relatedTable(db, x.relatedTablePage);
    const jet::Index* otherIndex = nullptr;
    if (other)
        for (const jet::Index& oi : other->indexes)
            if (static_cast<int32_t>(oi.number) == x.relatedIndex) otherIndex = &oi;
    std::string mine = columnList(t, t.realIndexOf(x), false);
    if (!other || !otherIndex) {
        out += "-- foreign key " + bracket(x.name) + " (" + mine + ") refers to a table this file does not name\n";
        return;
    }
    std::string theirs = columnList(*other, other->realIndexOf(*otherIndex), false);
    // The index's own role in the relationship: 1 on the referenced table, 2 on the referencing one.
    if (x.relatedTableType != 2) {
        out += "-- " + bracket(x.name) + ": (" + mine + ") is referenced by " + bracket(other->name) + " (" + theirs +
               ")\n";
        return;
    }
    out += "ALTER TABLE " + bracket(t.name) + " ADD CONSTRAINT " + bracket(x.name) + " FOREIGN KEY (" + mine +
           ") REFERENCES " + bracket(other->name) + " (" + theirs + ")";
    if (x.cascadeUpdates) out += " ON UPDATE CASCADE";
    if (x.cascadeDeletes) out += " ON DELETE CASCADE";
    out += ";\n";
}

std::string names(const std::vector<std::string>& columns) {
    std::string s;
    for (const std::string& c : columns) s += (s.empty() ? "" : ", ") + bracket(c);
    return s;
}

// Relationships of MSysRelationships that refer from `t` and that no
// foreign-key index of it already shows.
void appendRelationships(jet::Database& db, const jet::TableDef& t, std::string& out) {
    std::vector<jet::Relationship> all;
    try {
        all = jet::readRelationships(db);
    } catch (const jet::JetError& e) {
        out += "-- relationships unreadable: " + e.detail() + "\n";
        return;
    }
    for (const jet::Relationship& r : all) {
        if (!jet::equalsIgnoreCase(r.table, t.name)) continue;
        bool shown = false;
        for (const jet::Index& x : t.indexes)
            shown = shown || (x.kind == jet::IndexKind::ForeignKey && x.relatedTableType == 2 &&
                              jet::equalsIgnoreCase(x.name, r.name));
        if (shown) continue;
        const std::string statement = "ALTER TABLE " + bracket(t.name) + " ADD CONSTRAINT " + bracket(r.name) +
                                      " FOREIGN KEY (" + names(r.columns) + ") REFERENCES " +
                                      bracket(r.referencedTable) + " (" + names(r.referencedColumns) + ")";
        if (!r.enforced()) {
            out += "-- relationship without referential integrity: " + statement + "\n";
            continue;
        }
        out += statement;
        if (r.cascadeUpdates()) out += " ON UPDATE CASCADE";
        if (r.cascadeDeletes()) out += " ON DELETE CASCADE";
        out += ";\n";
    }
}

// What Access DDL cannot say of a column's rules, as a note.
std::string ruleNotes(const jet::ColumnRules& r) {
    std::string notes;
    if (!r.allowZeroLength) notes += " zero-length text not allowed;";
    if (r.validationRule) {
        notes += " validation rule " + *r.validationRule;
        if (r.validationText) notes += " (text: " + *r.validationText + ")";
        notes += ";";
    }
    if (!notes.empty()) notes.pop_back();
    return notes;
}

}  // namespace

std::string columnTypeText(const jet::Column& c, bool jet3) {
    using jet::ColumnType;
    switch (c.valueType()) {
        case ColumnType::Boolean:
            return "BIT";
        case ColumnType::Byte:
            return "BYTE";
        case ColumnType::Integer:
            return "SHORT";
        case ColumnType::Long:
            return c.autonumber() ? "COUNTER" : "LONG";
        case ColumnType::Currency:
            return "CURRENCY";
        case ColumnType::Single:
            return "SINGLE";
        case ColumnType::Double:
            return "DOUBLE";
        case ColumnType::DateTime:
            return "DATETIME";
        case ColumnType::Binary:
            return "BINARY(" + std::to_string(c.length) + ")";
        case ColumnType::Text: {
            // A calculated column's length counts the wrapper around its result.
            const int bytes = c.calculated() ? std::max(int(c.length) - jet::kCalculatedWrapperSize, 0) : c.length;
            return "TEXT(" + std::to_string(jet3 ? bytes : bytes / 2) + ")";
        }
        case ColumnType::Ole:
            return "LONGBINARY";
        case ColumnType::Memo:
            return "MEMO";
        case ColumnType::Guid:
            return "GUID";
        case ColumnType::Numeric:
            if (c.calculated()) return "DECIMAL";  // a calculated result keeps its own scale
            return "DECIMAL(" + std::to_string(c.precision) + ", " + std::to_string(c.scale) + ")";
        case ColumnType::Complex:
            return "LONG";
        case ColumnType::BigInt:
            return "BIGINT";
        case ColumnType::ExtendedDateTime:
            return "DATETIME2";
    }
    return "BINARY";  // an unknown type byte; typeName() gives the detail
}

void appendSchema(jet::Database& db, const jet::TableDef& t, std::string& out) {
    const bool jet3 = db.layout().jet3;
    jet::TableRules rules;
    std::string unreadable;
    try {
        rules = jet::TableRules::from(t, jet::readTableProperties(db, t.name));
    } catch (const jet::JetError& e) {
        rules = jet::TableRules::from(t, {});
        unreadable = e.detail();
    }
    if (!unreadable.empty()) out += "-- properties unreadable: " + unreadable + "\n";
    if (rules.validationRule) {
        out += "-- table validation rule: " + *rules.validationRule;
        if (rules.validationText) out += " (text: " + *rules.validationText + ")";
        out += "\n";
    }
    out += "CREATE TABLE " + bracket(t.name) + " (\n";
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const jet::Column& c = t.columns[i];
        out += "    " + bracket(c.name) + " " + columnTypeText(c, jet3);
        const jet::ColumnRules& r = rules.columns[i];
        bool required = (!c.nullable() || r.required) && c.type() != jet::ColumnType::Boolean && !c.autonumber() &&
                        !c.calculated();
        if (required) out += " NOT NULL";
        if (r.defaultValue) out += " DEFAULT " + *r.defaultValue;
        if (c.type() == jet::ColumnType::Text && c.compressedText()) out += " WITH COMPRESSION";
        out += i + 1 < t.columns.size() ? "," : "";
        std::string notes;
        if (c.complex()) notes += " complex column (multi-value or attachment), read as its key";
        if (c.hyperlink()) notes += " hyperlink";
        if (c.autoGuid()) notes += " automatic GUID";
        if (c.calculated()) notes += " calculated: " + c.expression;
        if (!jet::isKnownType(c.typeByte)) notes += " type " + jet::typeName(c.typeByte);
        notes += ruleNotes(r);
        if (!notes.empty()) out += "  --" + notes;
        out += "\n";
    }
    out += ");\n";
    for (const jet::Index& x : t.indexes) {
        if (x.kind == jet::IndexKind::ForeignKey) {
            appendForeignKey(db, t, x, out);
            continue;
        }
        const jet::RealIndex& r = t.realIndexOf(x);
        out += std::string("CREATE ") + (t.isUnique(x) ? "UNIQUE " : "") + "INDEX " + bracket(x.name) + " ON " +
               bracket(t.name) + " (" + columnList(t, r, true) + ")";
        std::string with;
        if (x.kind == jet::IndexKind::PrimaryKey)
            with = "PRIMARY";
        else if (r.required())
            with = "DISALLOW NULL";
        else if (r.ignoreNulls())
            with = "IGNORE NULL";
        if (!with.empty()) out += " WITH " + with;
        out += ";\n";
    }
    appendRelationships(db, t, out);
}

}  // namespace kavro::jettool
