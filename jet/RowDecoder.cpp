/*
 * Decodes a row in two steps. crack() reads the column count, places the null mask, the fixed area
 * and the variable-offset table, and keeps those bounds in members. extentOf() then uses those
 * members to find each column's bytes, and the convert functions turn the bytes into Values. Every
 * public entry calls crack() first, so the members always describe the row passed last. decode()
 * takes fast paths for Boolean, common fixed-size numbers and Text, reusing the storage the output
 * slots already hold.
 */
#include "jet/RowDecoder.h"

#include <cstring>
#include <string>

#include "jet/CalculatedValue.h"
#include "jet/JetError.h"
#include "jet/LongValue.h"
#include "jet/PageFile.h"
#include "jet/StoredExtDateTime.h"
#include "jet/TextCodec.h"

namespace jet {

namespace {

// Assembles a little-endian 32-bit value, byte 0 lowest.
uint32_t get32le(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t get64le(const uint8_t* p) {
    return uint64_t(get32le(p)) | uint64_t(get32le(p + 4)) << 32;
}
double doubleOf(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// A stored Numeric is one sign byte followed by four 32-bit words.
constexpr size_t kNumericSize = 17;

}  // namespace

RowDecoder::RowDecoder(PageFile& file, const Layout& layout, const TextCodec& codec, const TableDef& table)
    : file_(file), layout_(layout), codec_(codec), table_(table) {}

void RowDecoder::crack(const ByteView& row) {
    const size_t n = row.size();
    const size_t counter = layout_.rowCounterSize;
    // The layout sets whether the count is one byte or two.
    columnCount_ = counter == 1 ? row.u8(0) : row.u16(0);
    // One mask bit per column, rounded up: 9 columns need 2 bytes.
    const size_t maskLen = (columnCount_ + 7) / 8;
    if (maskLen + counter > n)
        row.corrupt("a row of table '" + table_.name + "' is " + std::to_string(n) + " bytes, too short for " +
                    std::to_string(columnCount_) + " columns");
    nullMaskStart_ = n - maskLen;
    fixedStart_ = counter;
    varOffsets_.clear();
    // With no variable columns, the fixed area runs right up to the null mask.
    if (table_.varColumnCount == 0) {
        fixedEnd_ = nullMaskStart_;
        return;
    }
    auto bad = [&](const std::string& why) {
        row.corrupt("a row of table '" + table_.name + "' has a damaged variable-column table: " + why);
    };
    // Two-byte layout: the variable count sits just before the mask, and varCount + 1 two-byte
    // offsets run backwards below it.
    if (counter == 2) {
        if (nullMaskStart_ < counter + 2) bad("no room for its count");
        const size_t countPos = nullMaskStart_ - 2;
        const size_t varCount = row.u16(countPos);
        // varCount 3 needs 8 bytes between the row counter and the count.
        if (2 * (varCount + 1) > countPos - counter) bad(std::to_string(varCount) + " entries do not fit");
        for (size_t i = 0; i <= varCount; ++i) varOffsets_.push_back(row.u16(countPos - 2 * (i + 1)));
        // The fixed area ends where the offset table begins.
        fixedEnd_ = countPos - 2 * (varCount + 1);
    } else {
        if (nullMaskStart_ < counter + 1) bad("no room for its count");
        const size_t countPos = nullMaskStart_ - 1;
        const size_t varCount = row.u8(countPos);
        // One jump byte for each 256-byte boundary the row passes: a 600-byte row has (599)/256 =
        // 2.
        size_t jumps = (n - 1) / 256;
        if (jumps + varCount + 1 > countPos - counter) bad(std::to_string(varCount) + " entries do not fit");
        const size_t table0 = countPos - jumps - 1;  // entry i sits at table0 - i
        const size_t lowest = table0 - varCount;
        // When the lowest offset entry lies in a block below the last jump's (lowest 400 with 2
        // jumps gives 400/256 = 1), only jumps - 1 entries are consulted.
        size_t usable = lowest / 256 < jumps ? jumps - 1 : jumps;  // a trailing jump entry may be unused
        size_t used = 0;
        for (size_t i = 0; i <= varCount; ++i) {
            while (used < usable && row.u8(countPos - 1 - used) == i) ++used;
            varOffsets_.push_back(static_cast<uint32_t>(row.u8(table0 - i) + 256 * used));
        }
        fixedEnd_ = lowest;
    }
    // Every offset must lie between the start of the fixed area and the start of the offset table,
    // and must not go down, so each extent stays inside the row.
    for (size_t i = 0; i < varOffsets_.size(); ++i) {
        if (varOffsets_[i] > fixedEnd_ || varOffsets_[i] < fixedStart_ ||
            (i > 0 && varOffsets_[i] < varOffsets_[i - 1]))
            bad("offset " + std::to_string(varOffsets_[i]) + " of entry " + std::to_string(i) + " is out of order");
    }
}

bool RowDecoder::present(const Column& c) const {
    // A column whose number is at or beyond the row's count was added after the row was written,
    // and reads as absent.
    if (c.number >= columnCount_) return false;
    // Checked in crack(): the whole mask lies inside the row.
    return true;
}

RowDecoder::Extent RowDecoder::extentOf(const ByteView& row, const Column& c) const {
    Extent e;
    // A clear mask bit means null; the mask index is safe because present() bounds c.number by the
    // count the mask was sized for.
    if (!present(c) || !(row.u8(nullMaskStart_ + c.number / 8) & (1u << (c.number % 8)))) return e;
    if (c.fixed()) {
        uint32_t size = fixedSizeOf(c.type());
        // Types without an intrinsic size take the column's declared length.
        if (size == 0) size = c.length;
        e.offset = fixedStart_ + c.fixedOffset;
        e.size = size;
        if (e.offset + e.size > fixedEnd_)
            row.corrupt("column '" + c.name + "' of table '" + table_.name + "' at offset " +
                        std::to_string(c.fixedOffset) + " lies outside the row's fixed area");
    } else {
        // A variable index past the row's table, as for a column added later, reads as null.
        if (varOffsets_.empty() || c.varIndex + 1u >= varOffsets_.size()) return e;
        e.offset = varOffsets_[c.varIndex];
        // A column's size is the next offset minus its own; the final entry marks the end of the
        // data.
        e.size = varOffsets_[c.varIndex + 1] - varOffsets_[c.varIndex];
    }
    e.null = false;
    return e;
}

void RowDecoder::decode(const ByteView& row, std::vector<Value>& out) {
    crack(row);
    out.resize(table_.columns.size());
    for (size_t i = 0; i < table_.columns.size(); ++i) {
        const Column& c = table_.columns[i];
        // Columns beyond the end of wanted_ are converted, so an empty wanted_ converts them all.
        if (i < wanted_.size() && !wanted_[i]) {
            out[i] = std::monostate{};
            continue;
        }
        // Checked first, so a calculated column is always unwrapped and read by its result type.
        if (c.calculated()) {
            Extent e = extentOf(row, c);
            out[i] = e.null ? Value{} : convertCalculated(row, c, e);
            continue;
        }
        if (c.type() == ColumnType::Boolean) {
            // The mask bit is the Boolean value itself, so an absent or unset column reads false
            // rather than null.
            out[i] = present(c) && (row.u8(nullMaskStart_ + c.number / 8) & (1u << (c.number % 8)));
            continue;
        }
        Extent e = extentOf(row, c);
        if (e.null) {
            out[i] = std::monostate{};
            continue;
        }
        // The common fixed-size kinds go straight into the slot.
        if (c.fixed() && e.size >= fixedSizeOf(c.type()) && size_t(e.offset) + e.size <= row.size()) {
            const uint8_t* p = row.data() + e.offset;
            switch (c.type()) {
                case ColumnType::Long:
                    out[i].emplace<int32_t>(int32_t(get32le(p)));
                    continue;
                case ColumnType::Integer:
                    out[i].emplace<int16_t>(int16_t(uint16_t(p[0] | p[1] << 8)));
                    continue;
                case ColumnType::Byte:
                    out[i].emplace<uint8_t>(p[0]);
                    continue;
                case ColumnType::Currency:
                    out[i].emplace<Currency>(Currency{int64_t(get64le(p))});
                    continue;
                case ColumnType::DateTime:
                    out[i].emplace<DateTime>(DateTime{doubleOf(get64le(p))});
                    continue;
                case ColumnType::Double:
                    out[i].emplace<double>(doubleOf(get64le(p)));
                    continue;
                default:
                    break;
            }
        }
        if (c.type() == ColumnType::Text) {
            // Text goes into the string the slot already holds, keeping its buffer.
            if (!std::holds_alternative<std::string>(out[i])) out[i] = std::string();
            std::string& s = std::get<std::string>(out[i]);
            s.clear();
            codec_.decode(row.bytes(e.offset, e.size), s);
            continue;
        }
        out[i] = convert(row, c, e);
    }
}

std::span<const uint8_t> RowDecoder::columnBytes(const ByteView& row, const Column& column, bool& isNull) {
    // crack() runs on every call and overwrites the decoder's per-row state.
    crack(row);
    Extent e = extentOf(row, column);
    isNull = e.null;
    if (e.null) return {};
    return row.bytes(e.offset, e.size);
}

Value RowDecoder::convert(const ByteView& row, const Column& c, const Extent& e) {
    return convertAs(row, c, c.type(), row.sub(e.offset, e.size, "column value"));
}

Value RowDecoder::convertCalculated(const ByteView& row, const Column& c, const Extent& e) {
    const ColumnType type = c.valueType();
    // A calculated Memo is a long value: its pages are read in full before unwrapping and
    // decoding.
    if (type == ColumnType::Memo) {
        Bytes raw;
        readLongValue(file_, layout_, row.sub(e.offset, e.size, "column value"), c.name, raw);
        std::string s;
        codec_.decode(unwrapCalculated(raw), s);
        return s;
    }
    const ByteView stored = row.sub(e.offset, e.size, "column value");
    auto result = unwrapCalculated(stored.bytes(0, stored.size()));
    // A Boolean result comes from its first byte, and an empty result reads false.
    if (type == ColumnType::Boolean) return !result.empty() && result[0] != 0;
    // Access writes an empty result for a null one.
    if (result.empty() && type != ColumnType::Text) return std::monostate{};
    if (type == ColumnType::Numeric) {
        if (auto d = calculatedDecimal(result)) return *d;
        row.corrupt("column '" + c.name + "' of table '" + table_.name + "' holds a calculated decimal of " +
                    std::to_string(result.size()) + " bytes");
    }
    // The result is cut back out of `stored` at its offset, so convertAs reads it through a
    // bounded view.
    return convertAs(row, c, type,
                     stored.sub(size_t(result.data() - stored.data()), result.size(), "calculated value"));
}

Value RowDecoder::convertAs(const ByteView& row, const Column& c, ColumnType type, const ByteView& v) {
    // Throws Corrupt naming the column and table when the value is shorter than its type needs.
    auto need = [&](size_t size) {
        if (v.size() < size)
            row.corrupt("column '" + c.name + "' of table '" + table_.name + "' holds " + std::to_string(v.size()) +
                        " bytes, its type needs " + std::to_string(size));
    };
    switch (type) {
        case ColumnType::Byte:
            need(1);
            return v.u8(0);
        case ColumnType::Integer:
            need(2);
            return v.i16(0);
        case ColumnType::Long:
            need(4);
            return v.i32(0);
        case ColumnType::Currency:
            need(8);
            return Currency{v.i64(0)};
        case ColumnType::Single:
            need(4);
            return v.f32(0);
        case ColumnType::Double:
            need(8);
            return v.f64(0);
        case ColumnType::DateTime:
            need(8);
            return DateTime{v.f64(0)};
        case ColumnType::BigInt:
            need(8);
            return v.i64(0);
        case ColumnType::Complex:
            need(4);
            return ComplexKey{v.i32(0)};
        case ColumnType::Guid: {
            need(16);
            Guid g;
            auto b = v.bytes(0, 16);
            std::copy(b.begin(), b.end(), g.bytes.begin());
            return g;
        }
        case ColumnType::Numeric: {
            need(kNumericSize);
            Decimal d;
            d.negative = v.u8(0) & 0x80;
            // Builds the magnitude from four words, shifting 32 bits before each, so the first
            // word read ends up highest.
            for (int w = 0; w < 4; ++w) d.magnitude = (d.magnitude << 32) | v.u32(1 + 4 * w);
            d.precision = c.precision;
            // The column's scale is capped at 38.
            d.scale = c.scale > 38 ? 38 : c.scale;
            return d;
        }
        case ColumnType::ExtendedDateTime: {
            need(kStoredExtDateTimeSize);
            auto x = parseStoredExtDateTime(v.bytes(0, kStoredExtDateTimeSize));
            if (!x)
                row.corrupt("column '" + c.name + "' of table '" + table_.name +
                            "' holds a malformed extended date/time");
            return *x;
        }
        case ColumnType::Text: {
            std::string s;
            codec_.decode(v.bytes(0, v.size()), s);
            return s;
        }
        case ColumnType::Memo: {
            Bytes raw;
            readLongValue(file_, layout_, v, c.name, raw);
            std::string s;
            codec_.decode(raw, s);
            return s;
        }
        case ColumnType::Ole: {
            Bytes raw;
            readLongValue(file_, layout_, v, c.name, raw);
            return raw;
        }
        // These types, and any not listed, come back as their raw bytes.
        case ColumnType::Boolean:
        case ColumnType::Binary:
        default: {
            auto b = v.bytes(0, v.size());
            return Bytes(b.begin(), b.end());
        }
    }
}

}  // namespace jet
