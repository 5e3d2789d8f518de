#include "jet/Catalog.h"

#include <memory>

#include "jet/JetError.h"
#include "jet/PageFile.h"
#include "jet/TableCursor.h"
#include "jet/TextCodec.h"

namespace jet {

namespace {

constexpr int16_t kTypeTable = 1;
constexpr int16_t kTypeLinkedOdbc = 4;
constexpr int16_t kTypeQuery = 5;
constexpr int16_t kTypeLinkedAccess = 6;
constexpr uint32_t kSystemFlags = 0x80000002u;

template <typename T>
T numberOr(const Value& v, T fallback) {
    if (auto p = std::get_if<int32_t>(&v)) return static_cast<T>(*p);
    if (auto p = std::get_if<int16_t>(&v)) return static_cast<T>(*p);
    if (auto p = std::get_if<uint8_t>(&v)) return static_cast<T>(*p);
    return fallback;
}

ObjectKind kindOf(int16_t type, uint32_t flags) {
    switch (type & 0x7FFF) {
        case kTypeTable:
            return (flags & kSystemFlags) ? ObjectKind::SystemTable : ObjectKind::UserTable;
        case kTypeQuery:
            return ObjectKind::Query;
        case kTypeLinkedOdbc:
        case kTypeLinkedAccess:
            return ObjectKind::LinkedTable;
        default:
            return ObjectKind::Other;
    }
}

}  // namespace

Catalog Catalog::read(PageFile& file, const Layout& layout, const TextCodec& codec) {
    Page first = file.page(kCatalogPage);
    if (!first.is(PageType::TableDef))
        throwCorrupt(file.path(), "page 2 is not the catalog's table definition (page type " +
                                      std::to_string(first.typeByte()) + "); the file is damaged or encrypted");
    auto def = std::make_shared<TableDef>(TableDef::read(file, layout, codec, kCatalogPage, kCatalogTable));
    const Column* id = def->findColumn("Id");
    const Column* parent = def->findColumn("ParentId");
    const Column* name = def->findColumn("Name");
    const Column* type = def->findColumn("Type");
    const Column* flags = def->findColumn("Flags");
    const Column* properties = def->findColumn("LvProp");
    if (!id || !name || !type) throwCorrupt(file.path(), "the catalog (MSysObjects) lacks its Id, Name or Type column");
    auto at = [&](const Column* c) { return c ? static_cast<size_t>(c - def->columns.data()) : SIZE_MAX; };
    const size_t idAt = at(id), parentAt = at(parent), nameAt = at(name), typeAt = at(type), flagsAt = at(flags),
                 propertiesAt = at(properties);

    Catalog catalog;
    TableCursor cursor(file, layout, codec, def);
    while (cursor.next()) {
        const auto& v = cursor.values();
        CatalogEntry e;
        auto text = std::get_if<std::string>(&v[nameAt]);
        if (!text) continue;
        e.name = *text;
        e.id = numberOr<int32_t>(v[idAt], 0);
        e.parentId = parentAt == SIZE_MAX ? 0 : numberOr<int32_t>(v[parentAt], 0);
        e.type = numberOr<int16_t>(v[typeAt], 0);
        e.flags = flagsAt == SIZE_MAX ? 0 : numberOr<uint32_t>(v[flagsAt], 0);
        e.kind = kindOf(e.type, e.flags);
        if (e.isTable() && propertiesAt != SIZE_MAX)
            if (auto blob = std::get_if<Bytes>(&v[propertiesAt])) e.properties = *blob;
        catalog.entries_.push_back(std::move(e));
    }
    return catalog;
}

std::vector<const CatalogEntry*> Catalog::entriesOf(ObjectKind kind) const {
    std::vector<const CatalogEntry*> out;
    for (const CatalogEntry& e : entries_)
        if (e.kind == kind) out.push_back(&e);
    return out;
}

const CatalogEntry* Catalog::findTable(std::string_view name) const {
    for (const CatalogEntry& e : entries_)
        if (e.isTable() && equalsIgnoreCase(e.name, name)) return &e;
    return nullptr;
}

}  // namespace jet
