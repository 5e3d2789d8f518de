#include "servers/ServerSchema.h"

#include "servers/ServerTypes.h"

#include "mssql/OdbcSession.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>

namespace kavro::servers {
namespace {

using jet::ColumnType;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string cellText(const mssql::Cell& cell) {
    return cell.value_or("");
}

long long cellNumber(const mssql::Cell& cell) {
    if (!cell || cell->empty()) return -1;
    try {
        return std::stoll(*cell);
    } catch (const std::exception&) {
        return -1;
    }
}

const char* kMySqlColumns =
    "SELECT c.TABLE_NAME, c.COLUMN_NAME, c.DATA_TYPE, c.COLUMN_TYPE, c.CHARACTER_MAXIMUM_LENGTH, "
    "c.NUMERIC_PRECISION, c.NUMERIC_SCALE, c.IS_NULLABLE, c.EXTRA, c.COLUMN_DEFAULT, c.COLUMN_COMMENT "
    "FROM information_schema.COLUMNS c JOIN information_schema.TABLES t "
    "ON t.TABLE_SCHEMA = c.TABLE_SCHEMA AND t.TABLE_NAME = c.TABLE_NAME "
    "WHERE c.TABLE_SCHEMA = DATABASE() AND t.TABLE_TYPE = 'BASE TABLE' "
    "ORDER BY c.TABLE_NAME, c.ORDINAL_POSITION";

const char* kSqlServerColumns =
    "SELECT c.TABLE_NAME, c.COLUMN_NAME, c.DATA_TYPE, c.DATA_TYPE, c.CHARACTER_MAXIMUM_LENGTH, "
    "c.NUMERIC_PRECISION, c.NUMERIC_SCALE, c.IS_NULLABLE, "
    "CASE WHEN COLUMNPROPERTY(OBJECT_ID(QUOTENAME(c.TABLE_SCHEMA) + '.' + QUOTENAME(c.TABLE_NAME)), c.COLUMN_NAME, "
    "'IsIdentity') = 1 THEN 'auto_increment' ELSE '' END, c.COLUMN_DEFAULT, '' "
    "FROM INFORMATION_SCHEMA.COLUMNS c JOIN INFORMATION_SCHEMA.TABLES t "
    "ON t.TABLE_SCHEMA = c.TABLE_SCHEMA AND t.TABLE_NAME = c.TABLE_NAME "
    "WHERE t.TABLE_TYPE = 'BASE TABLE' ORDER BY c.TABLE_NAME, c.ORDINAL_POSITION";

const char* kMySqlIndexes =
    "SELECT TABLE_NAME, INDEX_NAME, NON_UNIQUE, SEQ_IN_INDEX, COLUMN_NAME, COLLATION, "
    "CASE WHEN INDEX_NAME = 'PRIMARY' THEN 1 ELSE 0 END FROM information_schema.STATISTICS "
    "WHERE TABLE_SCHEMA = DATABASE() ORDER BY TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX";

const char* kSqlServerIndexes =
    "SELECT t.name, i.name, CASE WHEN i.is_unique = 1 THEN 0 ELSE 1 END, ic.key_ordinal, c.name, "
    "CASE WHEN ic.is_descending_key = 1 THEN 'D' ELSE 'A' END, CAST(i.is_primary_key AS INT) "
    "FROM sys.indexes i JOIN sys.tables t ON t.object_id = i.object_id "
    "JOIN sys.index_columns ic ON ic.object_id = i.object_id AND ic.index_id = i.index_id "
    "JOIN sys.columns c ON c.object_id = ic.object_id AND c.column_id = ic.column_id "
    "WHERE i.type > 0 AND ic.key_ordinal > 0 ORDER BY t.name, i.name, ic.key_ordinal";

const char* kMySqlForeignKeys =
    "SELECT k.CONSTRAINT_NAME, k.TABLE_NAME, k.COLUMN_NAME, k.REFERENCED_TABLE_NAME, k.REFERENCED_COLUMN_NAME, "
    "r.UPDATE_RULE, r.DELETE_RULE FROM information_schema.KEY_COLUMN_USAGE k "
    "JOIN information_schema.REFERENTIAL_CONSTRAINTS r "
    "ON r.CONSTRAINT_SCHEMA = k.CONSTRAINT_SCHEMA AND r.CONSTRAINT_NAME = k.CONSTRAINT_NAME "
    "WHERE k.TABLE_SCHEMA = DATABASE() AND k.REFERENCED_TABLE_NAME IS NOT NULL "
    "ORDER BY k.CONSTRAINT_NAME, k.ORDINAL_POSITION";

const char* kSqlServerForeignKeys =
    "SELECT fk.name, OBJECT_NAME(fk.parent_object_id), pc.name, OBJECT_NAME(fk.referenced_object_id), rc.name, "
    "fk.update_referential_action_desc, fk.delete_referential_action_desc FROM sys.foreign_keys fk "
    "JOIN sys.foreign_key_columns fkc ON fkc.constraint_object_id = fk.object_id "
    "JOIN sys.columns pc ON pc.object_id = fkc.parent_object_id AND pc.column_id = fkc.parent_column_id "
    "JOIN sys.columns rc ON rc.object_id = fkc.referenced_object_id AND rc.column_id = fkc.referenced_column_id "
    "ORDER BY fk.name, fkc.constraint_column_id";

// A server's DEFAULT as an Access expression: numbers, texts and the
// current date or time; nullopt for anything else.
std::optional<std::string> accessDefault(std::string text) {
    while (text.size() >= 2 && text.front() == '(' && text.back() == ')') text = text.substr(1, text.size() - 2);
    if (text.empty() || lower(text) == "null") return std::nullopt;
    const std::string word = lower(text);
    if (word == "getdate()" || word == "current_timestamp()" || word == "current_timestamp" || word == "now()")
        return "Now()";
    if (word == "curdate()" || word == "current_date()" || word == "current_date") return "Date()";
    if (text.front() == 'N' && text.size() > 1 && text[1] == '\'') text.erase(0, 1);
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
        std::string inner;
        for (std::size_t i = 1; i + 1 < text.size(); ++i) {
            if (text[i] == '\'' && text[i + 1] == '\'') ++i;
            if (text[i] == '"') inner += '"';
            inner += text[i];
        }
        return "\"" + inner + "\"";
    }
    const bool number = std::all_of(
        text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) || c == '.' || c == '-' || c == '+'; });
    if (number) return text;
    return std::nullopt;
}

}  // namespace

