#include "jetsql/JetVirtualTable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "jet/JetError.h"
#include "jet/TableCursor.h"
#include "jetsql/parse/AccessSqlRewriter.h"
#include "jetsql/JetIndexPlan.h"
#include "jetsql/JetRowReader.h"
#include "jetsql/JetSqliteValue.h"

namespace jetsql {

namespace {

// A cursor's readers of rows by RowId and of one index. A closed cursor
// leaves them to the next one opened on the same definition, so a
// subquery run once for each outer row keeps its decoded index nodes.
struct CursorReaders {
    std::shared_ptr<const jet::TableDef> def;
    std::optional<JetRowReader> rows;
    std::optional<uint64_t> rowsColumns;  // the colUsed mask `rows` reads
    std::optional<jet::IndexReader> index;
    int indexOf = -1;  // position of `index` in TableDef::indexes
};

struct JetVtab : sqlite3_vtab {
    JetTableSource* source = nullptr;
    std::string jetName;
    bool inTransaction = false;
    // Sampled rows per key of the indexes of `sampledDef`.
    std::shared_ptr<const jet::TableDef> sampledDef;
    std::vector<double> rowsPerKey;
    std::unique_ptr<CursorReaders> spare;  // left by the cursor closed last
};

struct JetCursor : sqlite3_vtab_cursor {
    std::shared_ptr<const jet::TableDef> def;
    std::optional<jet::TableCursor> scan;
    std::unique_ptr<CursorReaders> readers;  // kept between seeks
    std::optional<OrderedRows> ordered;      // an ordered plan's rows, read as asked
    std::vector<jet::RowId> ids;             // other plans' rows
    size_t next = 0;
    std::vector<jet::Value> values;                    // rows read by RowId
    std::optional<std::vector<jet::Value>> keyRow;     // every row's values, when the plan reads only the index
    size_t keyColumn = 0;                              // where an ordered keyOnly plan's key value goes in keyRow
    IndexPlan plan;                                    // the plan xFilter runs
    const std::vector<jet::Value>* current = nullptr;  // the current row's values (the scan's own, or values)
    int64_t rowid = 0;
    bool eof = true;
    int readsAt = -1;  // this cursor's entry in JetSqlStats::reads (for its current plan)
    int readsPlan = -1;
    uint64_t readsDropped = 0;  // JetSqlStats::readsDropped when readsAt was taken
};

constexpr const char* kColumnsUsed = "; columns 0x";

// The colUsed mask xBestIndex wrote into idxStr; nullopt for every column.
std::optional<uint64_t> columnsUsed(const char* idxStr) {
    const char* at = idxStr ? std::strstr(idxStr, kColumnsUsed) : nullptr;
    if (!at) return std::nullopt;
    return std::strtoull(at + std::strlen(kColumnsUsed), nullptr, 16);
}

// The columns a colUsed mask marks (every one without a mask); its last bit
// stands for every column from the 64th on.
std::vector<bool> wantedColumns(std::optional<uint64_t> mask, size_t columns) {
    if (!mask) return {};
    std::vector<bool> wanted(columns);
    for (size_t i = 0; i < columns; ++i) wanted[i] = *mask & (uint64_t{1} << std::min<size_t>(i, 63));
    return wanted;
}

JetVtab& vtabOf(sqlite3_vtab* p) {
    return *static_cast<JetVtab*>(p);
}
JetCursor& cursorOf(sqlite3_vtab_cursor* p) {
    return *static_cast<JetCursor*>(p);
}

void setError(sqlite3_vtab* vtab, const std::string& message) {
    sqlite3_free(vtab->zErrMsg);
    vtab->zErrMsg = sqlite3_mprintf("%s", message.c_str());
}

// Runs fn, turning exceptions into the vtab's error message.
template <typename Fn>
int guarded(sqlite3_vtab* vtab, Fn&& fn) {
    try {
        return fn();
    } catch (const jet::JetError& e) {
        setError(vtab, e.what());
        return e.code() == jet::JetErrc::Constraint ? SQLITE_CONSTRAINT
               : e.code() == jet::JetErrc::Busy     ? SQLITE_BUSY
                                                    : SQLITE_ERROR;
    } catch (const std::exception& e) {
        setError(vtab, e.what());
        return SQLITE_ERROR;
    }
}

std::string unquote(const char* arg) {
    std::string s = arg ? arg : "";
    if (s.size() >= 2 && (s.front() == '\'' || s.front() == '"') && s.back() == s.front()) {
        const char q = s.front();
        std::string out;
        for (size_t i = 1; i + 1 < s.size(); ++i) {
            out.push_back(s[i]);
            if (s[i] == q && s[i + 1] == q) ++i;
        }
        return out;
    }
    return s;
}

int connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err) {
    auto* source = static_cast<JetTableSource*>(aux);
    if (argc < 4) {
        *err = sqlite3_mprintf("jet: the virtual table needs the name of a Jet table");
        return SQLITE_ERROR;
    }
    const std::string jetName = unquote(argv[3]);
    try {
        auto def = source->table(jetName);
        std::string ddl = "CREATE TABLE x(";
        for (size_t i = 0; i < def->columns.size(); ++i) {
            if (i) ddl += ", ";
            ddl += sqliteIdentifier(def->columns[i].name) + " " + sqliteDeclaration(def->columns[i]);
        }
        ddl += ")";
        const int rc = sqlite3_declare_vtab(db, ddl.c_str());
        if (rc != SQLITE_OK) {
            *err = sqlite3_mprintf("jet: table '%s' cannot be declared: %s", jetName.c_str(), sqlite3_errmsg(db));
            return rc;
        }
        auto* vtab = new JetVtab();
        vtab->source = source;
        vtab->jetName = jetName;
        *out = vtab;
        return SQLITE_OK;
    } catch (const std::exception& e) {
        *err = sqlite3_mprintf("%s", e.what());
        return SQLITE_ERROR;
    }
}

int disconnect(sqlite3_vtab* vtab) {
    delete static_cast<JetVtab*>(vtab);
    return SQLITE_OK;
}

int bestIndex(sqlite3_vtab* p, sqlite3_index_info* info) {
    JetVtab& vtab = vtabOf(p);
    return guarded(p, [&] {
        auto def = vtab.source->table(vtab.jetName);
        if (vtab.sampledDef != def) {
            vtab.rowsPerKey = sampleRowsPerKey(vtab.source->database(), *def);
            vtab.sampledDef = def;
        }
        planIndex(*def, vtab.source->database().header(), vtab.rowsPerKey, info);
        // The columns the statement uses ride along to xFilter, which reads only those.
        const std::string text = accessTermsOf(*def, IndexPlan::decode(info->idxNum));
        info->idxStr =
            sqlite3_mprintf("%s%s%llx", text.c_str(), kColumnsUsed, static_cast<unsigned long long>(info->colUsed));
        info->needToFreeIdxStr = 1;
        return SQLITE_OK;
    });
}

int open(sqlite3_vtab* p, sqlite3_vtab_cursor** out) {
    JetVtab& vtab = vtabOf(p);
    return guarded(p, [&] {
        auto cursor = std::make_unique<JetCursor>();
        cursor->def = vtab.source->table(vtab.jetName);
        if (vtab.spare && vtab.spare->def == cursor->def)
            cursor->readers = std::move(vtab.spare);
        else {
            cursor->readers = std::make_unique<CursorReaders>();
            cursor->readers->def = cursor->def;
        }
        *out = cursor.release();
        return SQLITE_OK;
    });
}

int close(sqlite3_vtab_cursor* c) {
    JetCursor* cursor = static_cast<JetCursor*>(c);
    // The ordered walk refers to the index reader: it goes first.
    cursor->ordered.reset();
    vtabOf(c->pVtab).spare = std::move(cursor->readers);
    delete cursor;
    return SQLITE_OK;
}

constexpr size_t kReadsKept = 256;

// The cursor's entry in the statistics' reads, or null once dropped.
JetTableRead* readOf(JetSqlStats& stats, const JetCursor& c) {
    if (c.readsAt < 0 || c.readsDropped != stats.readsDropped || static_cast<size_t>(c.readsAt) >= stats.reads.size())
        return nullptr;
    return &stats.reads[static_cast<size_t>(c.readsAt)];
}

void countRow(JetVtab& vtab, const JetCursor& c) {
    JetSqlStats& stats = vtab.source->stats();
    ++stats.rowsRead;
    if (JetTableRead* r = readOf(stats, c)) ++r->rows;
}

// Counts a start of `plan` on the cursor's entry in the statistics' reads.
void countStart(JetVtab& vtab, JetCursor& c, int idxNum, const IndexPlan& plan) {
    JetSqlStats& stats = vtab.source->stats();
    auto& reads = stats.reads;
    if (c.readsPlan != idxNum || !readOf(stats, c)) {
        // Cursors that read a table the same way share one entry.
        const std::string how = accessTermsOf(*c.def, plan);
        auto same = std::find_if(reads.begin(), reads.end(),
                                 [&](const JetTableRead& r) { return r.table == vtab.jetName && r.how == how; });
        if (same == reads.end()) {
            if (reads.size() >= kReadsKept) {
                reads.clear();
                ++stats.readsDropped;
            }
            reads.push_back({vtab.jetName, how});
            same = reads.end() - 1;
        }
        c.readsAt = static_cast<int>(same - reads.begin());
        c.readsDropped = stats.readsDropped;
        c.readsPlan = idxNum;
    }
    ++reads[static_cast<size_t>(c.readsAt)].starts;
}

// Moves to the next row the plan yields, decoding it.
void advance(JetVtab& vtab, JetCursor& c) {
    if (c.scan) {
        c.eof = !c.scan->next();
        if (!c.eof) {
            c.current = &c.scan->values();
            c.rowid = c.scan->rowId().packed();
            countRow(vtab, c);
        }
        return;
    }
    jet::RowId id;
    while (c.ordered ? c.ordered->next(id) : c.next < c.ids.size()) {
        if (!c.ordered) id = c.ids[c.next++];
        if (c.keyRow) {
            if (c.ordered) (*c.keyRow)[c.keyColumn] = firstKeyValue(*c.def, c.plan, c.ordered->key());
            c.current = &*c.keyRow;
            c.rowid = id.packed();
            c.eof = false;
            if (JetTableRead* r = readOf(vtab.source->stats(), c)) ++r->rows;
            return;
        }
        if (c.readers->rows->read(id, c.values)) {
            c.current = &c.values;
            c.rowid = id.packed();
            c.eof = false;
            countRow(vtab, c);
            return;
        }
    }
    c.eof = true;
}

int filter(sqlite3_vtab_cursor* cur, int idxNum, const char* idxStr, int argc, sqlite3_value** argv) {
    JetCursor& c = cursorOf(cur);
    JetVtab& vtab = vtabOf(cur->pVtab);
    return guarded(cur->pVtab, [&] {
        jet::Database& db = vtab.source->database();
        JetSqlStats& stats = vtab.source->stats();
        c.scan.reset();
        c.ordered.reset();
        c.ids.clear();
        c.keyRow.reset();
        c.next = 0;
        const IndexPlan plan = IndexPlan::decode(idxNum);
        c.plan = plan;
        countStart(vtab, c, idxNum, plan);
        if (plan.kind == PlanKind::Scan) {
            ++stats.fullScans;
            c.scan.emplace(db.scan(c.def));
            c.scan->decoder().setWanted(wantedColumns(columnsUsed(idxStr), c.def->columns.size()));
        } else {
            CursorReaders& r = *c.readers;
            const auto columns = columnsUsed(idxStr);
            if (!r.rows || r.rowsColumns != columns) {
                if (!r.rows) r.rows.emplace(db, c.def);
                r.rows->setWanted(wantedColumns(columns, c.def->columns.size()));
                r.rowsColumns = columns;
            }
            if (plan.kind == PlanKind::Rowid) {
                ++stats.rowidSeeks;
                if (argc == 1 && sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
                    const int64_t id = sqlite3_value_int64(argv[0]);
                    if (id >= 0 && id <= UINT32_MAX)
                        c.ids.push_back(jet::RowId::fromPointer(static_cast<uint32_t>(id)));
                }
            } else {
                ++stats.indexSeeks;
                if (r.indexOf != plan.index) {
                    r.index.emplace(db.file(), db.layout(), *c.def, c.def->indexes.at(static_cast<size_t>(plan.index)));
                    r.indexOf = plan.index;
                }
                if (plan.ordered) {
                    c.ordered.emplace(db, *c.def, plan, argc, argv, *r.index);
                    if (plan.keyOnly) {
                        c.keyRow.emplace(c.def->columns.size());
                        const jet::RealIndex& real =
                            c.def->realIndexOf(c.def->indexes.at(static_cast<size_t>(plan.index)));
                        c.keyColumn = static_cast<size_t>(c.def->columnByNumber(real.columns.at(0).columnNumber) -
                                                          c.def->columns.data());
                    }
                } else if (!plan.keyOnly || (c.keyRow = keyOnlyRow(*c.def, plan, argc, argv)))
                    c.ids = rowsOfPlan(db, *c.def, plan, argc, argv, *r.index);
            }
        }
        advance(vtab, c);
        return SQLITE_OK;
    });
}

int next(sqlite3_vtab_cursor* cur) {
    return guarded(cur->pVtab, [&] {
        advance(vtabOf(cur->pVtab), cursorOf(cur));
        return SQLITE_OK;
    });
}

int eof(sqlite3_vtab_cursor* cur) {
    return cursorOf(cur).eof ? 1 : 0;
}

int column(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int i) {
    const JetCursor& c = cursorOf(cur);
    if (!c.current || i < 0 || static_cast<size_t>(i) >= c.current->size()) {
        sqlite3_result_null(ctx);
        return SQLITE_OK;
    }
    resultJetValue(ctx, (*c.current)[static_cast<size_t>(i)]);
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* cur, sqlite3_int64* out) {
    *out = cursorOf(cur).rowid;
    return SQLITE_OK;
}

jet::RowId rowIdOf(sqlite3_value* v, const jet::TableDef& def) {
    const int64_t id = sqlite3_value_int64(v);
    if (sqlite3_value_type(v) != SQLITE_INTEGER || id < 0 || id > UINT32_MAX)
        throw jet::JetError(jet::JetErrc::NotFound, "", "table '" + def.name + "' has no row " + std::to_string(id));
    return jet::RowId::fromPointer(static_cast<uint32_t>(id));
}

// SQLite hands an UPDATE every column of the row, Numeric ones as the double
// they were shown as (digits past 15-17 lost). A Numeric column whose
// incoming value is that very double keeps its stored exact value, so a
// column the statement does not set stays as it was, digit for digit.
bool keepsStoredDecimal(const jet::Column& column, sqlite3_value* incoming, const jet::Value& stored) {
    const auto* decimal = std::get_if<jet::Decimal>(&stored);
    if (!decimal || column.type() != jet::ColumnType::Numeric) return false;
    const int type = sqlite3_value_type(incoming);
    return (type == SQLITE_FLOAT || type == SQLITE_INTEGER) &&
           sqlite3_value_double(incoming) == sqliteDoubleOf(*decimal);
}

// The stored row an UPDATE replaces, when the table has Numeric columns.
std::optional<std::vector<jet::Value>> storedRowForUpdate(jet::Database& db,
                                                          const std::shared_ptr<const jet::TableDef>& def,
                                                          jet::RowId row) {
    bool hasNumeric = false;
    for (const jet::Column& c : def->columns) hasNumeric = hasNumeric || c.type() == jet::ColumnType::Numeric;
    std::vector<jet::Value> stored;
    if (!hasNumeric || !JetRowReader(db, def).read(row, stored) || stored.size() != def->columns.size())
        return std::nullopt;
    return stored;
}

std::vector<jet::Value> rowValues(const jet::TableDef& def, int argc, sqlite3_value** argv,
                                  const std::optional<std::vector<jet::Value>>& stored = std::nullopt) {
    std::vector<jet::Value> values;
    values.reserve(def.columns.size());
    for (size_t i = 0; i < def.columns.size(); ++i) {
        const int arg = static_cast<int>(i) + 2;
        // A calculated column is the engine's to compute, whatever the statement gives.
        if (arg >= argc || def.columns[i].calculated())
            values.emplace_back();
        else if (stored && keepsStoredDecimal(def.columns[i], argv[arg], (*stored)[i]))
            values.push_back((*stored)[i]);
        else
            values.push_back(valueForColumn(argv[arg], def.columns[i]));
    }
    return values;
}

// Writes arrive inside a transaction that xBegin opened; SQLite opens one
// for every statement that writes.
int update(sqlite3_vtab* p, int argc, sqlite3_value** argv, sqlite3_int64* newRowid) {
    JetVtab& vtab = vtabOf(p);
    return guarded(p, [&] {
        JetRowWriter* writer = vtab.source->writer();
        if (!writer) {
            setError(p, vtab.source->readOnlyReason());
            return SQLITE_READONLY;
        }
        auto def = vtab.source->table(vtab.jetName);
        if (argc == 1) {
            writer->deleteRow(*def, rowIdOf(argv[0], *def));
            return SQLITE_OK;
        }
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            if (sqlite3_value_type(argv[1]) != SQLITE_NULL) {
                setError(p, "table '" + def->name + "': a row's rowid is its place in the file and cannot be chosen");
                return SQLITE_ERROR;
            }
            *newRowid = writer->insertRow(*def, rowValues(*def, argc, argv)).packed();
            return SQLITE_OK;
        }
        if (sqlite3_value_int64(argv[0]) != sqlite3_value_int64(argv[1])) {
            setError(p, "table '" + def->name + "': a row's rowid cannot be changed");
            return SQLITE_ERROR;
        }
        const jet::RowId row = rowIdOf(argv[0], *def);
        writer->updateRow(*def, row,
                          rowValues(*def, argc, argv, storedRowForUpdate(vtab.source->database(), def, row)));
        return SQLITE_OK;
    });
}

