// WriteSession: tables taken over whole from another file, for compact.
#include "jet/Catalog.h"
#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/write/ObjectName.h"
#include "jet/write/WriteSession.h"

namespace jet {

// Places each copied table under a newly allocated definition page, with zero row, autonumber and
// index row counts, and adds its catalog row with Id set to that page. Returns the map from each
// table's old definition page to its new one.
std::map<uint32_t, uint32_t> WriteSession::copyTables(const std::vector<TableCopy>& tables) {
    TableState& cat = state(Catalog::kCatalogTable);
    requireKeyable(cat, "add a table to");
    // The Id column is matched ignoring case, and the last match wins; a catalog without one is
    // reported corrupt.
    size_t idColumn = cat.def.columns.size();
    for (size_t i = 0; i < cat.def.columns.size(); ++i)
        if (equalsIgnoreCase(cat.def.columns[i].name, "Id")) idColumn = i;
    if (idColumn == cat.def.columns.size()) throwCorrupt(db_.path(), "MSysObjects has no column Id");
    // Name clashes and catalog-row width are checked for every table before any page is reserved.
    for (const TableCopy& c : tables) {
        if (db_.catalog().findTable(c.definition.name))
            throw JetError(JetErrc::Constraint, db_.path(), "a table named '" + c.definition.name + "' already exists");
        if (c.catalogRow.size() != cat.def.columns.size())
            throw JetError(JetErrc::TypeMismatch, db_.path(),
                           "the catalog row of table '" + c.definition.name + "' does not fit MSysObjects");
    }
    reservePages(16 * uint64_t(tables.size()));
    // Every table's first definition page is known before any definition
    // is written, so foreign keys between the copied tables can name them.
    std::map<uint32_t, uint32_t> pageOf;
    for (const TableCopy& c : tables) pageOf[c.definition.tdefPage] = allocatePage();
    for (const TableCopy& c : tables) {
        TableDef d = c.definition;
        d.rowCount = 0;
        d.lastAutonumber = 0;
        for (RealIndex& r : d.realIndexes) r.rowCount = 0;
        // A foreign key to another copied table gets that table's new page. One to a table outside
        // the copy gets page 0 and relatedIndex -1.
        for (Index& x : d.indexes) {
            if (x.kind != IndexKind::ForeignKey) continue;
            auto it = pageOf.find(x.relatedTablePage);
            x.relatedTablePage = it == pageOf.end() ? 0 : it->second;
            if (it == pageOf.end()) x.relatedIndex = -1;
        }
        uint32_t page = pageOf.at(c.definition.tdefPage);
        placeDefinition(std::move(d), page);
        std::vector<Value> row = c.catalogRow;
        row[idColumn] = int32_t(page);
        insertRow(Catalog::kCatalogTable, std::move(row));
    }
    db_.reloadCatalog();
    return pageOf;
}

}  // namespace jet
