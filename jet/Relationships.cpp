/*
 * Scans MSysRelationships and folds rows that share a relationship name, compared without regard
 * to case, into one Relationship. The first row of a name supplies its tables and flags, and each
 * row adds one column pair keyed by icolumn. Relationships come out in the order their names first
 * appear in the scan, with their column pairs sorted by icolumn.
 */
#include "jet/Relationships.h"

#include <algorithm>
#include <map>

#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/TextCodec.h"

namespace jet {

namespace {

constexpr const char* kRelationshipTable = "MSysRelationships";

// Any integral alternative of the Value converts to T, Boolean included; null, text and every
// other kind give `otherwise`.
template <typename T>
T numberOr(const Value& v, T otherwise) {
    return std::visit(
        [&](const auto& x) -> T {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_integral_v<X>)
                return static_cast<T>(x);
            else
                return otherwise;
        },
        v);
}

std::string textOf(const Value& v) {
    const std::string* s = std::get_if<std::string>(&v);
    return s ? *s : std::string();
}

}  // namespace

std::vector<Relationship> readRelationships(Database& db) {
    if (!db.catalog().findTable(kRelationshipTable)) return {};
    auto def = db.table(kRelationshipTable);
    // Gives a column's position within the row's values, or throws Corrupt when the table has no
    // such column.
    auto at = [&](const char* name) {
        const Column* c = def->findColumn(name);
        if (!c) throwCorrupt(db.path(), std::string("MSysRelationships has no column ") + name);
        return static_cast<size_t>(c - def->columns.data());
    };
    const size_t name = at("szRelationship"), child = at("szObject"), childColumn = at("szColumn"),
                 parent = at("szReferencedObject"), parentColumn = at("szReferencedColumn"), flags = at("grbit"),
                 position = at("icolumn");
    struct Pairs {
        Relationship r;
        std::map<int32_t, std::pair<std::string, std::string>> columns;
    };
    std::map<std::string, Pairs> byName;
    std::vector<std::string> order;
    TableCursor cursor = db.scan(def);
    while (cursor.next()) {
        const auto& v = cursor.values();
        const std::string key = foldCase(textOf(v[name]));
        // try_emplace creates the entry only the first time a folded name is seen, so `fresh`
        // marks the first row of a relationship.
        auto [it, fresh] = byName.try_emplace(key);
        Relationship& r = it->second.r;
        if (fresh) {
            order.push_back(key);
            r.name = textOf(v[name]);
            r.table = textOf(v[child]);
            r.referencedTable = textOf(v[parent]);
            r.flags = numberOr<uint32_t>(v[flags], 0);
        } else if (!equalsIgnoreCase(r.table, textOf(v[child])) ||
                   !equalsIgnoreCase(r.referencedTable, textOf(v[parent]))) {
            throwCorrupt(db.path(), "relationship '" + r.name + "' names different tables in its rows");
        }
        // Rows with the same icolumn overwrite each other, so the last one wins; a null icolumn
        // counts as 0.
        it->second.columns[numberOr<int32_t>(v[position], 0)] = {textOf(v[childColumn]), textOf(v[parentColumn])};
    }
    std::vector<Relationship> result;
    // Walking `order` keeps first-seen order, and std::map yields the pairs in ascending icolumn,
    // so icolumn 0 and 1 give columns[0] and columns[1].
    for (const std::string& key : order) {
        Pairs& p = byName[key];
        for (auto& [k, pair] : p.columns) {
            p.r.columns.push_back(pair.first);
            p.r.referencedColumns.push_back(pair.second);
        }
        result.push_back(std::move(p.r));
    }
    return result;
}

}  // namespace jet
