#include "jetsql/JetIndexPlan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "jet/IndexReader.h"
#include "jet/RowKeys.h"
#include "jet/keys/TextKey.h"
#include "jet/types/Utf8.h"
#include "jetsql/parse/AccessFunctionNames.h"
#include "jetsql/values/JetText.h"
#include "jetsql/values/SqliteValue.h"

namespace jetsql {

namespace {

using jet::ColumnType;

// Costs in units of one row read in page order by a scan. A seek goes down
// the index (its nodes mostly decoded already) and reads each row it finds
// from wherever its page lies.
constexpr double kScanSetupCost = 10;
constexpr double kRowFetchCost = 2;
constexpr double kEntryCost = 0.25;  // an index entry read without its row

double seekCost(double tableRows) {
    return 4 + std::log2(tableRows + 1) / 2;
}

bool isText(const jet::Column& c) {
    return c.type() == ColumnType::Text;
}

// How a text column's index serves the session's comparisons.
enum class TextUse {
    None,     // no known keys, or keys in another order than the session compares by
    Prefix,   // = and LIKE through the letters' key bytes shared by texts of equal weights
    Ordered,  // the session compares in this column's key order: =, ranges and LIKE
};

TextUse textUse(const jet::Column& c, const jet::Header& header) {
    const auto keys = jet::keys::textOrderFor(c, header);
    if (!keys) return TextUse::None;
    const auto session = keyOrderOf(textSortOrderOf(header));
    if (!session) return TextUse::Prefix;
    return *session == *keys ? TextUse::Ordered : TextUse::None;
}

// The letter order LIKE and the letter weights follow in the session.
JetSortOrder lettersOf(const jet::Header& header) {
    const JetSortOrder order = textSortOrderOf(header);
    return order == JetSortOrder::Turkish ? JetSortOrder::Turkish : JetSortOrder::General;
}

bool keyEncodable(const jet::Column& c, const jet::Header& header) {
    if (isText(c)) return textUse(c, header) != TextUse::None;
    switch (c.type()) {
        case ColumnType::Byte:
        case ColumnType::Integer:
        case ColumnType::Long:
        case ColumnType::BigInt:
        case ColumnType::Complex:
        case ColumnType::Currency:
        case ColumnType::Single:
        case ColumnType::Double:
        case ColumnType::DateTime:
            return true;
        default:
            return false;
    }
}

int positionOf(const jet::TableDef& table, uint16_t columnNumber) {
    for (size_t i = 0; i < table.columns.size(); ++i)
        if (table.columns[i].number == columnNumber) return static_cast<int>(i);
    return -1;
}

bool isLower(unsigned char op) {
    return op == SQLITE_INDEX_CONSTRAINT_GT || op == SQLITE_INDEX_CONSTRAINT_GE;
}
bool isUpper(unsigned char op) {
    return op == SQLITE_INDEX_CONSTRAINT_LT || op == SQLITE_INDEX_CONSTRAINT_LE;
}

// The first usable constraint on column `position` that `accept` takes.
template <typename Accept>
int findConstraint(const sqlite3_index_info* info, int position, Accept accept) {
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.usable && c.iColumn == position && accept(c.op)) return i;
    }
    return -1;
}

struct Candidate {
    double cost;
    double rows;
    IndexPlan plan;
    std::vector<int> constraints;  // in argv order
    bool unique = false;
    bool ordered = false;  // yields the rows in the order ORDER BY asks
};

// How a value bounds or matches a key column.
enum class Fit { Exact, NoRows, Unbounded };

struct KeyValue {
    Fit fit = Fit::Exact;
    jet::Value value;
    bool rounded = false;  // the key is the bound moved inwards to the column's values
};

enum class Use { Equal, Low, High };

