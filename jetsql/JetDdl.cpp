/*
 * Turns a parsed CREATE TABLE into the engine's TableSpec by running each column through
 * columnSpecOf and each index through indexSpecOf, in statement order. The two per-item converters
 * are also called on their own by the ALTER TABLE code. Nothing here touches a transaction. The
 * specs are plain values that a caller passes to the engine.
 */
#include "jetsql/JetDdl.h"

#include <stdexcept>

namespace jetsql {

namespace {

// Each AccessType named here has its own case. Decimal becomes Numeric and OleObject becomes Ole.
jet::ColumnType columnTypeOf(AccessType t) {
    switch (t) {
        case AccessType::Boolean:
            return jet::ColumnType::Boolean;
        case AccessType::Byte:
            return jet::ColumnType::Byte;
        case AccessType::Integer:
            return jet::ColumnType::Integer;
        case AccessType::Long:
            return jet::ColumnType::Long;
        case AccessType::Currency:
            return jet::ColumnType::Currency;
        case AccessType::Single:
            return jet::ColumnType::Single;
        case AccessType::Double:
            return jet::ColumnType::Double;
        case AccessType::DateTime:
            return jet::ColumnType::DateTime;
        case AccessType::Binary:
            return jet::ColumnType::Binary;
        case AccessType::Text:
            return jet::ColumnType::Text;
        case AccessType::OleObject:
            return jet::ColumnType::Ole;
        case AccessType::Memo:
            return jet::ColumnType::Memo;
        case AccessType::Guid:
            return jet::ColumnType::Guid;
        case AccessType::Decimal:
            return jet::ColumnType::Numeric;
    }
    // Reached only for an AccessType value outside the named enumerators, which falls back to
    // Long.
    return jet::ColumnType::Long;
}

}  // namespace

jet::ColumnSpec columnSpecOf(const std::string& table, const AccessColumn& c) {
    // Checked before any field is filled. An autonumber with seed 1 and step 1 passes, while one
    // with seed 100 or step 5 throws.
    if (c.autoIncrement && (c.seed != 1 || c.increment != 1))
        throw std::invalid_argument("table '" + table + "', column '" + c.name +
                                    "': autonumbers start at 1 and count by 1 here; another seed or step "
                                    "cannot be created");
    jet::ColumnSpec col;
    col.name = c.name;
    // An autonumber's declared type is ignored and the column becomes Long.
    col.type = c.autoIncrement ? jet::ColumnType::Long : columnTypeOf(c.type);
    // Narrowed to 16 bits, so a size above 65535 keeps only its low 16 bits.
    col.size = static_cast<uint16_t>(c.size);
    col.autonumber = c.autoIncrement;
    col.notNull = c.notNull;
    col.defaultValue = c.defaultValue;
    // Precision and scale are copied only for Decimal. Other types keep the spec's default values.
    if (c.type == AccessType::Decimal) {
        col.precision = static_cast<uint8_t>(c.precision);
        col.scale = static_cast<uint8_t>(c.scale);
    }
    return col;
}

jet::IndexSpec indexSpecOf(const AccessIndex& x) {
    jet::IndexSpec index;
    index.primary = x.primaryKey;
    // A primary key is always unique, even when the statement did not say UNIQUE.
    index.unique = x.unique || x.primaryKey;
    index.name = x.name;
    if (index.name.empty()) {
        if (x.primaryKey) {
            index.name = "PrimaryKey";
        } else {
            // Columns A and B give "A_B", and one column gives its own name. An empty column list
            // leaves the name empty.
            for (const std::string& c : x.columns) index.name += (index.name.empty() ? "" : "_") + c;
        }
    }
    // Every key column is ascending, because AccessIndex carries no direction here.
    for (const std::string& c : x.columns) index.columns.push_back({c, true});
    return index;
}

jet::TableSpec tableSpecOf(const CreateTable& create) {
    jet::TableSpec definition;
    definition.name = create.table;
    // The first column that columnSpecOf refuses throws, and no spec is returned.
    for (const AccessColumn& c : create.columns) definition.columns.push_back(columnSpecOf(create.table, c));
    for (const AccessIndex& x : create.indexes) definition.indexes.push_back(indexSpecOf(x));
    return definition;
}

}  // namespace jetsql
