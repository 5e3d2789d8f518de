#include "odbc/Catalog.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

#include "jet/Properties.h"
#include "jet/Relationships.h"
#include "jet/SavedQueries.h"
#include "jetsql/parse/SavedQuerySql.h"

namespace odbc {

namespace {

jet::Value text(const std::string& s) {
    return jet::Value{s};
}
jet::Value small(int v) {
    return jet::Value{static_cast<int16_t>(v)};
}
jet::Value whole(long long v) {
    return jet::Value{static_cast<int32_t>(v)};
}
const jet::Value kNull{};

bool matchFrom(const std::string& p, size_t pi, const std::string& n, size_t ni) {
    while (pi < p.size()) {
        const char c = p[pi];
        if (c == '%') {
            for (size_t k = ni; k <= n.size(); ++k)
                if (matchFrom(p, pi + 1, n, k)) return true;
            return false;
        }
        if (ni >= n.size()) return false;
        if (c == '_') {
            // One character, UTF-8 continuation bytes included.
            ++ni;
            while (ni < n.size() && (static_cast<unsigned char>(n[ni]) & 0xC0) == 0x80) ++ni;
            ++pi;
            continue;
        }
        char want = c;
        if (c == '\\' && pi + 1 < p.size()) want = p[++pi];
        if (std::tolower(static_cast<unsigned char>(want)) != std::tolower(static_cast<unsigned char>(n[ni])))
            return false;
        ++pi;
        ++ni;
    }
    return ni == n.size();
}

bool matchesArg(const NameArg& pattern, const std::string& name) {
    return !pattern || pattern->empty() || matchesPattern(*pattern, name);
}

bool sameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::vector<std::string> typeList(const NameArg& types) {
    std::vector<std::string> out;
    if (!types || types->empty()) return out;
    std::string item;
    auto flush = [&] {
        std::string t;
        for (char c : item)
            if (c != '\'' && c != ' ') t.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        // "SYSTEM TABLE" loses its space above; put it back.
        if (t == "SYSTEMTABLE") t = "SYSTEM TABLE";
        if (t == "GLOBALTEMPORARY") t = "GLOBAL TEMPORARY";
        if (t == "LOCALTEMPORARY") t = "LOCAL TEMPORARY";
        if (!t.empty()) out.push_back(t);
        item.clear();
    };
    for (char c : *types) {
        if (c == ',')
            flush();
        else
            item.push_back(c);
    }
    flush();
    return out;
}

std::vector<ResultColumn> tableColumns() {
    return {textColumn("TABLE_CAT"), textColumn("TABLE_SCHEM"), textColumn("TABLE_NAME"), textColumn("TABLE_TYPE"),
            textColumn("REMARKS")};
}

// The saved query's kind, or nullopt for rows that make no sense.
std::optional<jetsql::SavedQueryKind> kindOf(const jet::SavedQueryDef& def) {
    try {
        return jetsql::savedQueryKindOf(def);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string sqlTypeName(const SqlTypeInfo& type) {
    return type.typeName;
}

// SQL_DATA_TYPE and SQL_DATETIME_SUB as ODBC splits a datetime type.
std::pair<int, std::optional<int>> verboseType(SQLSMALLINT sqlType) {
    if (sqlType == SQL_TYPE_TIMESTAMP) return {SQL_DATETIME, SQL_CODE_TIMESTAMP};
    if (sqlType == SQL_TYPE_DATE) return {SQL_DATETIME, SQL_CODE_DATE};
    if (sqlType == SQL_TYPE_TIME) return {SQL_DATETIME, SQL_CODE_TIME};
    return {sqlType, std::nullopt};
}

// The index columns of a table's primary key, in key order.
std::vector<std::string> keyColumns(const jet::TableDef& def, const jet::Index& index) {
    std::vector<std::string> out;
    for (const jet::IndexColumn& ic : def.realIndexOf(index).columns)
        if (const jet::Column* c = def.columnByNumber(ic.columnNumber)) out.push_back(c->name);
    return out;
}

const jet::Index* primaryKeyOf(const jet::TableDef& def) {
    for (const jet::Index& index : def.indexes)
        if (index.kind == jet::IndexKind::PrimaryKey) return &index;
    return nullptr;
}

std::shared_ptr<const jet::TableDef> tableOrNull(jet::Database& db, const std::string& name) {
    const jet::CatalogEntry* entry = db.catalog().findTable(name);
    if (!entry) return nullptr;
    return db.table(entry->name);
}

}  // namespace

bool matchesPattern(const std::string& pattern, const std::string& name) {
    return matchFrom(pattern, 0, name, 0);
}

std::unique_ptr<Rows> listTables(jet::Database& db, const NameArg& catalog, const NameArg& schema,
                                 const NameArg& table, const NameArg& types) {
    auto rows = std::make_unique<Rows>(tableColumns());
    const bool noTable = !table || table->empty();
    const bool noSchema = !schema || schema->empty();
    const bool noCatalog = !catalog || catalog->empty();
    // The enumeration forms: catalogs, schemas, table types.
    if (catalog && *catalog == SQL_ALL_CATALOGS && noSchema && noTable) return rows;
    if (schema && *schema == SQL_ALL_SCHEMAS && noCatalog && noTable) return rows;
    if (types && *types == SQL_ALL_TABLE_TYPES && noCatalog && noSchema && noTable) {
        for (const char* t : {"SYNONYM", "SYSTEM TABLE", "TABLE", "VIEW"})
            rows->add({kNull, kNull, kNull, text(t), kNull});
        return rows;
    }
    // Access files have no catalogs or schemas: a named one matches nothing.
    if ((catalog && !catalog->empty() && *catalog != "%") || (schema && !schema->empty() && *schema != "%"))
        return rows;
    const std::vector<std::string> wanted = typeList(types);
    auto wants = [&](const std::string& type) {
        return wanted.empty() || std::find(wanted.begin(), wanted.end(), type) != wanted.end();
    };
    struct Entry {
        std::string type, name;
    };
    std::vector<Entry> found;
    const auto savedQueries = jet::readSavedQueries(db);
    for (const jet::CatalogEntry& e : db.catalog().entries()) {
        std::string type;
        switch (e.kind) {
            case jet::ObjectKind::UserTable:
                type = "TABLE";
                break;
            case jet::ObjectKind::SystemTable:
                type = "SYSTEM TABLE";
                break;
            case jet::ObjectKind::LinkedTable:
                type = "SYNONYM";
                break;
            case jet::ObjectKind::Query: {
                const auto def = std::find_if(savedQueries.begin(), savedQueries.end(),
                                              [&](const jet::SavedQueryDef& q) { return sameName(q.name, e.name); });
                if (def == savedQueries.end()) continue;
                const auto kind = kindOf(*def);
                if (!kind || !jetsql::readsAsTable(*kind) || !jetsql::savedQueryParameters(*def).empty()) continue;
                type = "VIEW";
                break;
            }
            default:
                continue;
        }
        if (!wants(type) || !matchesArg(table, e.name)) continue;
        found.push_back({type, e.name});
    }
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        if (a.type != b.type) return a.type < b.type;
        return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    for (const Entry& e : found) rows->add({kNull, kNull, text(e.name), text(e.type), kNull});
    return rows;
}

std::unique_ptr<Rows> listColumns(jet::Database& db, const NameArg& table, const NameArg& column) {
    auto rows = std::make_unique<Rows>(std::vector<ResultColumn>{
        textColumn("TABLE_CAT"), textColumn("TABLE_SCHEM"), textColumn("TABLE_NAME", SQL_NO_NULLS),
        textColumn("COLUMN_NAME", SQL_NO_NULLS), shortColumn("DATA_TYPE", SQL_NO_NULLS),
        textColumn("TYPE_NAME", SQL_NO_NULLS), longColumn("COLUMN_SIZE"), longColumn("BUFFER_LENGTH"),
        shortColumn("DECIMAL_DIGITS"), shortColumn("NUM_PREC_RADIX"), shortColumn("NULLABLE", SQL_NO_NULLS),
        textColumn("REMARKS"), textColumn("COLUMN_DEF"), shortColumn("SQL_DATA_TYPE", SQL_NO_NULLS),
        shortColumn("SQL_DATETIME_SUB"), longColumn("CHAR_OCTET_LENGTH"), longColumn("ORDINAL_POSITION", SQL_NO_NULLS),
        textColumn("IS_NULLABLE")});
    std::vector<const jet::CatalogEntry*> tables;
    for (const jet::CatalogEntry& e : db.catalog().entries())
        if (e.isTable() && matchesArg(table, e.name)) tables.push_back(&e);
    std::sort(tables.begin(), tables.end(), [](const jet::CatalogEntry* a, const jet::CatalogEntry* b) {
        return strcasecmp(a->name.c_str(), b->name.c_str()) < 0;
    });
    for (const jet::CatalogEntry* entry : tables) {
        const auto def = db.table(entry->name);
        std::optional<jet::ObjectProperties> properties;
        try {
            if (!entry->properties.empty())
                properties = jet::decodeProperties(entry->properties, db.codec(), db.path(), "table '" + entry->name + "'");
        } catch (const std::exception&) {
            properties.reset();  // defaults are a courtesy; a damaged blob leaves them out
        }
        int position = 0;
        for (const jet::Column& c : def->columns) {
            ++position;
            if (!matchesArg(column, c.name)) continue;
            const SqlTypeInfo type = typeOfColumn(c);
            const auto [dataType, sub] = verboseType(type.sqlType);
            std::optional<std::string> defaultValue;
            if (properties) defaultValue = jet::propertyText(properties->column(c.name), "DefaultValue");
            const bool nullable = c.nullable() && !(properties && jet::propertyFlag(properties->column(c.name), "Required").value_or(false));
            const bool charType = type.sqlType == SQL_WVARCHAR || type.sqlType == SQL_WCHAR || type.sqlType == SQL_WLONGVARCHAR;
            rows->add({kNull, kNull, text(def->name), text(c.name), small(type.sqlType), text(sqlTypeName(type)),
                       whole(static_cast<long long>(std::min<SQLULEN>(type.columnSize, 0x7FFFFFFF))),
                       whole(std::min<SQLLEN>(type.octetLength, 0x7FFFFFFF)),
                       type.radix ? small(type.decimalDigits) : (type.sqlType == SQL_TYPE_TIMESTAMP ? small(0) : kNull),
                       type.radix ? small(type.radix) : kNull, small(nullable ? SQL_NULLABLE : SQL_NO_NULLS), kNull,
                       defaultValue ? text(*defaultValue) : kNull, small(dataType), sub ? small(*sub) : kNull,
                       charType ? whole(std::min<SQLLEN>(type.octetLength, 0x7FFFFFFF)) : kNull, whole(position),
                       text(nullable ? "YES" : "NO")});
        }
    }
    return rows;
}

std::unique_ptr<Rows> listStatistics(jet::Database& db, const std::string& table, bool uniqueOnly) {
    auto rows = std::make_unique<Rows>(std::vector<ResultColumn>{
        textColumn("TABLE_CAT"), textColumn("TABLE_SCHEM"), textColumn("TABLE_NAME", SQL_NO_NULLS),
        shortColumn("NON_UNIQUE"), textColumn("INDEX_QUALIFIER"), textColumn("INDEX_NAME"),
        shortColumn("TYPE", SQL_NO_NULLS), shortColumn("ORDINAL_POSITION"), textColumn("COLUMN_NAME"),
        textColumn("ASC_OR_DESC"), longColumn("CARDINALITY"), longColumn("PAGES"), textColumn("FILTER_CONDITION")});
    const auto def = tableOrNull(db, table);
    if (!def) return rows;
    rows->add({kNull, kNull, text(def->name), kNull, kNull, kNull, small(SQL_TABLE_STAT), kNull, kNull, kNull,
               whole(def->rowCount), kNull, kNull});
    std::vector<const jet::Index*> indexes;
    for (const jet::Index& index : def->indexes)
        if (index.kind != jet::IndexKind::ForeignKey || index.relatedIndex < 0) indexes.push_back(&index);
    std::sort(indexes.begin(), indexes.end(), [&](const jet::Index* a, const jet::Index* b) {
        const bool ua = def->isUnique(*a), ub = def->isUnique(*b);
        if (ua != ub) return ua;
        return strcasecmp(a->name.c_str(), b->name.c_str()) < 0;
    });
    for (const jet::Index* index : indexes) {
        const bool unique = def->isUnique(*index);
        if (uniqueOnly && !unique) continue;
        int position = 0;
        for (const jet::IndexColumn& ic : def->realIndexOf(*index).columns) {
            const jet::Column* c = def->columnByNumber(ic.columnNumber);
            rows->add({kNull, kNull, text(def->name), small(unique ? SQL_FALSE : SQL_TRUE), kNull, text(index->name),
                       small(SQL_INDEX_OTHER), small(++position), c ? text(c->name) : kNull,
                       text(ic.ascending ? "A" : "D"), kNull, kNull, kNull});
        }
    }
    return rows;
}

std::unique_ptr<Rows> listPrimaryKeys(jet::Database& db, const std::string& table) {
    auto rows = std::make_unique<Rows>(std::vector<ResultColumn>{
        textColumn("TABLE_CAT"), textColumn("TABLE_SCHEM"), textColumn("TABLE_NAME", SQL_NO_NULLS),
        textColumn("COLUMN_NAME", SQL_NO_NULLS), shortColumn("KEY_SEQ", SQL_NO_NULLS), textColumn("PK_NAME")});
    const auto def = tableOrNull(db, table);
    if (!def) return rows;
    const jet::Index* key = primaryKeyOf(*def);
    if (!key) return rows;
    int sequence = 0;
    for (const std::string& column : keyColumns(*def, *key))
        rows->add({kNull, kNull, text(def->name), text(column), small(++sequence), text(key->name)});
    return rows;
}

std::unique_ptr<Rows> listForeignKeys(jet::Database& db, const NameArg& primaryTable, const NameArg& foreignTable) {
    auto rows = std::make_unique<Rows>(std::vector<ResultColumn>{
        textColumn("PKTABLE_CAT"), textColumn("PKTABLE_SCHEM"), textColumn("PKTABLE_NAME", SQL_NO_NULLS),
        textColumn("PKCOLUMN_NAME", SQL_NO_NULLS), textColumn("FKTABLE_CAT"), textColumn("FKTABLE_SCHEM"),
        textColumn("FKTABLE_NAME", SQL_NO_NULLS), textColumn("FKCOLUMN_NAME", SQL_NO_NULLS),
        shortColumn("KEY_SEQ", SQL_NO_NULLS), shortColumn("UPDATE_RULE"), shortColumn("DELETE_RULE"),
        textColumn("FK_NAME"), textColumn("PK_NAME"), shortColumn("DEFERRABILITY")});
    const bool anyPrimary = !primaryTable || primaryTable->empty();
    const bool anyForeign = !foreignTable || foreignTable->empty();
    std::vector<jet::Relationship> relationships = jet::readRelationships(db);
    std::sort(relationships.begin(), relationships.end(), [&](const jet::Relationship& a, const jet::Relationship& b) {
        // With a primary table: ordered by the foreign table; else by the primary one.
        const std::string& ka = anyPrimary ? a.referencedTable : a.table;
        const std::string& kb = anyPrimary ? b.referencedTable : b.table;
        const int c = strcasecmp(ka.c_str(), kb.c_str());
        return c != 0 ? c < 0 : strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    for (const jet::Relationship& r : relationships) {
        if (!anyPrimary && !sameName(r.referencedTable, *primaryTable)) continue;
        if (!anyForeign && !sameName(r.table, *foreignTable)) continue;
        std::string keyName;
        if (const auto def = tableOrNull(db, r.referencedTable))
            if (const jet::Index* key = primaryKeyOf(*def)) keyName = key->name;
        const int updateRule = !r.enforced() ? SQL_NO_ACTION : r.cascadeUpdates() ? SQL_CASCADE : SQL_NO_ACTION;
        const int deleteRule = !r.enforced() ? SQL_NO_ACTION : r.cascadeDeletes() ? SQL_CASCADE : SQL_NO_ACTION;
        for (size_t i = 0; i < r.columns.size() && i < r.referencedColumns.size(); ++i)
            rows->add({kNull, kNull, text(r.referencedTable), text(r.referencedColumns[i]), kNull, kNull, text(r.table),
                       text(r.columns[i]), small(static_cast<int>(i + 1)), small(updateRule), small(deleteRule),
                       text(r.name), keyName.empty() ? kNull : text(keyName), small(SQL_NOT_DEFERRABLE)});
    }
    return rows;
}

std::unique_ptr<Rows> listSpecialColumns(jet::Database& db, SQLUSMALLINT identifierType, const std::string& table) {
    auto rows = std::make_unique<Rows>(std::vector<ResultColumn>{
        shortColumn("SCOPE"), textColumn("COLUMN_NAME", SQL_NO_NULLS), shortColumn("DATA_TYPE", SQL_NO_NULLS),
        textColumn("TYPE_NAME", SQL_NO_NULLS), longColumn("COLUMN_SIZE"), longColumn("BUFFER_LENGTH"),
        shortColumn("DECIMAL_DIGITS"), shortColumn("PSEUDO_COLUMN")});
    if (identifierType != SQL_BEST_ROWID) return rows;
    const auto def = tableOrNull(db, table);
    if (!def) return rows;
    const jet::Index* best = primaryKeyOf(*def);
    if (!best)
        for (const jet::Index& index : def->indexes) {
            if (!def->isUnique(index)) continue;
            bool required = true;
            for (const jet::IndexColumn& ic : def->realIndexOf(index).columns)
                if (const jet::Column* c = def->columnByNumber(ic.columnNumber); !c || c->nullable()) required = false;
            if (required) {
                best = &index;
                break;
            }
        }
    if (!best) return rows;
    for (const std::string& name : keyColumns(*def, *best)) {
        const jet::Column* c = def->findColumn(name);
        const SqlTypeInfo type = typeOfColumn(*c);
        rows->add({small(SQL_SCOPE_SESSION), text(c->name), small(type.sqlType), text(type.typeName),
                   whole(static_cast<long long>(std::min<SQLULEN>(type.columnSize, 0x7FFFFFFF))),
                   whole(std::min<SQLLEN>(type.octetLength, 0x7FFFFFFF)),
                   type.radix ? small(type.decimalDigits) : kNull, small(SQL_PC_NOT_PSEUDO)});
    }
    return rows;
}

std::unique_ptr<Rows> listProcedures(jet::Database& db, const NameArg& procedure) {
    auto rows = std::make_unique<Rows>(std::vector<ResultColumn>{
        textColumn("PROCEDURE_CAT"), textColumn("PROCEDURE_SCHEM"), textColumn("PROCEDURE_NAME", SQL_NO_NULLS),
        longColumn("NUM_INPUT_PARAMS"), longColumn("NUM_OUTPUT_PARAMS"), longColumn("NUM_RESULT_SETS"),
        textColumn("REMARKS"), shortColumn("PROCEDURE_TYPE")});
    std::vector<jet::SavedQueryDef> queries = jet::readSavedQueries(db);
    std::sort(queries.begin(), queries.end(), [](const jet::SavedQueryDef& a, const jet::SavedQueryDef& b) {
        return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    for (const jet::SavedQueryDef& q : queries) {
        const auto kind = kindOf(q);
        if (!kind || q.name.rfind("~", 0) == 0 || !matchesArg(procedure, q.name)) continue;
        const size_t parameters = jetsql::savedQueryParameters(q).size();
        const bool selects = jetsql::readsAsTable(*kind);
        // A select query without parameters is a view (SQLTables); the others are procedures, as Access's driver lists them.
        if (selects && parameters == 0) continue;
        rows->add({kNull, kNull, text(q.name), kNull, kNull, kNull, kNull,
                   small(selects ? SQL_PT_FUNCTION : SQL_PT_PROCEDURE)});
    }
    return rows;
}

std::unique_ptr<Rows> listProcedureColumns(jet::Database& db, const NameArg& procedure, const NameArg& column) {
    auto rows = std::make_unique<Rows>(std::vector<ResultColumn>{
        textColumn("PROCEDURE_CAT"), textColumn("PROCEDURE_SCHEM"), textColumn("PROCEDURE_NAME", SQL_NO_NULLS),
        textColumn("COLUMN_NAME", SQL_NO_NULLS), shortColumn("COLUMN_TYPE", SQL_NO_NULLS),
        shortColumn("DATA_TYPE", SQL_NO_NULLS), textColumn("TYPE_NAME", SQL_NO_NULLS), longColumn("COLUMN_SIZE"),
        longColumn("BUFFER_LENGTH"), shortColumn("DECIMAL_DIGITS"), shortColumn("NUM_PREC_RADIX"),
        shortColumn("NULLABLE", SQL_NO_NULLS), textColumn("REMARKS"), textColumn("COLUMN_DEF"),
        shortColumn("SQL_DATA_TYPE", SQL_NO_NULLS), shortColumn("SQL_DATETIME_SUB"), longColumn("CHAR_OCTET_LENGTH"),
        longColumn("ORDINAL_POSITION", SQL_NO_NULLS), textColumn("IS_NULLABLE")});
    std::vector<jet::SavedQueryDef> queries = jet::readSavedQueries(db);
    std::sort(queries.begin(), queries.end(), [](const jet::SavedQueryDef& a, const jet::SavedQueryDef& b) {
        return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    for (const jet::SavedQueryDef& q : queries) {
        if (!kindOf(q) || !matchesArg(procedure, q.name)) continue;
        int position = 0;
        for (const jetsql::SavedQueryParameter& p : jetsql::savedQueryParameters(q)) {
            ++position;
            if (!matchesArg(column, p.name)) continue;
            SqlTypeInfo type = p.type == 0 ? typeOfJetType(jet::ColumnType::Text)
                                           : typeOfJetType(static_cast<jet::ColumnType>(p.type));
            if (type.jetType == jet::ColumnType::Text && p.size > 0) type.columnSize = static_cast<SQLULEN>(p.size);
            const auto [dataType, sub] = verboseType(type.sqlType);
            rows->add({kNull, kNull, text(q.name), text(p.name), small(SQL_PARAM_INPUT), small(type.sqlType),
                       text(type.typeName), whole(static_cast<long long>(std::min<SQLULEN>(type.columnSize, 0x7FFFFFFF))),
                       whole(std::min<SQLLEN>(type.octetLength, 0x7FFFFFFF)),
                       type.radix ? small(type.decimalDigits) : kNull, type.radix ? small(type.radix) : kNull,
                       small(SQL_NULLABLE), kNull, kNull, small(dataType), sub ? small(*sub) : kNull, kNull,
                       whole(position), text("YES")});
        }
    }
    return rows;
}

std::unique_ptr<Rows> listTypes(SQLSMALLINT dataType) {
    auto rows = std::make_unique<Rows>(std::vector<ResultColumn>{
        textColumn("TYPE_NAME", SQL_NO_NULLS), shortColumn("DATA_TYPE", SQL_NO_NULLS), longColumn("COLUMN_SIZE"),
        textColumn("LITERAL_PREFIX"), textColumn("LITERAL_SUFFIX"), textColumn("CREATE_PARAMS"),
        shortColumn("NULLABLE", SQL_NO_NULLS), shortColumn("CASE_SENSITIVE", SQL_NO_NULLS),
        shortColumn("SEARCHABLE", SQL_NO_NULLS), shortColumn("UNSIGNED_ATTRIBUTE"),
        shortColumn("FIXED_PREC_SCALE", SQL_NO_NULLS), shortColumn("AUTO_UNIQUE_VALUE"), textColumn("LOCAL_TYPE_NAME"),
        shortColumn("MINIMUM_SCALE"), shortColumn("MAXIMUM_SCALE"), shortColumn("SQL_DATA_TYPE", SQL_NO_NULLS),
        shortColumn("SQL_DATETIME_SUB"), longColumn("NUM_PREC_RADIX"), shortColumn("INTERVAL_PRECISION")});
    for (const TypeInfoRow& r : allTypes()) {
        if (dataType != SQL_ALL_TYPES && r.type.sqlType != dataType) continue;
        const auto [verbose, sub] = verboseType(r.type.sqlType);
        const bool numeric = r.type.radix != 0;
        rows->add({text(r.type.typeName), small(r.type.sqlType),
                   whole(static_cast<long long>(std::min<SQLULEN>(r.type.columnSize, 0x7FFFFFFF))),
                   r.literalPrefix.empty() ? kNull : text(r.literalPrefix),
                   r.literalSuffix.empty() ? kNull : text(r.literalSuffix),
                   r.createParams.empty() ? kNull : text(r.createParams), small(SQL_NULLABLE),
                   small(r.type.caseSensitive), small(r.type.searchable), numeric ? small(r.type.isUnsigned) : kNull,
                   small(r.type.fixedPrecisionScale), numeric ? small(r.autoUniqueValue) : kNull,
                   text(r.type.typeName), numeric ? small(r.minimumScale) : kNull,
                   numeric ? small(r.maximumScale) : kNull, small(verbose), sub ? small(*sub) : kNull,
                   numeric ? whole(r.type.radix) : kNull, kNull});
    }
    return rows;
}

}  // namespace odbc
