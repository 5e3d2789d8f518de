// Catalog: the objects of a database, read from MSysObjects.
//
// MSysObjects' definition is always on page 2. Each of its rows names an
// object: local tables (type 1; system tables carry flag 0x80000000 or
// 0x00000002), saved queries (type 5), linked tables (4: ODBC, 6: Access)
// and containers and other bookkeeping, listed as Other. A table's
// definition page is the low 24 bits of its id; a table keeps its stored
// properties. Names resolve without regard to case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jet/Format.h"
#include "jet/Value.h"

namespace jet {

class PageFile;
class TextCodec;

enum class ObjectKind { UserTable, SystemTable, Query, LinkedTable, Other };

struct CatalogEntry {
    std::string name;
    int32_t id = 0;
    int32_t parentId = 0;
    int16_t type = 0;
    uint32_t flags = 0;
    ObjectKind kind = ObjectKind::Other;
    Bytes properties;  // LvProp of a table: its own and its columns' properties (see Properties.h)

    uint32_t tdefPage() const { return static_cast<uint32_t>(id) & 0x00FFFFFF; }
    bool isTable() const { return kind == ObjectKind::UserTable || kind == ObjectKind::SystemTable; }
};

class Catalog {
public:
    static constexpr uint32_t kCatalogPage = 2;
    static constexpr const char* kCatalogTable = "MSysObjects";

    static Catalog read(PageFile& file, const Layout& layout, const TextCodec& codec);

    const std::vector<CatalogEntry>& entries() const { return entries_; }
    std::vector<const CatalogEntry*> entriesOf(ObjectKind kind) const;

    // A local table (user or system) by name, case-insensitive; nullptr when absent.
    const CatalogEntry* findTable(std::string_view name) const;

private:
    std::vector<CatalogEntry> entries_;
};

}  // namespace jet
