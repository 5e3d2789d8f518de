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

constexpr double kScanSetupCost = 10;
constexpr double kLookupCost = 2;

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

}  // namespace

int IndexPlan::encode() const {
    return static_cast<int>(kind) | (hasLow ? 0x10 : 0) | (hasHigh ? 0x20 : 0) | (lowExclusive ? 0x40 : 0) |
           (highExclusive ? 0x80 : 0) | ((index + 1) << 8);
}

IndexPlan IndexPlan::decode(int idxNum) {
    IndexPlan p;
    p.kind = static_cast<PlanKind>(idxNum & 0x0F);
    p.hasLow = idxNum & 0x10;
    p.hasHigh = idxNum & 0x20;
    p.lowExclusive = idxNum & 0x40;
    p.highExclusive = idxNum & 0x80;
    p.index = (idxNum >> 8) - 1;
    return p;
}

void planIndex(const jet::TableDef& table, const jet::Header& header, sqlite3_index_info* info) {
    const double n = std::max<double>(table.rowCount, 1);
    Candidate best{kScanSetupCost + n, n, IndexPlan{}, {}};
    auto consider = [&](Candidate c) {
        if (c.cost < best.cost) best = std::move(c);
    };

    const int rowidEq = findConstraint(info, -1, [](unsigned char op) { return op == SQLITE_INDEX_CONSTRAINT_EQ; });
    if (rowidEq >= 0) consider({1, 1, IndexPlan{PlanKind::Rowid}, {rowidEq}, true});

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
            const double rows = unique ? 1 : std::max(1.0, n / 10);
            consider({kLookupCost + rows, rows, base, equal, unique});
            continue;
        }
        const jet::Column& first = table.columns[static_cast<size_t>(positions[0])];
        if (isText(first)) {
            const int like =
                findConstraint(info, positions[0], [](unsigned char op) { return op == SQLITE_INDEX_CONSTRAINT_LIKE; });
            sqlite3_value* pattern = nullptr;
            const bool known = like >= 0 && sqlite3_vtab_rhs_value(info, like, &pattern) == SQLITE_OK && pattern;
            if (like >= 0 && !(known && likePrefix(value::textView(pattern)).empty())) {
                IndexPlan prefix = base;
                prefix.kind = PlanKind::Prefix;
                const double rows = std::max(1.0, n / 8);
                consider({kLookupCost + 1.5 * rows, rows, prefix, {like}});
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
            const double rows = std::max(1.0, n / 10);
            consider({kLookupCost + 1.5 * rows, rows, range, args});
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
        consider({kLookupCost + 1.5 * rows, rows, range, args});
    }

    for (size_t i = 0; i < best.constraints.size(); ++i) {
        info->aConstraintUsage[best.constraints[i]].argvIndex = static_cast<int>(i) + 1;
        info->aConstraintUsage[best.constraints[i]].omit = 0;
    }
    info->idxNum = best.plan.encode();
    info->estimatedCost = best.cost;
    info->estimatedRows = static_cast<sqlite3_int64>(best.rows);
}

namespace {

std::vector<jet::RowId> rowsInIndexOrder(jet::Database& db, const jet::TableDef& table, const IndexPlan& plan, int argc,
                                         sqlite3_value** argv) {
    const jet::Index& index = table.indexes.at(static_cast<size_t>(plan.index));
    const jet::RealIndex& real = table.realIndexOf(index);
    auto columnAt = [&](size_t i) -> const jet::Column& { return *table.columnByNumber(real.columns[i].columnNumber); };
    jet::IndexReader reader(db.file(), db.layout(), table, index);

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

    // Range over the first key column: keys compared on that column's part only.
    jet::RealIndex first = real;
    first.columns.resize(1);
    std::optional<std::vector<uint8_t>> low, high;
    bool lowExclusive = false, highExclusive = false;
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
            if (sqlite3_value_type(v) == SQLITE_NULL) return {};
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
        if (kv.fit == Fit::NoRows) return {};
        if (kv.fit == Fit::Unbounded) continue;
        (isLow ? low : high) = jet::keys::encodeIndexKey(table, first, {kv.value});
        (isLow ? lowExclusive : highExclusive) = !kv.rounded && (isLow ? plan.lowExclusive : plan.highExclusive);
    }
    auto prefixEquals = [](const std::vector<uint8_t>& key, const std::vector<uint8_t>& bound) {
        return key.size() >= bound.size() && std::equal(bound.begin(), bound.end(), key.begin());
    };
    std::vector<jet::RowId> rows;
    if (low) reader.seek(*low);
    while (reader.next()) {
        const jet::IndexEntry& e = reader.entry();
        if (high && (prefixGreater(e.key, *high) || (highExclusive && prefixEquals(e.key, *high)))) break;
        if (low && (std::lexicographical_compare(e.key.begin(), e.key.end(), low->begin(), low->end()) ||
                    (lowExclusive && prefixEquals(e.key, *low))))
            continue;
        rows.push_back(e.row);
    }
    return rows;
}

}  // namespace

std::vector<jet::RowId> rowsOfPlan(jet::Database& db, const jet::TableDef& table, const IndexPlan& plan, int argc,
                                   sqlite3_value** argv) {
    // Page order: each data page is read once, however the keys scatter the rows.
    std::vector<jet::RowId> rows = rowsInIndexOrder(db, table, plan, argc, argv);
    std::sort(rows.begin(), rows.end(),
              [](const jet::RowId& a, const jet::RowId& b) { return a.packed() < b.packed(); });
    return rows;
}

std::string describePlan(const jet::TableDef& table, const IndexPlan& plan) {
    switch (plan.kind) {
        case PlanKind::Scan:
            return "scan";
        case PlanKind::Rowid:
            return "rowid";
        case PlanKind::Equal:
            return "index " + table.indexes.at(static_cast<size_t>(plan.index)).name + " (=)";
        case PlanKind::Range:
            return "index " + table.indexes.at(static_cast<size_t>(plan.index)).name + " (range)";
        case PlanKind::Prefix:
            return "index " + table.indexes.at(static_cast<size_t>(plan.index)).name + " (like)";
    }
    return "";
}

}  // namespace jetsql
