#include "jet/SavedQueries.h"

#include <map>

#include "jet/Database.h"
#include "jet/TableCursor.h"
#include "jet/TextCodec.h"

namespace jet {

namespace {

template <typename T>
std::optional<T> numberIn(const Value& v) {
    if (auto p = std::get_if<int32_t>(&v)) return static_cast<T>(*p);
    if (auto p = std::get_if<int16_t>(&v)) return static_cast<T>(*p);
    if (auto p = std::get_if<uint8_t>(&v)) return static_cast<T>(*p);
    return std::nullopt;
}

std::optional<std::string> textIn(const Value& v) {
    if (auto p = std::get_if<std::string>(&v)) return *p;
    return std::nullopt;
}

// Rows of the queries in `wanted` (by Id), in table order.
void readRows(Database& db, std::vector<SavedQueryDef>& queries) {
    if (queries.empty() || !db.catalog().findTable(kQueriesTable)) return;
    std::map<int32_t, SavedQueryDef*> byId;
    for (SavedQueryDef& q : queries) byId[q.id] = &q;
    auto def = db.table(kQueriesTable);
    auto at = [&](const char* name) -> size_t {
        const Column* c = def->findColumn(name);
        return c ? static_cast<size_t>(c - def->columns.data()) : SIZE_MAX;
    };
    const size_t objectId = at("ObjectId"), attribute = at("Attribute"), expression = at("Expression"),
                 name1 = at("Name1"), name2 = at("Name2"), flag = at("Flag"), extra = at("LvExtra");
    if (objectId == SIZE_MAX || attribute == SIZE_MAX) return;
    static const Value kNull;
    TableCursor cursor = db.scan(def);
    while (cursor.next()) {
        const auto& v = cursor.values();
        auto column = [&](size_t i) -> const Value& { return i == SIZE_MAX ? kNull : v[i]; };
        const auto owner = numberIn<int32_t>(v[objectId]);
        if (!owner) continue;
        auto query = byId.find(*owner);
        if (query == byId.end()) continue;
        QueryAttributeRow row;
        row.attribute = numberIn<uint8_t>(v[attribute]).value_or(0);
        row.expression = textIn(column(expression));
        row.name1 = textIn(column(name1));
        row.name2 = textIn(column(name2));
        row.flag = numberIn<int16_t>(column(flag));
        row.extra = numberIn<int32_t>(column(extra));
        query->second->rows.push_back(std::move(row));
    }
}

}  // namespace

std::vector<SavedQueryDef> readSavedQueries(Database& db) {
    std::vector<SavedQueryDef> queries;
    for (const CatalogEntry* e : db.catalog().entriesOf(ObjectKind::Query))
        queries.push_back(SavedQueryDef{e->name, e->id, e->flags, {}});
    readRows(db, queries);
    return queries;
}

std::optional<SavedQueryDef> findSavedQuery(Database& db, std::string_view name) {
    for (const CatalogEntry* e : db.catalog().entriesOf(ObjectKind::Query)) {
        if (!equalsIgnoreCase(e->name, name)) continue;
        std::vector<SavedQueryDef> one{SavedQueryDef{e->name, e->id, e->flags, {}}};
        readRows(db, one);
        return std::move(one.front());
    }
    return std::nullopt;
}

}  // namespace jet