// Whole-number columns: the value rounded towards the inside of the range.
KeyValue wholeKey(double d, Use use, int64_t low, int64_t high, ColumnType type) {
    double r = d;
    if (use == Use::Low)
        r = std::ceil(d);
    else if (use == Use::High)
        r = std::floor(d);
    else if (r != std::floor(r))
        return {Fit::NoRows, {}};
    if (r < static_cast<double>(low)) return {use == Use::High || use == Use::Equal ? Fit::NoRows : Fit::Unbounded, {}};
    if (r > static_cast<double>(high)) return {use == Use::Low || use == Use::Equal ? Fit::NoRows : Fit::Unbounded, {}};
    const auto n = static_cast<int64_t>(r);
    const bool rounded = r != d;
    switch (type) {
        case ColumnType::Byte:
            return {Fit::Exact, static_cast<uint8_t>(n), rounded};
        case ColumnType::Integer:
            return {Fit::Exact, static_cast<int16_t>(n), rounded};
        case ColumnType::Long:
            return {Fit::Exact, static_cast<int32_t>(n), rounded};
        case ColumnType::Complex:
            return {Fit::Exact, jet::ComplexKey{static_cast<int32_t>(n)}, rounded};
        case ColumnType::Currency:
            return {Fit::Exact, jet::Currency{n}, rounded};
        default:
            return {Fit::Exact, n, rounded};
    }
}

// Currency: SQLite sees a stored amount of k units as the double k / 10000.0,
// and d * 10000.0 carries rounding error (0.07 gives 700.0000000000001). The
// key is therefore found on those doubles: for Equal the units whose double
// is d, for Low the smallest units whose double is >= d, for High the largest
// whose double is <= d. Bounds stay inclusive; SQLite checks every row again.
KeyValue currencyKey(double d, Use use) {
    constexpr double kLimit = static_cast<double>(INT64_MAX / 2);
    const double units = d * 10000.0;
    if (!(std::fabs(units) < kLimit)) return wholeKey(units, use, INT64_MIN / 2, INT64_MAX / 2, ColumnType::Currency);
    auto shown = [](int64_t k) { return static_cast<double>(k) / 10000.0; };
    int64_t k = std::llround(units);
    if (use == Use::Equal) {
        for (const int64_t c : {k, k - 1, k + 1})
            if (shown(c) == d) return {Fit::Exact, jet::Currency{c}};
        return {Fit::NoRows, {}};
    }
    // Far from zero one double spans many units; the walk ends within that span.
    if (use == Use::Low) {
        while (shown(k - 1) >= d) --k;
        while (shown(k) < d) ++k;
    } else {
        while (shown(k + 1) <= d) ++k;
        while (shown(k) > d) --k;
    }
    return {Fit::Exact, jet::Currency{k}, true};
}

KeyValue keyValue(const jet::Column& column, sqlite3_value* v, Use use) {
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) return {Fit::NoRows, {}};
    std::optional<double> number;
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        number = sqlite3_value_double(v);
    else if (type == SQLITE_TEXT)
        number = value::parseNumber(value::textView(v));
    if (!number || !std::isfinite(*number)) return {use == Use::Equal ? Fit::NoRows : Fit::Unbounded, {}};
    const double d = *number;
    if (type == SQLITE_INTEGER && (column.type() == ColumnType::Long || column.type() == ColumnType::BigInt)) {
        const int64_t n = sqlite3_value_int64(v);
        if (column.type() == ColumnType::BigInt) return {Fit::Exact, n};
        return wholeKey(static_cast<double>(n), use, INT32_MIN, INT32_MAX, column.type());
    }
    switch (column.type()) {
        case ColumnType::Byte:
            return wholeKey(d, use, 0, 255, column.type());
        case ColumnType::Integer:
            return wholeKey(d, use, INT16_MIN, INT16_MAX, column.type());
        case ColumnType::Long:
        case ColumnType::Complex:
            return wholeKey(d, use, INT32_MIN, INT32_MAX, column.type());
        case ColumnType::BigInt:
            return wholeKey(d, use, std::numeric_limits<int64_t>::min() / 2, std::numeric_limits<int64_t>::max() / 2,
                            column.type());
        case ColumnType::Currency:
            return currencyKey(d, use);
        case ColumnType::Single: {
            const auto f = static_cast<float>(d);
            if (static_cast<double>(f) == d) return {Fit::Exact, f};
            return {use == Use::Equal ? Fit::NoRows : Fit::Unbounded, {}};
        }
        case ColumnType::Double:
            return {Fit::Exact, d};
        case ColumnType::DateTime:
            return {Fit::Exact, jet::DateTime{d}};
        default:
            return {Fit::Unbounded, {}};
    }
}

