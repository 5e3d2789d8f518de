#include "jet/write/Compact.h"

#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "jet/Catalog.h"
#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/write/ChangePassword.h"
#include "jet/write/NewFilePlacement.h"
#include "jet/write/ObjectName.h"
#include "jet/write/Writer.h"
#include "jet/keys/TextKey.h"

namespace jet {

namespace {

// Rows go to the new file in transactions of at most this many, which keeps
// the pages a transaction holds in memory bounded on large tables.
constexpr uint64_t kRowsPerTransaction = 20000;

// Catalog types taken over besides tables: containers, the documents of
// the Databases container (SummaryInfo, UserDefined) and relationships.
constexpr int16_t kContainerType = 3;
constexpr int16_t kDatabaseDocumentType = -32757;
constexpr int16_t kRelationshipType = 8;

bool takenOver(const CatalogEntry& e) {
    switch (e.kind) {
        case ObjectKind::Query:
        case ObjectKind::LinkedTable:
            return true;
        case ObjectKind::Other:
            return e.type == kContainerType || e.type == kDatabaseDocumentType || e.type == kRelationshipType;
        default:
            return false;
    }
}

size_t columnIndex(const TableDef& t, std::string_view name, const std::string& file) {
    for (size_t i = 0; i < t.columns.size(); ++i)
        if (equalsIgnoreCase(t.columns[i].name, name)) return i;
    throwCorrupt(file, "system table '" + t.name + "' has no column '" + std::string(name) + "'");
}

// Carries a row of one table to a table of the same column names in any
// order; a column the source lacks becomes null.
class ColumnMap {
public:
    ColumnMap(const TableDef& from, const TableDef& to) {
        for (const Column& c : to.columns) {
            size_t at = from.columns.size();
            for (size_t i = 0; i < from.columns.size(); ++i)
                if (equalsIgnoreCase(from.columns[i].name, c.name)) at = i;
            from_.push_back(at);
        }
    }
    std::vector<Value> convert(const std::vector<Value>& row) const {
        std::vector<Value> out(from_.size());
        for (size_t i = 0; i < from_.size(); ++i)
            if (from_[i] < row.size()) out[i] = row[from_[i]];
        return out;
    }

private:
    std::vector<size_t> from_;
};

std::optional<int32_t> idOf(const Value& v) {
    if (const auto* id = std::get_if<int32_t>(&v)) return *id;
    return std::nullopt;
}

const std::string* textOf(const Value& v) {
    return std::get_if<std::string>(&v);
}

// Copies everything worth keeping from `src` into the freshly created `dst`.
class Copier {
public:
    Copier(Database& src, Database& dst, CompactResult& result) : src_(src), dst_(dst), result_(result) {}

    void run() {
        readCatalog();
        createTables();
        for (const TableCopy& t : tables_) copyRows(t.definition.name);
        finishCatalog();
    }

private:
    void readCatalog() {
        auto srcObjects = src_.table(Catalog::kCatalogTable);
        auto dstObjects = dst_.table(Catalog::kCatalogTable);
        ColumnMap objects(*srcObjects, *dstObjects);
        const size_t srcId = columnIndex(*srcObjects, "Id", src_.path());
        propColumn_ = columnIndex(*dstObjects, "LvProp", dst_.path());
        std::map<int32_t, const CatalogEntry*> entries;
        for (const CatalogEntry& e : src_.catalog().entries()) entries[e.id] = &e;
        for (TableCursor c = dst_.scan(dstObjects); c.next();)
            if (auto id = idOf(c.value(columnIndex(*dstObjects, "Id", dst_.path())))) present_.insert(*id);
        for (TableCursor c = src_.scan(srcObjects); c.next();) {
            auto id = idOf(c.value(srcId));
            auto e = id ? entries.find(*id) : entries.end();
            if (e == entries.end()) continue;
            std::vector<Value> row = objects.convert(c.values());
            // Properties go in last, once every row is in (see finishCatalog).
            Value properties = std::exchange(row[propColumn_], Value{});
            if (e->second->kind == ObjectKind::UserTable) {
                properties_[*id] = std::move(properties);
                tables_.push_back({*src_.table(e->second->name), std::move(row)});
            } else if (present_.count(*id)) {
                if (!isNull(properties)) properties_[*id] = std::move(properties);
            } else if (takenOver(*e->second)) {
                properties_[*id] = std::move(properties);
                others_.push_back(std::move(row));
                copiedIds_.insert(*id);
                if (e->second->kind == ObjectKind::Query) ++result_.queries;
            }
        }
    }

