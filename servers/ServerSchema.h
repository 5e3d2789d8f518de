// ServerSchema: reads a server database's tables back into the plain
// description a Jet file is made from (the other half of the type table in
// ServerTypes.h): columns with their Jet types, NOT NULL, simple defaults
// and identity columns, primary keys and other indexes, foreign keys with
// their cascades. Only base tables of the connection's current database are
// read. What a Jet file cannot hold as it is (a 64-bit number, a decimal of
// more than 28 digits, an unknown type) takes the nearest Jet type that
// keeps the value, named in `notes`.
#pragma once

#include "servers/JetSchema.h"
#include "servers/ServerDialect.h"

namespace kavro::mssql {
class OdbcSession;
}

namespace kavro::servers {

// `only`: the tables to read (all when empty); an unknown one is refused.
SourceSchema readServerSchema(mssql::OdbcSession& session, ServerDialect dialect,
                              const std::vector<std::string>& only = {});

// The Jet column for a server column: DATA_TYPE, the full column type
// (MySQL's COLUMN_TYPE, such as "tinyint(1)"), text length, precision and
// scale as INFORMATION_SCHEMA.COLUMNS gives them. A note goes to `notes`
// when the value cannot keep its server type.
jet::ColumnSpec jetColumnFor(ServerDialect dialect, const std::string& name, const std::string& dataType,
                             const std::string& columnType, long long length, int precision, int scale,
                             std::vector<std::string>& notes, const std::string& table);

}  // namespace kavro::servers
