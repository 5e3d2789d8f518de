// CatalogProperties: where the properties of a catalog object live, the
// LvProp column of its MSysObjects row, read through a Database (so a write
// transaction's own changes are seen).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "jet/Properties.h"
#include "jet/RowId.h"
#include "jet/Value.h"

namespace jet {

class Database;

struct CatalogRow {
    RowId row;
    std::vector<Value> values;  // MSysObjects' columns, in table order
    size_t propertiesColumn = 0;
};

// The MSysObjects row of the object with catalog id `id`; nullopt when there is none.
std::optional<CatalogRow> findCatalogRow(Database& db, int32_t id);

// The properties of a local table by name; empty when it has none.
// Throws NotFound for an unknown table, Corrupt for a damaged blob.
ObjectProperties readTableProperties(Database& db, std::string_view table);

}  // namespace jet
