// WriteSession: saving and removing saved queries: a catalog row of type 5
// and the query's attribute rows in MSysQueries.
#include <climits>
#include <map>

#include "jet/Catalog.h"
#include "jet/Clock.h"
#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/SavedQueries.h"
#include "jet/TableCursor.h"
#include "jet/TextCodec.h"
#include "jet/write/WriteSession.h"

namespace jet {

namespace {

// Parent id shared by tables and saved queries; createQuery refuses a name already used by any
// catalog entry under it, whether table or query.
constexpr int32_t kTablesContainer = 0x0F000001;
constexpr int16_t kQueryType = 5;

// Objects that are no tables take ids counting up from 0x80000000, as Access gives them.
int32_t nextObjectId(const Catalog& catalog) {
    // Starts at the smallest int32, so the result is the largest negative id plus one: with ids -7
    // and -3 present it is -2, and with no negative id it is INT32_MIN + 1.
    int32_t last = INT32_MIN;
    for (const CatalogEntry& e : catalog.entries())
        if (e.id < 0 && e.id > last) last = e.id;
    return last + 1;
}

}  // namespace

void WriteSession::createQuery(const QuerySpec& query) {
    for (const CatalogEntry& e : db_.catalog().entries())
        if (e.parentId == kTablesContainer && equalsIgnoreCase(e.name, query.name))
            throw JetError(JetErrc::Constraint, db_.path(),
                           "a " + std::string(e.kind == ObjectKind::Query ? "saved query" : "table") + " named '" +
                               query.name + "' already exists");
    if (!db_.catalog().findTable(kQueriesTable))
        throw JetError(JetErrc::Unsupported, db_.path(), "the file has no MSysQueries table to save a query in");
    // Pages are reserved and both tables checked before insertCatalogRow, so a refusal from any of
    // these steps comes before the first row is written.
    reservePages(4);
    requireKeyable(state(Catalog::kCatalogTable), "add a saved query to");
    TableState& rows = state(kQueriesTable);
    requireKeyable(rows, "add a saved query to");
    const int32_t id = nextObjectId(db_.catalog());
    insertCatalogRow(id, kTablesContainer, query.name, kQueryType, query.flags, Bytes{0x06, 0xEA}, nowAsJetDate());
    // Order numbers the rows of each attribute from 1, four bytes most
    // significant first, as Access writes it.
    std::map<uint8_t, uint32_t> counts;
    // Each attribute row starts as default-constructed Values, one per column; only the fields the
    // spec carries are filled in.
    for (const QueryAttributeRow& r : query.rows) {
        std::vector<Value> v(rows.def.columns.size());
        // Matches the column by name ignoring case; a name the table lacks is skipped without
        // error.
        auto set = [&](const char* column, Value value) {
            for (size_t i = 0; i < rows.def.columns.size(); ++i)
                if (equalsIgnoreCase(rows.def.columns[i].name, column)) v[i] = std::move(value);
        };
        set("ObjectId", id);
        set("Attribute", r.attribute);
        // Counts run separately per attribute: attributes 5, 6, 5 get orders 1, 1, 2, and order 2
        // is stored as bytes 00 00 00 02.
        const uint32_t order = ++counts[r.attribute];
        set("Order", Bytes{uint8_t(order >> 24), uint8_t(order >> 16), uint8_t(order >> 8), uint8_t(order)});
        if (r.name1) set("Name1", *r.name1);
        if (r.name2) set("Name2", *r.name2);
        if (r.expression) set("Expression", *r.expression);
        if (r.flag) set("Flag", *r.flag);
        if (r.extra) set("LvExtra", *r.extra);
        insertRow(kQueriesTable, std::move(v));
    }
    // Reloaded so later lookups, such as a second createQuery's name check and nextObjectId, see
    // the new entry.
    db_.reloadCatalog();
}

void WriteSession::dropQuery(std::string_view name) {
    const CatalogEntry* entry = nullptr;
    for (const CatalogEntry& e : db_.catalog().entries())
        if (e.kind == ObjectKind::Query && equalsIgnoreCase(e.name, name)) entry = &e;
    if (!entry) throw JetError(JetErrc::NotFound, db_.path(), "no saved query named '" + std::string(name) + "'");
    // Copied now because deleteRow and reloadCatalog below change the catalog the entry pointer
    // points into.
    const int32_t id = entry->id;
    // Collects every row whose column holds an int32 equal to the id before any deletion, so no
    // row is deleted while the cursor is still scanning; a missing column gives an empty list and
    // non-int32 values never match.
    auto rowsWhere = [&](std::string_view table, const char* column) {
        TableState& t = state(table);
        requireKeyable(t, "remove a saved query from");
        auto def = std::make_shared<const TableDef>(t.def);
        const Column* c = def->findColumn(column);
        std::vector<RowId> found;
        if (!c) return found;
        const size_t at = static_cast<size_t>(c - def->columns.data());
        TableCursor cursor = db_.scan(def);
        while (cursor.next())
            if (const auto* v = std::get_if<int32_t>(&cursor.value(at)); v && *v == id) found.push_back(cursor.rowId());
        return found;
    };
    // MSysQueries is optional here; without it only the catalog row goes.
    if (db_.catalog().findTable(kQueriesTable))
        for (RowId row : rowsWhere(kQueriesTable, "ObjectId")) deleteRow(kQueriesTable, row);
    for (RowId row : rowsWhere(Catalog::kCatalogTable, "Id")) deleteRow(Catalog::kCatalogTable, row);
    db_.reloadCatalog();
}

}  // namespace jet