jet::ColumnSpec jetColumnFor(ServerDialect dialect, const std::string& name, const std::string& dataType,
                             const std::string& columnType, long long length, int precision, int scale,
                             std::vector<std::string>& notes, const std::string& table) {
    jet::ColumnSpec c;
    c.name = name;
    const std::string type = lower(dataType);
    const std::string full = lower(columnType);
    const bool unsignedNumber = full.find("unsigned") != std::string::npos;
    auto noted = [&](ColumnType to, const std::string& why) {
        notes.push_back("table " + table + ": column " + name + " (" + full + ") " + why);
        c.type = to;
    };
    if (type == "bit" || (type == "tinyint" && full.rfind("tinyint(1)", 0) == 0 && dialect == ServerDialect::MySql))
        c.type = ColumnType::Boolean;
    else if (type == "tinyint")
        c.type = (dialect == ServerDialect::SqlServer || unsignedNumber) ? ColumnType::Byte : ColumnType::Integer;
    else if (type == "smallint")
        c.type = unsignedNumber ? ColumnType::Long : ColumnType::Integer;
    else if (type == "mediumint")
        c.type = ColumnType::Long;
    else if (type == "int" || type == "integer") {
        if (unsignedNumber) {
            c.type = ColumnType::Numeric;
            c.precision = 10;
            c.scale = 0;
        } else {
            c.type = ColumnType::Long;
        }
    } else if (type == "bigint") {
        c.type = ColumnType::Numeric;
        c.precision = 20;
        c.scale = 0;
        noted(ColumnType::Numeric, "is kept as Decimal(20,0): a Jet 4 file has no 64-bit integer");
    } else if (type == "decimal" || type == "numeric" || type == "money" || type == "smallmoney") {
        if ((precision == 19 && scale == 4) || type == "money" || type == "smallmoney") {
            c.type = ColumnType::Currency;
        } else if (precision <= 28) {
            c.type = ColumnType::Numeric;
            c.precision = static_cast<std::uint8_t>(std::max(precision, 1));
            c.scale = static_cast<std::uint8_t>(std::max(scale, 0));
        } else {
            noted(ColumnType::Double, "has more digits than a Jet decimal holds and is kept as Double");
        }
    } else if (type == "real" || (type == "float" && dialect == ServerDialect::MySql)) {
        c.type = ColumnType::Single;
    } else if (type == "float" || type == "double" || type == "double precision") {
        c.type = ColumnType::Double;
    } else if (type == "datetime" || type == "datetime2" || type == "smalldatetime" || type == "date" ||
               type == "timestamp" || type == "datetimeoffset" || type == "time") {
        c.type = ColumnType::DateTime;
    } else if (type == "uniqueidentifier") {
        c.type = ColumnType::Guid;
    } else if (type == "char" || type == "varchar" || type == "nchar" || type == "nvarchar") {
        if (length > 0 && length <= 255) {
            c.type = ColumnType::Text;
            c.size = static_cast<std::uint16_t>(length);
        } else {
            c.type = ColumnType::Memo;
        }
    } else if (type == "text" || type == "ntext" || type == "tinytext" || type == "mediumtext" || type == "longtext") {
        c.type = ColumnType::Memo;
    } else if (type == "binary" || type == "varbinary") {
        if (length > 0 && length <= 510) {
            c.type = ColumnType::Binary;
            c.size = static_cast<std::uint16_t>(length);
        } else {
            c.type = ColumnType::Ole;
        }
    } else if (type == "image" || type == "blob" || type == "tinyblob" || type == "mediumblob" || type == "longblob") {
        c.type = ColumnType::Ole;
    } else {
        noted(ColumnType::Memo, "has no Jet counterpart and is kept as its text");
    }
    return c;
}