bool prefixGreater(const std::vector<uint8_t>& key, const std::vector<uint8_t>& bound) {
    const size_t n = std::min(key.size(), bound.size());
    return std::lexicographical_compare(bound.begin(), bound.end(), key.begin(), key.begin() + static_cast<long>(n));
}

// The text every text matching an Access LIKE pattern starts with: its
// characters up to the first wildcard; a class of one character ([*], [a])
// stands for that character.
std::string likePrefix(std::string_view pattern) {
    std::string prefix;
    for (size_t i = 0; i < pattern.size();) {
        const char32_t cp = jet::utf8::decode(pattern, i);
        if (cp == U'*' || cp == U'%' || cp == U'?' || cp == U'_' || cp == U'#') break;
        if (cp == U'[') {
            if (i >= pattern.size()) break;
            size_t j = i;
            const char32_t member = jet::utf8::decode(pattern, j);
            if (member == U'!' || member == U']' || j >= pattern.size() || pattern[j] != ']') break;
            jet::utf8::append(prefix, member);
            i = j + 1;
            continue;
        }
        jet::utf8::append(prefix, cp);
    }
    return prefix;
}

// The rows whose key starts with `prefix`, in index order.
std::vector<jet::RowId> rowsStartingWith(const std::vector<uint8_t>& prefix, jet::IndexReader& reader) {
    std::vector<jet::RowId> rows;
    reader.seek(prefix);
    while (reader.next()) {
        const std::vector<uint8_t>& key = reader.entry().key;
        if (key.size() < prefix.size() || !std::equal(prefix.begin(), prefix.end(), key.begin())) break;
        rows.push_back(reader.entry().row);
    }
    return rows;
}

// The key bytes every text the session holds equal to `text` starts its part
// with: all its letters' key bytes where the session compares in key order,
// else those of its characters up to the first one whose equals by weight
// are keyed apart.
std::vector<uint8_t> equalTextPrefix(const jet::Header& header, const jet::Column& column, std::string_view text,
                                     bool ascending) {
    const jet::keys::TextOrder keys = *jet::keys::textOrderFor(column, header);
    if (textUse(column, header) == TextUse::Ordered) {
        std::vector<uint8_t> out;
        jet::keys::appendTextKeyPrefix(out, text, ascending, keys);
        return out;
    }
    return sameWeightKeyPrefix(text, lettersOf(header), keys, ascending);
}

// Rows whose key starts with the parts of `leading` (the values of the
// columns before `column`) and the key bytes every text equal to `v` starts
// with: a superset of the rows whose text equals v, which SQLite checks again.
std::vector<jet::RowId> rowsOfTextPrefix(jet::Database& db, const jet::TableDef& table, const jet::RealIndex& real,
                                         const std::vector<jet::Value>& leading, const jet::Column& column,
                                         sqlite3_value* v, jet::IndexReader& reader) {
    if (sqlite3_value_type(v) == SQLITE_NULL) return {};
    jet::RealIndex before = real;
    before.columns.resize(leading.size());
    auto prefix = jet::keys::encodeIndexKey(table, before, leading);
    if (!prefix) return {};
    const auto text = equalTextPrefix(db.header(), column, value::textView(v), real.columns[leading.size()].ascending);
    prefix->insert(prefix->end(), text.begin(), text.end());
    return rowsStartingWith(*prefix, reader);
}

// True when SQLite compares constraint i with the JETTEXT collation.
bool comparesAsJetText(sqlite3_index_info* info, int i) {
    const char* name = sqlite3_vtab_collation(info, i);
    return name && std::string_view(name) == kCollation;
}

bool isWholeNumber(const jet::Column& c) {
    return c.type() == ColumnType::Byte || c.type() == ColumnType::Integer || c.type() == ColumnType::Long;
}

// True when the columns the statement uses (colUsed) are all among the
// first `fixed` key columns at `positions`, none of them text (a text key
// does not give back the text).
bool fixesEveryUsedColumn(const jet::TableDef& table, const std::vector<int>& positions, size_t fixed,
                          sqlite3_uint64 colUsed) {
    sqlite3_uint64 keyColumns = 0;
    for (size_t i = 0; i < fixed; ++i) {
        const int p = positions[i];
        if (p >= 63 || isText(table.columns[static_cast<size_t>(p)])) return false;
        keyColumns |= sqlite3_uint64{1} << p;
    }
    return (colUsed & ~keyColumns) == 0;
}

}  // namespace

