/*
 * Builds index keys from decoded row values. rowKey() walks an index's columns, finds each one in
 * the table by column number, and appends one segment per column: text in the column's sort order,
 * Binary and GUID as binary entries, and the rest through the numeric encoder after mapping the
 * value to a KeyValue. encodeIndexKey() builds a key from values given per index column, checking
 * each value's kind first. unkeyableColumn() tells ahead of time whether a key can be built at
 * all, and keyAllNull()/keyAnyNull() report nulls, never counting a Boolean as null.
 */
#include "jet/RowKeys.h"

#include "jet/keys/BinaryKey.h"
#include "jet/keys/TextKey.h"
#include "jet/keys/IndexKey.h"
#include "jet/keys/TextKey.h"

namespace jet::keys {

namespace {

// Returns columns.size() when no column has that number; callers treat that as out of range.
size_t positionOf(const TableDef& table, uint16_t number) {
    for (size_t i = 0; i < table.columns.size(); ++i)
        if (table.columns[i].number == number) return i;
    return table.columns.size();
}

// Widens integers to int64 and Single to double, and takes Currency's units and DateTime's days;
// any other kind becomes null.
KeyValue keyValueOf(const Value& v) {
    if (auto* p = std::get_if<bool>(&v)) return *p;
    if (auto* p = std::get_if<uint8_t>(&v)) return int64_t(*p);
    if (auto* p = std::get_if<int16_t>(&v)) return int64_t(*p);
    if (auto* p = std::get_if<int32_t>(&v)) return int64_t(*p);
    if (auto* p = std::get_if<int64_t>(&v)) return *p;
    if (auto* p = std::get_if<float>(&v)) return double(*p);
    if (auto* p = std::get_if<double>(&v)) return *p;
    if (auto* p = std::get_if<Currency>(&v)) return p->units;
    if (auto* p = std::get_if<DateTime>(&v)) return p->days;
    if (auto* p = std::get_if<ComplexKey>(&v)) return int64_t(p->id);
    return std::monostate{};
}

// The type whose encoding a column's keys take: complex keys are Longs and
// BigInts Currency-sized integers to the encoding.
uint8_t keyTypeOf(const Column& c) {
    if (c.type() == ColumnType::Complex) return static_cast<uint8_t>(ColumnType::Long);
    if (c.type() == ColumnType::BigInt) return static_cast<uint8_t>(ColumnType::Currency);
    return c.typeByte;
}

// Binary and GUID keys are the general binary entry of the stored bytes.
bool binaryKeyed(const Column& c) {
    return c.type() == ColumnType::Binary || c.type() == ColumnType::Guid;
}

}  // namespace

// Jet 3 always uses the file-wide order; a column sort order of 0 also falls back to the file's
// order and version.
std::optional<TextOrder> textOrderFor(const Column& column, const Header& header) {
    if (header.version == JetVersion::Jet3) return textOrderOf(true, header.sortOrder, 0);
    if (column.sortOrder == 0) return textOrderOf(false, header.sortOrder, header.sortVersion);
    return textOrderOf(false, column.sortOrder, column.sortVersion);
}

// Returns the first index column that cannot be keyed: its name, or "#n" when the table has no
// column n. An empty result means every column can be keyed.
std::string unkeyableColumn(const TableDef& table, const RealIndex& index, const Header& header) {
    for (const IndexColumn& ic : index.columns) {
        const Column* c = table.columnByNumber(ic.columnNumber);
        if (!c) return "#" + std::to_string(ic.columnNumber);
        if (c->type() == ColumnType::Text && textOrderFor(*c, header)) continue;
        if (binaryKeyed(*c)) continue;
        if (!canEncode(keyTypeOf(*c))) return c->name;
    }
    return {};
}

std::optional<std::vector<uint8_t>> rowKey(const TableDef& table, const RealIndex& index,
                                           const std::vector<Value>& values, const Header& header) {
    std::vector<uint8_t> key;
    key.reserve(16);
    for (const IndexColumn& ic : index.columns) {
        size_t pos = positionOf(table, ic.columnNumber);
        // A column missing from the table, or values shorter than the table, gives no key.
        if (pos >= values.size()) return std::nullopt;
        const Column& c = table.columns[pos];
        const Value& v = values[pos];
        if (c.type() == ColumnType::Text) {
            const auto order = textOrderFor(c, header);
            // Without a usable text order the key cannot be built.
            if (!order) return std::nullopt;
            if (isNull(v))
                appendNullTextKey(key, ic.ascending);
            else if (const auto* text = std::get_if<std::string>(&v))
                appendTextKey(key, *text, ic.ascending, *order);
            else
                return std::nullopt;
            continue;
        }
        if (binaryKeyed(c)) {
            if (isNull(v))
                appendNullBinaryKey(key, ic.ascending);
            else if (const auto* bytes = std::get_if<Bytes>(&v))
                appendBinaryKey(key, *bytes, ic.ascending);
            else if (const auto* guid = std::get_if<Guid>(&v))
                appendBinaryKey(key, guid->bytes, ic.ascending);
            else
                return std::nullopt;
            continue;
        }
        // Everything else goes through the numeric encoder; a KeyError it throws passes to the
        // caller here.
        appendColumnKey(key, {keyTypeOf(c), ic.ascending}, keyValueOf(v));
    }
    return key;
}

std::optional<std::vector<uint8_t>> encodeIndexKey(const TableDef& table, const RealIndex& index,
                                                   const std::vector<Value>& values) {
    // Values are given one per index column, in index order rather than table order.
    if (values.size() != index.columns.size()) return std::nullopt;
    std::vector<uint8_t> key;
    for (size_t i = 0; i < values.size(); ++i) {
        const Column* c = table.columnByNumber(index.columns[i].columnNumber);
        if (!c) return std::nullopt;
        const Value& v = values[i];
        // Complex keys are Longs and BigInts Currency-sized integers to the encoding.
        uint8_t type = c->typeByte;
        bool kindFits = isNull(v);
        switch (c->type()) {
            case ColumnType::Boolean:
                kindFits = kindFits || std::holds_alternative<bool>(v);
                break;
            case ColumnType::Byte:
                kindFits = kindFits || std::holds_alternative<uint8_t>(v);
                break;
            case ColumnType::Integer:
                kindFits = kindFits || std::holds_alternative<int16_t>(v);
                break;
            case ColumnType::Long:
                kindFits = kindFits || std::holds_alternative<int32_t>(v);
                break;
            case ColumnType::Currency:
                kindFits = kindFits || std::holds_alternative<Currency>(v);
                break;
            case ColumnType::Single:
                kindFits = kindFits || std::holds_alternative<float>(v);
                break;
            case ColumnType::Double:
                kindFits = kindFits || std::holds_alternative<double>(v);
                break;
            case ColumnType::DateTime:
                // A DateTime column also accepts a plain double, which keyValueOf passes through
                // as days.
                kindFits = kindFits || std::holds_alternative<DateTime>(v) || std::holds_alternative<double>(v);
                break;
            case ColumnType::Complex:
                kindFits = kindFits || std::holds_alternative<ComplexKey>(v);
                type = static_cast<uint8_t>(ColumnType::Long);
                break;
            case ColumnType::BigInt:
                kindFits = kindFits || std::holds_alternative<int64_t>(v);
                type = static_cast<uint8_t>(ColumnType::Currency);
                break;
            // Text, Binary and other kinds cannot be keyed from values here.
            default:
                return std::nullopt;
        }
        if (!kindFits) return std::nullopt;
        try {
            appendColumnKey(key, {type, index.columns[i].ascending}, keyValueOf(v));
        } catch (const KeyError&) {
            return std::nullopt;
        }
    }
    return key;
}

bool keyAllNull(const TableDef& table, const RealIndex& index, const std::vector<Value>& values) {
    for (const IndexColumn& ic : index.columns) {
        size_t pos = positionOf(table, ic.columnNumber);
        if (pos >= values.size()) continue;
        // A Boolean column never counts as null, and columns beyond the end of values are skipped.
        if (table.columns[pos].type() == ColumnType::Boolean || !isNull(values[pos])) return false;
    }
    // An index with no columns is never all-null.
    return !index.columns.empty();
}

bool keyAnyNull(const TableDef& table, const RealIndex& index, const std::vector<Value>& values) {
    for (const IndexColumn& ic : index.columns) {
        size_t pos = positionOf(table, ic.columnNumber);
        // Only a column inside values that is not Boolean and holds null counts.
        if (pos < values.size() && table.columns[pos].type() != ColumnType::Boolean && isNull(values[pos])) return true;
    }
    return false;
}

}  // namespace jet::keys