int begin(sqlite3_vtab* p) {
    JetVtab& vtab = vtabOf(p);
    return guarded(p, [&] {
        if (JetRowWriter* writer = vtab.source->writer()) {
            writer->begin();
            vtab.inTransaction = true;
        }
        return SQLITE_OK;
    });
}

// The engine commits here, not in xCommit: SQLite ignores what xCommit
// returns, while an error from xSync rolls the statement back and is the
// error sqlite3_step() returns.
int sync(sqlite3_vtab* p) {
    JetVtab& vtab = vtabOf(p);
    return guarded(p, [&] {
        if (vtab.inTransaction) {
            vtab.inTransaction = false;
            vtab.source->writer()->commit();
        }
        return SQLITE_OK;
    });
}

int commit(sqlite3_vtab*) {
    return SQLITE_OK;
}

int rollback(sqlite3_vtab* p) {
    JetVtab& vtab = vtabOf(p);
    if (vtab.inTransaction) {
        vtab.inTransaction = false;
        vtab.source->writer()->rollback();
    }
    return SQLITE_OK;
}

sqlite3_module makeModule() {
    sqlite3_module m{};
    m.iVersion = 1;
    m.xCreate = connect;
    m.xConnect = connect;
    m.xBestIndex = bestIndex;
    m.xDisconnect = disconnect;
    m.xDestroy = disconnect;
    m.xOpen = open;
    m.xClose = close;
    m.xFilter = filter;
    m.xNext = next;
    m.xEof = eof;
    m.xColumn = column;
    m.xRowid = rowid;
    m.xUpdate = update;
    m.xBegin = begin;
    m.xSync = sync;
    m.xCommit = commit;
    m.xRollback = rollback;
    return m;
}

const sqlite3_module kModule = makeModule();

}  // namespace

void registerJetModule(sqlite3* db, JetTableSource& source) {
    const int rc = sqlite3_create_module_v2(db, "jet", &kModule, &source, nullptr);
    if (rc != SQLITE_OK)
        throw std::runtime_error(std::string("jet: cannot register the module: ") + sqlite3_errmsg(db));
}

}  // namespace jetsql