int IndexPlan::encode() const {
    return static_cast<int>(kind) | (hasLow ? 0x10 : 0) | (hasHigh ? 0x20 : 0) | (lowExclusive ? 0x40 : 0) |
           (highExclusive ? 0x80 : 0) | (ordered ? 0x100 : 0) | (descending ? 0x200 : 0) | (keyOnly ? 0x400 : 0) | ((index + 1) << 11);
}

IndexPlan IndexPlan::decode(int idxNum) {
    IndexPlan p;
    p.kind = static_cast<PlanKind>(idxNum & 0x0F);
    p.hasLow = idxNum & 0x10;
    p.hasHigh = idxNum & 0x20;
    p.lowExclusive = idxNum & 0x40;
    p.highExclusive = idxNum & 0x80;
    p.ordered = idxNum & 0x100;
    p.descending = idxNum & 0x200;
    p.keyOnly = idxNum & 0x400;
    p.index = (idxNum >> 11) - 1;
    return p;
}

std::vector<double> sampleRowsPerKey(jet::Database& db, const jet::TableDef& table) {
    constexpr size_t kSample = 512;
    std::vector<double> out;
    for (const jet::Index& index : table.indexes) {
        const jet::RealIndex& real = table.realIndexOf(index);
        if (table.isUnique(index) || real.rootPage == 0 || table.rowCount == 0) {
            out.push_back(1);
            continue;
        }
        jet::IndexReader reader(db.file(), db.layout(), table, index);
        size_t entries = 0, keys = 0;
        std::vector<uint8_t> last;
        while (entries < kSample && reader.next()) {
            const auto& key = reader.entry().key;
            if (entries++ == 0 || key != last) {
                ++keys;
                last = key;
            }
        }
        out.push_back(keys ? std::max(1.0, double(entries) / double(keys)) : 1.0);
    }
    return out;
}

