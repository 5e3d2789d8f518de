#include "jet/check/Checker.h"

#include <algorithm>
#include <map>
#include <set>

#include "jet/check/CatalogCheck.h"
#include "jet/DataPage.h"
#include "jet/Database.h"
#include "jet/IndexReader.h"
#include "jet/JetError.h"
#include "jet/LongValue.h"
#include "jet/RowKeys.h"
#include "jet/write/TdefWriter.h"
#include "jet/UsageMap.h"

namespace jet {

namespace {

constexpr size_t kMaxListed = 5;  // findings of one kind listed per index or table

std::string pageText(uint32_t n) {
    return "page " + std::to_string(n);
}
std::string rowText(RowId r) {
    return "row " + std::to_string(r.page) + ":" + std::to_string(r.row);
}

// Index entries compare as their key bytes followed by the big-endian row pointer.
std::vector<uint8_t> entryBytes(const std::vector<uint8_t>& key, RowId row) {
    std::vector<uint8_t> e = key;
    uint32_t p = row.pointer();
    e.insert(e.end(), {uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    return e;
}

class Checker {
public:
    Checker(Database& db, CheckReport& report) : db_(db), file_(db.file()), layout_(db.layout()), report_(report) {}

    void run() {
        Database::ReadScope scope(db_);
        report_.pages = file_.pageCount();
        if (file_.fileSize() % layout_.pageSize != 0)
            problem("the file is " + std::to_string(file_.fileSize()) + " bytes, not a whole number of " +
                    std::to_string(layout_.pageSize) + "-byte pages");
        claim(0, "the file header");
        claim(1, "the global usage map");
        for (const CatalogEntry& e : db_.catalog().entries())
            if (e.isTable()) tablePages_[e.tdefPage()] = e.name;
        for (std::string& text : missingCatalogRows(db_.catalog())) problem(std::move(text));
        std::set<uint32_t> seen;
        for (const CatalogEntry& e : db_.catalog().entries()) {
            if (!e.isTable() || !seen.insert(e.tdefPage()).second) continue;
            ++report_.tables;
            if (std::string unsound = unsoundDefinitionPage(file_, e); !unsound.empty()) {
                problem(std::move(unsound));
                continue;
            }
            definitionPages_.insert(e.tdefPage());
            try {
                checkTable(e);
            } catch (const JetError& error) {
                problem("table '" + e.name + "': " + error.detail());
                unreadable_.insert(e.tdefPage());
            }
        }
        try {
            checkGlobalMap();
            checkPages();
            checkUnnamedDefinitions();
        } catch (const JetError& error) {
            problem(error.detail());
        }
    }

private:
    void problem(std::string text) { report_.problems.push_back(std::move(text)); }
    void note(std::string text) { report_.notes.push_back(std::move(text)); }

    void claim(uint32_t page, const std::string& owner) {
        auto [it, fresh] = owners_.emplace(page, owner);
        if (!fresh && it->second != owner)
            problem(pageText(page) + " is claimed by both " + it->second + " and " + owner);
    }

    std::vector<uint32_t> mapOf(uint32_t pointer, const std::string& owner) {
        return readUsageMap(file_, layout_, RowId::fromPointer(pointer), owner);
    }

    void checkTable(const CatalogEntry& entry) {
        const std::string name = "table '" + entry.name + "'";
        auto def = db_.table(entry.name);
        // The definition's own pages.
        std::vector<uint8_t> bytes;
        size_t chained = 0;
        for (uint32_t p = def->tdefPage; p != 0; p = file_.page(p).u32(kTdefNextPage)) {
            if (++chained > kMaxTdefPages) {
                problem("the definition of " + name + " does not end");
                break;
            }
            Page page = file_.page(p);
            if (!page.is(PageType::TableDef))
                problem("the definition of " + name + " continues on " + pageText(p) +
                        ", which is not a definition page");
            claim(p, "the definition of " + name);
            definitionPages_.insert(p);
            size_t from = chained == 1 ? 0 : 8;
            bytes.insert(bytes.end(), page.data() + from, page.data() + page.size());
        }

        // Data pages: exactly those that name the table as owner (the
        // second half is checked in checkPages).
        std::vector<uint32_t> pages = mapOf(def->usedPages, name);
        dataPages_[def->tdefPage] = std::set<uint32_t>(pages.begin(), pages.end());
        for (uint32_t p : pages) {
            Page page = file_.page(p);
            if (!page.is(PageType::Data) || page.u32(kDataOwner) != def->tdefPage)
                problem("the usage map of " + name + " lists " + pageText(p) +
                        ", which is not a data page of the table");
            else
                claim(p, "the data of " + name);
        }
        if (!layout_.jet3) {
            for (const LongValueMaps& m : readLongValueMaps(bytes, *def)) {
                const Column* c = def->columnByNumber(m.columnNumber);
                std::string what =
                    "the long values of column '" + (c ? c->name : std::to_string(m.columnNumber)) + "' of " + name;
                for (uint32_t p : mapOf(m.usedPages, what)) {
                    Page page = file_.page(p);
                    if (!page.is(PageType::Data) || page.u32(kDataOwner) != kLongValueOwner)
                        problem(what + ": the usage map lists " + pageText(p) + ", which is not a long-value page");
                }
            }
        }

        // Rows.
        std::vector<std::pair<RowId, std::vector<Value>>> rows;
        TableCursor cursor = db_.scan(def);
        while (cursor.next()) rows.emplace_back(cursor.rowId(), cursor.values());
        report_.rows += rows.size();
        // Access leaves a table's row count and autonumber counter behind the
        // data at times; the file is sound and a compact brings them up to date.
        if (rows.size() != def->rowCount)
            note(name + " has " + std::to_string(rows.size()) + " rows, its definition says " +
                 std::to_string(def->rowCount) + " (compact mends the count)");
        for (size_t i = 0; i < def->columns.size(); ++i) {
            if (!def->columns[i].autonumber() || def->columns[i].type() != ColumnType::Long) continue;
            int64_t highest = 0;
            for (const auto& [id, values] : rows)
                if (auto v = std::get_if<int32_t>(&values[i])) highest = std::max<int64_t>(highest, *v);
            if (highest > int64_t(int32_t(def->lastAutonumber)))
                note(name + ": column '" + def->columns[i].name + "' holds the autonumber " + std::to_string(highest) +
                     ", past the last one given (" + std::to_string(int32_t(def->lastAutonumber)) +
                     "): the next row would repeat a number until a compact mends the counter");
        }

        for (size_t r = 0; r < def->realIndexes.size(); ++r) {
            const Index* logical = nullptr;
            for (const Index& x : def->indexes)
                if (x.realIndex == r && !logical) logical = &x;
            if (!logical) continue;
            ++report_.indexes;
            try {
                checkIndex(*def, *logical, rows);
            } catch (const JetError& error) {
                problem("index '" + logical->name + "' of " + name + ": " + error.detail());
            }
        }
    }

    void checkIndex(const TableDef& def, const Index& index,
                    const std::vector<std::pair<RowId, std::vector<Value>>>& rows) {
        const RealIndex& real = def.realIndexOf(index);
        const std::string name = "index '" + index.name + "' of table '" + def.name + "'";
        for (uint32_t p : mapOf(real.usedPages, name)) {
            Page page = file_.page(p);
            if (!page.is(PageType::IndexNode) && !page.is(PageType::IndexLeaf))
                problem("the usage map of " + name + " lists " + pageText(p) + ", which is not an index page");
            else
                claim(p, name);
            indexPages_[def.tdefPage].insert(p);
        }

        std::vector<std::vector<uint8_t>> found;
        IndexReader reader(file_, layout_, def, index);
        while (reader.next()) found.push_back(entryBytes(reader.entry().key, reader.entry().row));
        size_t disorder = 0;
        for (size_t i = 1; i < found.size(); ++i)
            if (!(found[i - 1] < found[i]) && disorder++ < kMaxListed)
                problem(name + ": entries " + std::to_string(i - 1) + " and " + std::to_string(i) +
                        " are out of order");

        // Key bytes are compared wherever this engine computes the keys (every
        // kind but descending binary, GUID and Numeric, and text of the General orders);
        // elsewhere the index must still list every row once.
        const bool keyed = def.columns.size() > 0 && keys::unkeyableColumn(def, real, db_.header()).empty();
        std::vector<std::vector<uint8_t>> expected;
        bool allKeyed = keyed;
        for (const auto& [id, values] : rows) {
            if (real.ignoreNulls() && keys::keyAllNull(def, real, values)) continue;
            std::optional<std::vector<uint8_t>> key;
            if (keyed) key = keys::rowKey(def, real, values, db_.header());
            if (!key) allKeyed = false;
            expected.push_back(entryBytes(key.value_or(std::vector<uint8_t>{}), id));
        }
        if (!allKeyed) {
            // Row pointers only.
            auto pointerOf = [](const std::vector<uint8_t>& e) { return std::vector<uint8_t>(e.end() - 4, e.end()); };
            for (auto& e : found) e = pointerOf(e);
            for (auto& e : expected) e = pointerOf(e);
        }
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        std::vector<std::vector<uint8_t>> missing, extra;
        std::set_difference(expected.begin(), expected.end(), found.begin(), found.end(), std::back_inserter(missing));
        std::set_difference(found.begin(), found.end(), expected.begin(), expected.end(), std::back_inserter(extra));
        auto rowOf = [](const std::vector<uint8_t>& e) {
            size_t n = e.size();
            return RowId::fromPointer(uint32_t(e[n - 4]) << 24 | uint32_t(e[n - 3]) << 16 | uint32_t(e[n - 2]) << 8 |
                                      e[n - 1]);
        };
        for (size_t i = 0; i < missing.size() && i < kMaxListed; ++i)
            problem(name + " lacks the entry of " + rowText(rowOf(missing[i])));
        for (size_t i = 0; i < extra.size() && i < kMaxListed; ++i)
            problem(name + " has an entry for " + rowText(rowOf(extra[i])) + " that no row matches");
        if (missing.size() + extra.size() > 2 * kMaxListed)
            problem(name + ": " + std::to_string(missing.size()) + " entries missing and " +
                    std::to_string(extra.size()) + " wrong in all");

        if (allKeyed && def.isUnique(index)) {
            std::map<std::vector<uint8_t>, size_t> keys;
            for (const auto& [id, values] : rows)
                if (!jet::keys::keyAllNull(def, real, values))
                    ++keys[*jet::keys::rowKey(def, real, values, db_.header())];
            size_t duplicates = 0;
            for (const auto& [key, count] : keys)
                if (count > 1 && duplicates++ < kMaxListed)
                    problem(name + " is unique but holds a key " + std::to_string(count) + " times");
        }
    }

    // Every page of the file that the global map does not mark free: a
    // known type, and data or index pages of a table only where that
    // table's maps list them. Free pages may hold anything.
    void checkPages() {
        std::map<std::string, size_t> leftovers;
        for (uint32_t n = 2; n < file_.pageCount(); ++n) {
            if (free_.count(n)) continue;
            Page page = file_.page(n);
            uint8_t type = page.typeByte();
            if (type > static_cast<uint8_t>(PageType::UsageMap)) {
                ++leftovers["pages of unknown type"];
                continue;
            }
            const bool data = type == static_cast<uint8_t>(PageType::Data);
            if (!data && type != static_cast<uint8_t>(PageType::IndexNode) &&
                type != static_cast<uint8_t>(PageType::IndexLeaf))
                continue;
            uint32_t owner = page.u32(kDataOwner);
            if (data && (owner == 0 || owner == kLongValueOwner)) continue;
            if (unreadable_.count(owner)) continue;
            auto table = tablePages_.find(owner);
            if (table == tablePages_.end()) {
                if (data && hasLiveRows(page)) ++rowsOfNoTable_[owner];
                ++leftovers[data ? "data pages of no table" : "index pages of no table"];
                continue;
            }
            if (data ? dataPages_[owner].count(n) : indexPages_[owner].count(n)) continue;
            if (data && hasLiveRows(page))
                problem(pageText(n) + " holds rows of table '" + table->second +
                        "' but the table's usage map does not list it (its rows are invisible)");
            else
                ++leftovers[data ? "emptied data pages" : "index pages no index uses"];
        }
        for (const auto& [what, count] : leftovers)
            note(std::to_string(count) + " " + what +
                 " (unused space: left by dropped tables, deletes or rebuilt indexes)");
    }

    // A definition no catalog row names is a table the catalog lost when
    // data pages with rows still name it; otherwise it is left from a table
    // Access deleted.
    void checkUnnamedDefinitions() {
        size_t leftover = 0;
        for (uint32_t p : unnamedDefinitions(file_, definitionPages_, free_)) {
            if (rowsOfNoTable_.count(p))
                problem(pageText(p) + " holds a table definition that no catalog (MSysObjects) row names, and " +
                        std::to_string(rowsOfNoTable_[p]) + " data pages with rows name it as their table");
            else
                ++leftover;
        }
        if (leftover)
            note(std::to_string(leftover) +
                 " table definition pages no catalog row names, without rows (left by deleted tables)");
    }

    bool hasLiveRows(const Page& page) {
        DataPage dp(page, layout_);
        for (uint16_t i = 0; i < dp.rowCount(); ++i)
            if (!dp.slot(i).deleted) return true;
        return false;
    }

    // The global map marks free pages; none of them may be in use.
    void checkGlobalMap() {
        if (file_.pageCount() < 2 || !file_.page(1).is(PageType::Data)) return;
        size_t listed = 0;
        for (uint32_t p : readGlobalUsageMap(file_, layout_)) {
            free_.insert(p);
            auto it = owners_.find(p);
            if (it != owners_.end() && listed++ < kMaxListed)
                problem("the global usage map marks " + pageText(p) + " free, but it holds " + it->second);
        }
    }

    Database& db_;
    PageFile& file_;
    const Layout& layout_;
    CheckReport& report_;
    std::map<uint32_t, std::string> owners_;
    std::map<uint32_t, std::string> tablePages_;         // definition page -> table name
    std::map<uint32_t, std::set<uint32_t>> dataPages_;   // by definition page
    std::map<uint32_t, std::set<uint32_t>> indexPages_;  // by definition page
    std::set<uint32_t> unreadable_;                      // tables whose check stopped early
    std::set<uint32_t> free_;                            // pages the global map marks free
    std::set<uint32_t> definitionPages_;                 // pages of the definitions the catalog names
    std::map<uint32_t, size_t> rowsOfNoTable_;           // owner -> data pages with rows, of no named table
};

}  // namespace

CheckReport checkDatabase(Database& db) {
    CheckReport report;
    Checker(db, report).run();
    return report;
}

}  // namespace jet