SourceSchema readServerSchema(mssql::OdbcSession& session, ServerDialect dialect,
                              const std::vector<std::string>& only) {
    const bool ms = dialect == ServerDialect::SqlServer;
    SourceSchema schema;
    std::map<std::string, std::size_t> byName;  // lower-case name -> position in schema.tables
    for (auto& row : session.query(ms ? kSqlServerColumns : kMySqlColumns).rows) {
        const std::string table = cellText(row[0]);
        auto [at, added] = byName.try_emplace(lower(table), schema.tables.size());
        if (added) {
            SourceTable fresh;
            fresh.definition.name = table;
            schema.tables.push_back(std::move(fresh));
        }
        SourceTable& t = schema.tables[at->second];
        jet::ColumnSpec column = jetColumnFor(dialect, cellText(row[1]), cellText(row[2]), cellText(row[3]),
                                              cellNumber(row[4]), static_cast<int>(cellNumber(row[5])),
                                              static_cast<int>(cellNumber(row[6])), schema.notes, table);
        if (column.type == ColumnType::Text && column.size == 38 && cellText(row[10]) == kGuidComment) {
            column.type = ColumnType::Guid;
            column.size = 0;
        }
        column.notNull = lower(cellText(row[7])) == "no";
        column.autonumber =
            lower(cellText(row[8])).find("auto_increment") != std::string::npos && column.type == ColumnType::Long;
        if (row[9] && !column.autonumber) column.defaultValue = accessDefault(*row[9]);
        t.valueIndex.push_back(t.definition.columns.size());
        t.definition.columns.push_back(std::move(column));
    }
    for (auto& row : session.query(ms ? kSqlServerIndexes : kMySqlIndexes).rows) {
        auto found = byName.find(lower(cellText(row[0])));
        if (found == byName.end()) continue;
        SourceTable& t = schema.tables[found->second];
        const bool primary = cellText(row[6]) == "1";
        const std::string name = primary ? "PrimaryKey" : cellText(row[1]);
        auto index = std::find_if(t.definition.indexes.begin(), t.definition.indexes.end(),
                                  [&](const jet::IndexSpec& i) { return i.name == name; });
        if (index == t.definition.indexes.end()) {
            jet::IndexSpec fresh;
            fresh.name = name;
            fresh.primary = primary;
            fresh.unique = primary || cellText(row[2]) == "0";
            if (primary)
                index = t.definition.indexes.insert(t.definition.indexes.begin(), std::move(fresh));
            else
                index = t.definition.indexes.insert(t.definition.indexes.end(), std::move(fresh));
        }
        index->columns.push_back({cellText(row[4]), cellText(row[5]) != "D"});
    }
    for (auto& row : session.query(ms ? kSqlServerForeignKeys : kMySqlForeignKeys).rows) {
        const std::string name = cellText(row[0]);
        if (schema.foreignKeys.empty() || schema.foreignKeys.back().name != name) {
            jet::RelationshipSpec key;
            key.name = name;
            key.table = cellText(row[1]);
            key.referencedTable = cellText(row[3]);
            key.cascadeUpdates = lower(cellText(row[5])) == "cascade";
            key.cascadeDeletes = lower(cellText(row[6])) == "cascade";
            schema.foreignKeys.push_back(std::move(key));
        }
        schema.foreignKeys.back().columns.push_back(cellText(row[2]));
        schema.foreignKeys.back().referencedColumns.push_back(cellText(row[4]));
    }
    if (!only.empty()) {
        SourceSchema chosen;
        chosen.notes = schema.notes;
        for (const std::string& name : only) {
            const SourceTable* table = schema.find(name);
            if (!table) throw std::invalid_argument("the database has no table " + name);
            chosen.tables.push_back(*table);
        }
        for (const jet::RelationshipSpec& key : schema.foreignKeys)
            if (chosen.find(key.table) && chosen.find(key.referencedTable)) chosen.foreignKeys.push_back(key);
        schema = std::move(chosen);
    }
    return schema;
}

}  // namespace kavro::servers