void planIndex(const jet::TableDef& table, const jet::Header& header, const std::vector<double>& rowsPerKey,
               sqlite3_index_info* info) {
    const double n = std::max<double>(table.rowCount, 1);
    const double seek = seekCost(n);
    auto lookup = [&](double rows) { return seek + rows * kRowFetchCost; };
    // Rows an equality on the first `columns` of an index's `total` finds:
    // the sampled rows per whole key, and four times more for each column
    // left out.
    auto equalRows = [&](size_t k, size_t columns, size_t total) {
        double rows = k < rowsPerKey.size() ? rowsPerKey[k] : 10;
        for (size_t i = columns; i < total; ++i) rows *= 4;
        return std::clamp(rows, 1.0, n);
    };
    // ORDER BY (or GROUP BY) on one column, which the first column of an
    // index gives; a plan that gives it spares SQLite a sort.
    int orderColumn = -1;
    bool orderDescending = false;
    if (info->nOrderBy == 1 && info->aOrderBy[0].iColumn >= 0) {
        orderColumn = info->aOrderBy[0].iColumn;
        orderDescending = info->aOrderBy[0].desc;
    }
    double limit = n;  // rows a TOP lets SQLite stop after, when it tells
    for (int i = 0; i < info->nConstraint; ++i) {
        sqlite3_value* v = nullptr;
        if (info->aConstraint[i].op == SQLITE_INDEX_CONSTRAINT_LIMIT &&
            sqlite3_vtab_rhs_value(info, i, &v) == SQLITE_OK && v && sqlite3_value_type(v) == SQLITE_INTEGER)
            limit = std::clamp(static_cast<double>(sqlite3_value_int64(v)), 1.0, n);
    }
    auto withSort = [&](const Candidate& c) {
        return c.cost + (orderColumn < 0 || c.ordered ? 0 : c.rows * std::log2(c.rows + 2) / 16);
    };
    Candidate best{kScanSetupCost + n, n, IndexPlan{}, {}};
    auto consider = [&](Candidate c) {
        if (withSort(c) < withSort(best)) best = std::move(c);
    };
    auto anyIn = [&](const std::vector<int>& constraints) {
        return std::any_of(constraints.begin(), constraints.end(), [&](int c) { return sqlite3_vtab_in(info, c, -1); });
    };

    const int rowidEq = findConstraint(info, -1, [](unsigned char op) { return op == SQLITE_INDEX_CONSTRAINT_EQ; });
    if (rowidEq >= 0) consider({lookup(1) - 1, 1, IndexPlan{PlanKind::Rowid}, {rowidEq}, true});

    for (size_t k = 0; k < table.indexes.size(); ++k) {
        const jet::Index& index = table.indexes[k];
        const jet::RealIndex& real = table.realIndexOf(index);
        if (real.columns.empty() || real.rootPage == 0) continue;
        std::vector<int> positions;
        for (const jet::IndexColumn& ic : real.columns) {
            const int p = positionOf(table, ic.columnNumber);
            if (p < 0 || !keyEncodable(table.columns[static_cast<size_t>(p)], header)) break;
            positions.push_back(p);
        }
        if (positions.size() != real.columns.size()) continue;
        const jet::Column& first = table.columns[static_cast<size_t>(positions[0])];
        // Text keys may set apart texts the session holds equal: only other
        // keys give an order.
        const bool orders = orderColumn == positions[0] && !isText(first);
        // An ordered walk whose statement uses only a whole-number first
        // key column takes its values from the entries' keys.
        const bool walkKeyOnly = isWholeNumber(first) && fixesEveryUsedColumn(table, positions, 1, info->colUsed);
        auto walkCost = [&](double rows) { return walkKeyOnly ? seek + rows * kEntryCost : lookup(rows); };
        if (orders && !real.ignoreNulls()) {
            // The whole index walked in its order.
            IndexPlan walk{PlanKind::Range, static_cast<int>(k)};
            walk.ordered = true;
            walk.descending = orderDescending == real.columns[0].ascending;
            walk.keyOnly = walkKeyOnly;
            consider({walkCost(limit), n, walk, {}, false, true});
        }
        // Equality up to the first text column is enough: the seek reads the
        // entries that start with that column's key bytes.
        size_t needed = positions.size();
        for (size_t i = 0; i < positions.size(); ++i)
            if (isText(table.columns[static_cast<size_t>(positions[i])])) {
                needed = i + 1;
                break;
            }

        std::vector<int> equal;
        for (int p : positions) {
            const int c = findConstraint(info, p, [](unsigned char op) { return op == SQLITE_INDEX_CONSTRAINT_EQ; });
            if (c < 0) break;
            equal.push_back(c);
        }
        const IndexPlan base{PlanKind::Equal, static_cast<int>(k)};
        if (equal.size() >= needed) {
            equal.resize(needed);
            const bool unique = table.isUnique(index) && needed == positions.size();
            const double rows = unique ? 1 : equalRows(k, needed, positions.size());
            IndexPlan plan = base;
            plan.keyOnly = fixesEveryUsedColumn(table, positions, needed, info->colUsed);
            consider({plan.keyOnly ? seek + rows * kEntryCost : lookup(rows), rows, plan, equal, unique,
                      orders && !anyIn(equal)});
            continue;
        }
        if (isText(first)) {
            const int like =
                findConstraint(info, positions[0], [](unsigned char op) { return op == SQLITE_INDEX_CONSTRAINT_LIKE; });
            sqlite3_value* pattern = nullptr;
            const bool known = like >= 0 && sqlite3_vtab_rhs_value(info, like, &pattern) == SQLITE_OK && pattern;
            if (like >= 0 && !(known && likePrefix(value::textView(pattern)).empty())) {
                IndexPlan prefix = base;
                prefix.kind = PlanKind::Prefix;
                const double rows = std::max(1.0, n / 8);
                consider({lookup(rows), rows, prefix, {like}});
            }
            if (textUse(first, header) != TextUse::Ordered) continue;
        }
        if (!real.columns[0].ascending) continue;
        IndexPlan range = base;
        range.kind = PlanKind::Range;
        std::vector<int> args;
        if (!equal.empty()) {
            // Equal on a leading column of a longer key: both bounds from one value.
            range.hasLow = range.hasHigh = true;
            args.push_back(equal[0]);
            const double rows = equalRows(k, 1, positions.size());
            consider({lookup(rows), rows, range, args, false, orders && !anyIn(args)});
            continue;
        }
        // Text bounds count only in the collation whose order the keys follow.
        const bool text = isText(first);
        auto bound = [&](bool lower) {
            for (int i = 0; i < info->nConstraint; ++i) {
                const auto& c = info->aConstraint[i];
                if (c.usable && c.iColumn == positions[0] && (lower ? isLower(c.op) : isUpper(c.op)) &&
                    (!text || comparesAsJetText(info, i)))
                    return i;
            }
            return -1;
        };
        const int low = bound(true);
        const int high = bound(false);
        if (low < 0 && high < 0) continue;
        if (low >= 0) {
            range.hasLow = true;
            range.lowExclusive = info->aConstraint[low].op == SQLITE_INDEX_CONSTRAINT_GT;
            args.push_back(low);
        }
        if (high >= 0) {
            range.hasHigh = true;
            range.highExclusive = info->aConstraint[high].op == SQLITE_INDEX_CONSTRAINT_LT;
            args.push_back(high);
        }
        const double rows = std::max(1.0, (low >= 0 && high >= 0) ? n / 16 : n / 4);
        consider({lookup(rows), rows, range, args});
        if (orders) {
            range.ordered = true;
            range.descending = orderDescending;
            // A walk backwards from a high bound collects rows, not keys.
            range.keyOnly = walkKeyOnly && !(range.descending && range.hasHigh);
            consider({range.keyOnly ? walkCost(std::min(rows, limit)) : lookup(std::min(rows, limit)), rows, range,
                      args, false, true});
        }
    }

    for (size_t i = 0; i < best.constraints.size(); ++i) {
        info->aConstraintUsage[best.constraints[i]].argvIndex = static_cast<int>(i) + 1;
        info->aConstraintUsage[best.constraints[i]].omit = 0;
    }
    if (best.unique) info->idxFlags |= SQLITE_INDEX_SCAN_UNIQUE;
    info->orderByConsumed = orderColumn >= 0 && best.ordered;
    info->idxNum = best.plan.encode();
    info->estimatedCost = best.cost;
    info->estimatedRows = static_cast<sqlite3_int64>(best.rows);
}

