/*
 * Checks a loaded catalog and the page file for structural problems, returning readable messages.
 * An empty vector or empty string means nothing was found. missingCatalogRows compares the catalog
 * against a fixed table of rows that must exist with a given type, parent and, for one table,
 * definition page. unsoundDefinitionPage checks the page a single table row points to.
 * unnamedDefinitions scans the whole file for table-definition pages that no catalog row names and
 * that are not free.
 */
#include "jet/check/CatalogCheck.h"

#include "jet/Catalog.h"
#include "jet/Format.h"
#include "jet/PageFile.h"

namespace jet {

namespace {

constexpr int32_t kRootContainer = 0x0F000000;
constexpr int16_t kContainerType = 3;
constexpr int16_t kDatabaseObjectType = 2;
constexpr int16_t kLocalTableType = 1;

struct FixedRow {
    const char* name;
    int16_t type;
    int32_t parent;  // 0: any
    uint32_t page;   // the definition page a table row must name; 0: any
};

// Reports follow this array's order. At most one problem is reported per entry.
const FixedRow kFixedRows[] = {
    {"Tables", kContainerType, kRootContainer, 0},
    {"Databases", kContainerType, kRootContainer, 0},
    {"Relationships", kContainerType, kRootContainer, 0},
    {"MSysDb", kDatabaseObjectType, 0, 0},
    {Catalog::kCatalogTable, kLocalTableType, 0, Catalog::kCatalogPage},
    {"MSysACEs", kLocalTableType, 0, 0},
    {"MSysQueries", kLocalTableType, 0, 0},
    {"MSysRelationships", kLocalTableType, 0, 0},
};

// Matches on both name and type and returns the first such entry, or null.
const CatalogEntry* rowNamed(const Catalog& catalog, const std::string& name, int16_t type) {
    for (const CatalogEntry& e : catalog.entries())
        if (e.name == name && e.type == type) return &e;
    return nullptr;
}

}  // namespace

std::vector<std::string> missingCatalogRows(const Catalog& catalog) {
    std::vector<std::string> problems;
    for (const FixedRow& fixed : kFixedRows) {
        const CatalogEntry* row = rowNamed(catalog, fixed.name, fixed.type);
        const std::string what = std::string("the catalog (MSysObjects) ");
        // The checks run in order, and only the first failing one is reported for a row. A row
        // with the wrong parent, for example, is not also checked for its kind or page.
        if (!row) {
            problems.push_back(what + "lacks its row for " + fixed.name);
        } else if (fixed.parent && row->parentId != fixed.parent) {
            problems.push_back(what + "files " + fixed.name + " under the wrong parent");
        } else if (fixed.type == kLocalTableType && row->kind != ObjectKind::SystemTable) {
            problems.push_back(what + "no longer marks " + fixed.name + " as a system table");
        } else if (fixed.page && row->tdefPage() != fixed.page) {
            problems.push_back(what + "places the definition of " + fixed.name + " on page " +
                               std::to_string(row->tdefPage()) + ", not page " + std::to_string(fixed.page));
        }
    }
    return problems;
}

std::string unsoundDefinitionPage(PageFile& file, const CatalogEntry& table) {
    const uint32_t p = table.tdefPage();
    // Pages 0 and 1 are rejected like pages past the end. For example, with 10 pages, page 10 is
    // out of range.
    if (p < 2 || p >= file.pageCount())
        return "the catalog row of table '" + table.name + "' names page " + std::to_string(p) + ", outside the file";
    if (!file.page(p).is(PageType::TableDef))
        return "the catalog row of table '" + table.name + "' names page " + std::to_string(p) +
               ", which holds no table definition";
    return {};
}

std::vector<uint32_t> unnamedDefinitions(PageFile& file, const std::set<uint32_t>& namedDefinitionPages,
                                         const std::set<uint32_t>& freePages) {
    std::vector<uint32_t> pages;
    // Starts at page 2 to match the range that unsoundDefinitionPage accepts. Free pages are
    // skipped even if they still hold a table-definition page.
    for (uint32_t n = 2; n < file.pageCount(); ++n)
        if (!freePages.count(n) && !namedDefinitionPages.count(n) && file.page(n).is(PageType::TableDef))
            pages.push_back(n);
    return pages;
}

}  // namespace jet