    void createTables() {
        WriteTransaction tx(dst_);
        std::map<uint32_t, uint32_t> pageOf = tx.copyTables(tables_);
        tx.commit();
        for (const TableCopy& t : tables_) {
            int32_t oldId = int32_t(t.definition.tdefPage);
            int32_t newId = int32_t(pageOf.at(t.definition.tdefPage));
            if (copiedIds_.count(newId))
                throw JetError(JetErrc::Unsupported, src_.path(),
                               "the catalog id " + std::to_string(newId) +
                                   " of an object other than a table would clash with table '" + t.definition.name +
                                   "' in the compacted file");
            newIdOf_[oldId] = newId;
            tableNames_.insert(t.definition.name);
        }
        result_.tables = uint32_t(tables_.size());
    }

    void copyRows(const std::string& table) {
        auto def = src_.table(table);
        std::optional<WriteTransaction> tx;
        uint64_t inTransaction = 0;
        for (TableCursor c = src_.scan(def); c.next();) {
            if (!tx) tx.emplace(dst_);
            tx->insertRow(table, c.values());
            ++result_.rows;
            if (++inTransaction == kRowsPerTransaction) {
                tx->commit();
                tx.reset();
                inTransaction = 0;
            }
        }
        if (tx) tx->commit();
    }

    // The new id of a source object, or nullopt for one not taken over.
    std::optional<int32_t> mappedId(int32_t id) const {
        if (auto it = newIdOf_.find(id); it != newIdOf_.end()) return it->second;
        if (copiedIds_.count(id) || present_.count(id)) return id;
        return std::nullopt;
    }

    void finishCatalog() {
        WriteTransaction tx(dst_);
        for (std::vector<Value>& row : others_) tx.insertRow(Catalog::kCatalogTable, std::move(row));
        setProperties(tx);
        copySystemRows(tx, "MSysACEs", [&](const TableDef& t, std::vector<Value>& row) {
            size_t object = columnIndex(t, "ObjectId", dst_.path());
            auto id = idOf(row[object]);
            auto to = id ? mappedId(*id) : std::nullopt;
            // The new file's own objects keep the permissions it was created with.
            if (!to || present_.count(*id)) return false;
            row[object] = *to;
            return true;
        });
        copySystemRows(tx, "MSysQueries", [&](const TableDef& t, std::vector<Value>& row) {
            auto id = idOf(row[columnIndex(t, "ObjectId", dst_.path())]);
            return id && copiedIds_.count(*id);
        });
        copySystemRows(tx, "MSysRelationships", [&](const TableDef& t, std::vector<Value>& row) {
            const std::string* from = textOf(row[columnIndex(t, "szObject", dst_.path())]);
            const std::string* to = textOf(row[columnIndex(t, "szReferencedObject", dst_.path())]);
            bool kept = from && to && tableNames_.count(*from) && tableNames_.count(*to);
            if (kept) ++result_.relationships;
            return kept;
        });
        tx.commit();
    }

    void setProperties(WriteTransaction& tx) {
        std::map<int32_t, int32_t> sourceIdOf;
        for (const auto& [from, to] : newIdOf_) sourceIdOf[to] = from;
        auto objects = dst_.table(Catalog::kCatalogTable);
        const size_t idColumn = columnIndex(*objects, "Id", dst_.path());
        std::vector<std::pair<RowId, std::vector<Value>>> updates;
        for (TableCursor c = dst_.scan(objects); c.next();) {
            auto id = idOf(c.value(idColumn));
            if (!id) continue;
            auto source = sourceIdOf.count(*id) ? sourceIdOf[*id] : *id;
            auto p = properties_.find(source);
            if (p == properties_.end() || isNull(p->second)) continue;
            std::vector<Value> row = c.values();
            row[propColumn_] = p->second;
            updates.emplace_back(c.rowId(), std::move(row));
        }
        for (auto& [at, row] : updates) tx.updateRow(Catalog::kCatalogTable, at, std::move(row));
    }