namespace {

bool prefixEquals(const std::vector<uint8_t>& key, const std::vector<uint8_t>& bound) {
    return key.size() >= bound.size() && std::equal(bound.begin(), bound.end(), key.begin());
}

}  // namespace

bool RangeBounds::before(const std::vector<uint8_t>& key) const {
    return low && (std::lexicographical_compare(key.begin(), key.end(), low->begin(), low->end()) ||
                   (lowExclusive && prefixEquals(key, *low)));
}

bool RangeBounds::after(const std::vector<uint8_t>& key) const {
    return high && (prefixGreater(key, *high) || (highExclusive && prefixEquals(key, *high)));
}

std::optional<std::vector<jet::Value>> keyOnlyRow(const jet::TableDef& table, const IndexPlan& plan, int argc,
                                                  sqlite3_value** argv) {
    const jet::RealIndex& real = table.realIndexOf(table.indexes.at(static_cast<size_t>(plan.index)));
    std::vector<jet::Value> row(table.columns.size());
    for (int i = 0; i < argc && static_cast<size_t>(i) < real.columns.size(); ++i) {
        const int p = positionOf(table, real.columns[static_cast<size_t>(i)].columnNumber);
        if (p < 0) return std::nullopt;
        KeyValue kv = keyValue(table.columns[static_cast<size_t>(p)], argv[i], Use::Equal);
        if (kv.fit != Fit::Exact) return std::nullopt;
        row[static_cast<size_t>(p)] = std::move(kv.value);
    }
    return row;
}

jet::Value firstKeyValue(const jet::TableDef& table, const IndexPlan& plan, const std::vector<uint8_t>& key) {
    const jet::IndexColumn& keyColumn =
        table.realIndexOf(table.indexes.at(static_cast<size_t>(plan.index))).columns.at(0);
    const ColumnType type = table.columnByNumber(keyColumn.columnNumber)->type();
    const size_t bytes = type == ColumnType::Byte ? 1 : type == ColumnType::Integer ? 2 : 4;
    // A part starts with its flag byte: 0x7F (0x80 descending) before a value.
    if (key.size() < bytes + 1 || key[0] != (keyColumn.ascending ? 0x7F : 0x80)) return {};
    uint32_t bits = 0;
    for (size_t i = 1; i <= bytes; ++i)
        bits = (bits << 8) | static_cast<uint8_t>(keyColumn.ascending ? key[i] : ~key[i]);
    switch (type) {
        case ColumnType::Byte:
            return static_cast<uint8_t>(bits);
        case ColumnType::Integer:
            return static_cast<int16_t>(bits ^ 0x8000u);
        default:
            return static_cast<int32_t>(bits ^ 0x80000000u);
    }
}

