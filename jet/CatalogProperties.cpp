#include "jet/CatalogProperties.h"

#include "jet/Catalog.h"
#include "jet/Database.h"
#include "jet/JetError.h"

namespace jet {

std::optional<CatalogRow> findCatalogRow(Database& db, int32_t id) {
    auto def = std::make_shared<const TableDef>(
        TableDef::read(db.file(), db.layout(), db.codec(), Catalog::kCatalogPage, Catalog::kCatalogTable));
    const Column* idColumn = def->findColumn("Id");
    const Column* props = def->findColumn("LvProp");
    if (!idColumn || !props) throwCorrupt(db.path(), "the catalog (MSysObjects) lacks its Id or LvProp column");
    const size_t idAt = static_cast<size_t>(idColumn - def->columns.data());
    TableCursor cursor = db.scan(def);
    while (cursor.next()) {
        const int32_t* v = std::get_if<int32_t>(&cursor.value(idAt));
        if (v && *v == id)
            return CatalogRow{cursor.rowId(), cursor.values(), static_cast<size_t>(props - def->columns.data())};
    }
    return std::nullopt;
}

ObjectProperties readTableProperties(Database& db, std::string_view table) {
    const CatalogEntry* entry = db.catalog().findTable(table);
    if (!entry) throw JetError(JetErrc::NotFound, db.path(), "no table named '" + std::string(table) + "'");
    auto row = findCatalogRow(db, entry->id);
    if (!row) return {};
    const Bytes* blob = std::get_if<Bytes>(&row->values[row->propertiesColumn]);
    if (!blob) return {};
    return decodeProperties(*blob, db.codec(), db.path(), "table '" + entry->name + "'");
}

}  // namespace jet