    // Copies the rows of a system table that `keep` accepts (after it has
    // adjusted them to the new file).
    template <typename Keep>
    void copySystemRows(WriteTransaction& tx, const char* table, Keep keep) {
        if (!src_.catalog().findTable(table) || !dst_.catalog().findTable(table)) return;
        auto from = src_.table(table);
        auto to = dst_.table(table);
        ColumnMap map(*from, *to);
        std::vector<std::vector<Value>> rows;
        for (TableCursor c = src_.scan(from); c.next();) {
            std::vector<Value> row = map.convert(c.values());
            if (keep(*to, row)) rows.push_back(std::move(row));
        }
        for (std::vector<Value>& row : rows) tx.insertRow(table, std::move(row));
    }

    Database& src_;
    Database& dst_;
    CompactResult& result_;
    size_t propColumn_ = 0;
    std::vector<TableCopy> tables_;
    std::vector<std::vector<Value>> others_;  // catalog rows of other objects, in the new file's columns
    std::map<int32_t, Value> properties_;     // property blobs, by source id
    std::set<int32_t> present_;               // ids the new file has from its creation
    std::set<int32_t> copiedIds_;             // ids of the other objects taken over (kept as they are)
    std::map<int32_t, int32_t> newIdOf_;      // table ids: source to new
    std::set<std::string> tableNames_;
};

// Text and binary columns stored in the fixed part of the row (a rare
// Access layout) are read, but the writer has no encoding for them.
void requireWritableColumns(const TableDef& t, const std::string& file) {
    for (const Column& c : t.columns)
        if (c.complex())
            throw JetError(JetErrc::Unsupported, file,
                           "cannot compact table '" + t.name + "': its column '" + c.name +
                               "' holds attachments or multiple values, whose hidden tables compact does not copy");
        else if (c.calculated())
            throw JetError(JetErrc::Unsupported, file,
                           "cannot compact table '" + t.name + "': its column '" + c.name +
                               "' is calculated by Access, and the engine does not compute its values");
    for (const Column& c : t.columns)
        if (c.fixed() && c.type() == ColumnType::Binary)
            throw JetError(JetErrc::Unsupported, file,
                           "cannot compact table '" + t.name + "': its column '" + c.name +
                               "' is a fixed-length binary column, which this engine cannot write");
}

constexpr const char* kNeverReplaces = "compact never replaces a file";

}  // namespace

CompactResult compactDatabase(const std::string& source, const std::string& destination,
                              const CompactOptions& options) {
    auto src = Database::open(source, {OpenMode::ReadOnly, options.password});
    Database::ReadScope snapshot(*src);
    const Header& header = src->header();
    if (isJet3(src->version()))
        throw JetError(JetErrc::Unsupported, source,
                       "cannot compact this " + versionName(src->version()) +
                           " file: compact writes the file anew in its own format, and this engine writes Jet 4 "
                           "and ACE files only");
    if (header.sortOrder != keys::kGeneralSortOrder)
        throw JetError(JetErrc::Unsupported, source,
                       "cannot compact a file in sort order " + std::to_string(header.sortOrder) +
                           ": this engine writes files in the General sort order (1033) only");
    for (const std::string& table : src->userTables()) requireWritableColumns(*src->table(table), source);
    refuseExisting(destination, kNeverReplaces);

    // An ACE file's Office encryption: the new file is made encrypted afresh
    // under the same password before any row goes in, so no page of the
    // source's data is ever on disk in plain.
    const bool officeEncrypted = header.pageEncrypted() && src->version() != JetVersion::Jet4;
    CompactResult result;
    const std::string temporary = temporaryNameBeside(destination, "compacting");
    try {
        CreateOptions create;
        if (officeEncrypted) create.password = options.password;
        else if (header.hasPassword()) create.password = header.passwordText(src->codec());
        create.sortOrder = header.sortOrder;
        create.sortVersion = header.sortVersion;
        create.version = src->version();
        {
            auto dst = createDatabase(temporary, create);
            Copier(*src, *dst, result).run();
        }
        if (!officeEncrypted && header.pageEncrypted()) encodeJetFile(temporary);
        publishNew(temporary, destination, kNeverReplaces);
    } catch (const JetError& e) {
        discardNewFile(temporary);
        // The temporary file is gone: the failure is the destination's.
        if (e.file() != temporary) throw;
        throw JetError(e.code(), destination, "cannot compact " + source + " into this file: " + e.detail());
    } catch (...) {
        discardNewFile(temporary);
        throw;
    }
    result.sourceBytes = std::filesystem::file_size(source);
    result.destinationBytes = std::filesystem::file_size(destination);
    return result;
}

}  // namespace jet