std::optional<RangeBounds> rangeBounds(jet::Database& db, const jet::TableDef& table, const IndexPlan& plan, int argc,
                                       sqlite3_value** argv) {
    const jet::RealIndex& real = table.realIndexOf(table.indexes.at(static_cast<size_t>(plan.index)));
    auto columnAt = [&](size_t i) -> const jet::Column& { return *table.columnByNumber(real.columns[i].columnNumber); };
    RangeBounds out;
    auto& low = out.low;
    auto& high = out.high;
    auto& lowExclusive = out.lowExclusive;
    auto& highExclusive = out.highExclusive;
    // Range over the first key column: keys compared on that column's part only.
    jet::RealIndex first = real;
    first.columns.resize(1);
    int arg = 0;
    for (const bool isLow : {true, false}) {
        if (!(isLow ? plan.hasLow : plan.hasHigh)) continue;
        if (arg >= argc) break;
        sqlite3_value* v = argv[(argc == 1) ? 0 : arg++];
        if (isText(columnAt(0))) {
            // The letters' key bytes of the bound: every text the collation
            // puts at or past a low bound has letter bytes at or past these,
            // and every text at or before a high bound has its part start
            // at or before them followed by the end of the letters.
            if (sqlite3_value_type(v) == SQLITE_NULL) return std::nullopt;
            if (sqlite3_value_type(v) != SQLITE_TEXT) continue;
            const jet::keys::TextOrder keys = *jet::keys::textOrderFor(columnAt(0), db.header());
            std::vector<uint8_t> bytes;
            jet::keys::appendTextKeyPrefix(bytes, value::textView(v), true, keys);
            if (!isLow) {
                // A letter byte no greater than the end of the letters (a few
                // rare signs have one) could let a shorter text's key pass the
                // bound: such a high bound is left out.
                const uint8_t end = jet::keys::lettersEndMax(keys);
                if (std::any_of(bytes.begin() + 1, bytes.end(), [end](uint8_t b) { return b <= end; })) continue;
                bytes.push_back(end);
            }
            (isLow ? low : high) = std::move(bytes);
            continue;
        }
        KeyValue kv = keyValue(columnAt(0), v, isLow ? Use::Low : Use::High);
        if (kv.fit == Fit::NoRows) return std::nullopt;
        if (kv.fit == Fit::Unbounded) continue;
        (isLow ? low : high) = jet::keys::encodeIndexKey(table, first, {kv.value});
        (isLow ? lowExclusive : highExclusive) = !kv.rounded && (isLow ? plan.lowExclusive : plan.highExclusive);
    }
    return out;
}

namespace {

std::vector<jet::RowId> rowsInIndexOrder(jet::Database& db, const jet::TableDef& table, const IndexPlan& plan, int argc,
                                         sqlite3_value** argv, jet::IndexReader& reader) {
    const jet::Index& index = table.indexes.at(static_cast<size_t>(plan.index));
    const jet::RealIndex& real = table.realIndexOf(index);
    auto columnAt = [&](size_t i) -> const jet::Column& { return *table.columnByNumber(real.columns[i].columnNumber); };

    if (plan.kind == PlanKind::Equal) {
        std::vector<jet::Value> values;
        for (int i = 0; i < argc; ++i) {
            const jet::Column& column = columnAt(static_cast<size_t>(i));
            if (isText(column)) return rowsOfTextPrefix(db, table, real, values, column, argv[i], reader);
            KeyValue kv = keyValue(column, argv[i], Use::Equal);
            if (kv.fit != Fit::Exact) return {};
            values.push_back(std::move(kv.value));
        }
        auto key = jet::keys::encodeIndexKey(table, real, values);
        if (!key) return {};
        return reader.find(*key);
    }

    if (plan.kind == PlanKind::Prefix) {
        if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) return {};
        const jet::Column& column = columnAt(0);
        const std::string prefix = likePrefix(value::textView(argv[0]));
        return rowsStartingWith(
            sameWeightKeyPrefix(prefix, lettersOf(db.header()), *jet::keys::textOrderFor(column, db.header()),
                                real.columns[0].ascending),
            reader);
    }

    const auto bounds = rangeBounds(db, table, plan, argc, argv);
    if (!bounds) return {};
    std::vector<jet::RowId> rows;
    reader.seek(bounds->low ? *bounds->low : std::vector<uint8_t>{});
    while (reader.next()) {
        const jet::IndexEntry& e = reader.entry();
        if (bounds->after(e.key)) break;
        if (!bounds->before(e.key)) rows.push_back(e.row);
    }
    return rows;
}

}  // namespace

OrderedRows::OrderedRows(jet::Database& db, const jet::TableDef& table, const IndexPlan& plan, int argc,
                         sqlite3_value** argv, jet::IndexReader& reader)
    : reader_(reader), bounds_(rangeBounds(db, table, plan, argc, argv)), descending_(plan.descending) {
    if (!bounds_) return;
    if (!descending_) {
        reader_.seek(bounds_->low ? *bounds_->low : std::vector<uint8_t>{});
    } else if (bounds_->high) {
        collected_ = rowsInIndexOrder(db, table, plan, argc, argv, reader);
        fromCollected_ = true;
    } else {
        reader_.seekEnd();
    }
}

bool OrderedRows::next(jet::RowId& row) {
    if (!bounds_) return false;
    if (fromCollected_) {
        if (collected_.empty()) return false;
        row = collected_.back();
        collected_.pop_back();
        return true;
    }
    if (descending_) {
        if (reader_.previous() && !bounds_->before(reader_.entry().key)) {
            row = reader_.entry().row;
            return true;
        }
        bounds_.reset();
        return false;
    }
    while (reader_.next()) {
        const jet::IndexEntry& e = reader_.entry();
        if (bounds_->after(e.key)) break;
        if (bounds_->before(e.key)) continue;
        row = e.row;
        return true;
    }
    bounds_.reset();
    return false;
}

std::vector<jet::RowId> rowsOfPlan(jet::Database& db, const jet::TableDef& table, const IndexPlan& plan, int argc,
                                   sqlite3_value** argv, jet::IndexReader& reader) {
    // Page order: each data page is read once, however the keys scatter the rows.
    std::vector<jet::RowId> rows = rowsInIndexOrder(db, table, plan, argc, argv, reader);
    std::sort(rows.begin(), rows.end(),
              [](const jet::RowId& a, const jet::RowId& b) { return a.packed() < b.packed(); });
    return rows;
}

std::string accessTermsOf(const jet::TableDef& table, const IndexPlan& plan) {
    auto name = [&] { return table.indexes.at(static_cast<size_t>(plan.index)).name; };
    switch (plan.kind) {
        case PlanKind::Scan:
            return "read whole";
        case PlanKind::Rowid:
            return "seek by row";
        case PlanKind::Equal:
            return "seek index " + name() + " (=)" + (plan.keyOnly ? ", entries only" : "");
        case PlanKind::Range: {
            if (plan.hasLow && plan.hasHigh && !plan.lowExclusive && !plan.highExclusive && plan.index >= 0 &&
                table.realIndexOf(table.indexes.at(static_cast<size_t>(plan.index))).columns.size() > 1)
                return "range of index " + name() + " (first column = or between)";
            std::string bounds;
            if (plan.hasLow) bounds = plan.lowExclusive ? ">" : ">=";
            if (plan.hasHigh) bounds += std::string(bounds.empty() ? "" : " and ") + (plan.highExclusive ? "<" : "<=");
            const std::string only = plan.keyOnly ? ", entries only" : "";
            if (bounds.empty())
                return std::string("every entry of index ") + name() + (plan.descending ? ", backwards" : "") + only;
            return "range of index " + name() + " (" + bounds + ")" +
                   (plan.ordered ? (plan.descending ? ", backwards" : ", in key order") : "") + only;
        }
        case PlanKind::Prefix:
            return "LIKE prefix through index " + name();
    }
    return "";
}

}  // namespace jetsql
