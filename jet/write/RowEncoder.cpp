/*
 * Turns a row of Values into the bytes of a Jet row. normalizeRow checks each stored column's
 * value and converts it to the alternative its type is written from; computeCalculated fills
 * calculated columns through an ExpressionEvaluator and normalizes their results the same way.
 * encodeRow then lays out the column count, the fixed area, the variable data with its offset
 * table, and the null mask. encodeRow reads values with std::get, so it expects them normalized: a
 * wrong alternative throws std::bad_variant_access. Long values above the inline limit go to the
 * caller's LongValueStore.
 */
#include "jet/write/RowEncoder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "jet/Bytes.h"
#include "jet/CalculatedValue.h"
#include "jet/JetError.h"
#include "jet/LongValue.h"
#include "jet/RowRules.h"
#include "jet/StoredExtDateTime.h"
#include "jet/TextCodec.h"

namespace jet {

namespace {

// Each refusal names the table and the column so the error points at the value.
[[noreturn]] void refuse(JetErrc code, const std::string& file, const TableDef& t, const Column& c,
                         const std::string& why) {
    throw JetError(code, file, "table '" + t.name + "', column '" + c.name + "': " + why);
}

// Collects every integer alternative as int64_t; a Boolean gives -1 for true and 0 for false.
std::optional<int64_t> integerOf(const Value& v) {
    if (auto* p = std::get_if<uint8_t>(&v)) return *p;
    if (auto* p = std::get_if<int16_t>(&v)) return *p;
    if (auto* p = std::get_if<int32_t>(&v)) return *p;
    if (auto* p = std::get_if<int64_t>(&v)) return *p;
    if (auto* p = std::get_if<bool>(&v)) return *p ? -1 : 0;
    return std::nullopt;
}

// Any integer alternative also counts as a real, so the floating and currency types accept
// integers.
std::optional<double> realOf(const Value& v) {
    if (auto i = integerOf(v)) return double(*i);
    if (auto* p = std::get_if<float>(&v)) return *p;
    if (auto* p = std::get_if<double>(&v)) return *p;
    return std::nullopt;
}

// Counts UTF-16 units, since a text column's length is in bytes at two per unit.
size_t utf16Length(std::string_view s) {
    return TextCodec::utf8ToUtf16(s).size();
}

}  // namespace

// Values are positional: values[i] belongs to t.columns[i]. Calculated columns are left to
// computeCalculated.
void normalizeRow(const TableDef& t, std::vector<Value>& values, const std::string& file) {
    if (values.size() != t.columns.size())
        throw JetError(JetErrc::TypeMismatch, file,
                       "table '" + t.name + "' has " + std::to_string(t.columns.size()) + " columns, the row gives " +
                           std::to_string(values.size()) + " values");
    for (size_t i = 0; i < values.size(); ++i)
        if (!t.columns[i].calculated()) normalizeValue(t, t.columns[i], values[i], file);
}

void computeCalculated(const TableDef& t, std::vector<Value>& values, ExpressionEvaluator* evaluator,
                       const std::string& file) {
    // Bounded by both sizes, so a values vector shorter than the columns leaves the remaining
    // calculated columns untouched instead of failing.
    for (size_t i = 0; i < t.columns.size() && i < values.size(); ++i) {
        const Column& c = t.columns[i];
        if (!c.calculated()) continue;
        if (!evaluator)
            refuse(JetErrc::Unsupported, file, t, c,
                   "the column is calculated by Access" + (c.expression.empty() ? "" : " (" + c.expression + ")") +
                       ", and no expression evaluator is installed to compute it");
        if (c.expression.empty())
            refuse(JetErrc::Unsupported, file, t, c, "the calculated column's expression is not in its properties");
        // The result is checked and converted as a column of the result type, not as the
        // calculated column itself.
        const Column result = resultColumnOf(c);
        Value v;
        // A JetError from the evaluator passes through unchanged; any other exception becomes an
        // Unsupported refusal that names the expression.
        try {
            v = evaluator->calculatedValue(t, result, c.expression, values);
        } catch (const JetError&) {
            throw;
        } catch (const std::exception& e) {
            refuse(JetErrc::Unsupported, file, t, c, "cannot compute " + c.expression + ": " + e.what());
        }
        // A result has no null mask bit of its own: a Yes/No result is a value.
        if (!isNull(v)) normalizeValue(t, result, v, file);
        values[i] = std::move(v);
    }
}

void normalizeValue(const TableDef& t, const Column& c, Value& v, const std::string& file) {
    // A null Boolean becomes false, since a Yes/No value is held only in its mask bit and has no
    // null. A null autonumber is let through; a null in any other non-nullable column is refused.
    if (isNull(v)) {
        if (c.type() == ColumnType::Boolean)
            v = false;
        else if (!c.nullable() && !c.autonumber())
            refuse(JetErrc::Constraint, file, t, c, "a value is required");
        return;
    }
    // Access gives no public rule for padding a fixed-length binary
    // value; writing the row could store what Access would not.
    if (c.fixed() && c.type() == ColumnType::Binary)
        refuse(JetErrc::Unsupported, file, t, c, "fixed-length binary columns cannot be written by this engine");
    auto wrong = [&](const char* want) { refuse(JetErrc::TypeMismatch, file, t, c, std::string("expects ") + want); };
    // An integer alternative is only range-checked; a real must be finite and whole: 3.0 becomes
    // 3, 3.5 is refused as not whole, and 300 in a Byte column is a Constraint error.
    auto ranged = [&](int64_t lo, int64_t hi) -> int64_t {
        auto n = integerOf(v);
        if (!n) {
            auto r = realOf(v);
            // NaN fails the whole-number test here; an infinity passes it but falls outside every
            // range below.
            if (!r || std::isnan(*r) || *r != std::floor(*r)) wrong("a whole number");
            if (*r < double(lo) || *r > double(hi))
                refuse(JetErrc::Constraint, file, t, c, "the number is out of range");
            return int64_t(*r);
        }
        if (*n < lo || *n > hi)
            refuse(JetErrc::Constraint, file, t, c, "the number " + std::to_string(*n) + " is out of range");
        return *n;
    };
    switch (c.type()) {
        case ColumnType::Boolean: {
            auto n = integerOf(v);
            if (!n) wrong("a Boolean");
            // Any nonzero integer is true, so both -1 and 1 become true.
            v = *n != 0;
            break;
        }
        case ColumnType::Byte:
            v = uint8_t(ranged(0, 255));
            break;
        case ColumnType::Integer:
            v = int16_t(ranged(INT16_MIN, INT16_MAX));
            break;
        case ColumnType::Long:
            v = int32_t(ranged(INT32_MIN, INT32_MAX));
            break;
        case ColumnType::BigInt:
            v = ranged(INT64_MIN, INT64_MAX);
            break;
        case ColumnType::Complex:
            if (!std::holds_alternative<ComplexKey>(v)) wrong("the key of its attachments or values");
            break;
        case ColumnType::Currency: {
            if (std::holds_alternative<Currency>(v)) break;
            auto r = realOf(v);
            if (!r) wrong("an amount");
            // Currency is kept as a count of ten-thousandths: 12.34567 becomes round(123456.7) =
            // 123457 units. The 9.2e18 bound keeps the conversion to int64_t in range, and the
            // negated test also refuses NaN.
            double units = std::round(*r * 10000.0);
            if (!(std::fabs(units) < 9.2e18)) refuse(JetErrc::Constraint, file, t, c, "the amount is out of range");
            v = Currency{int64_t(units)};
            break;
        }
        case ColumnType::Single: {
            auto r = realOf(v);
            if (!r) wrong("a number");
            v = float(*r);
            break;
        }
        case ColumnType::Double: {
            auto r = realOf(v);
            if (!r) wrong("a number");
            v = *r;
            break;
        }
        case ColumnType::DateTime:
            // A plain double is accepted as the DateTime's days value.
            if (auto* d = std::get_if<double>(&v))
                v = DateTime{*d};
            else if (!std::holds_alternative<DateTime>(v))
                wrong("a date");
            break;
        case ColumnType::Text:
        case ColumnType::Memo: {
            auto* s = std::get_if<std::string>(&v);
            if (!s) wrong("text");
            const size_t length = utf16Length(*s);
            // c.length is in bytes at two per unit: a column of length 100 holds 50 characters, so
            // 51 are refused. A fixed column of length 20 given 7 characters gets 10 - 7 = 3
            // spaces appended.
            if (c.type() == ColumnType::Text && length * 2 > c.length)
                refuse(JetErrc::Constraint, file, t, c,
                       "the text is " + std::to_string(length) + " characters, the column holds " +
                           std::to_string(c.length / 2));
            // A fixed-length text (CHAR(n)) holds its n characters, padded
            // with spaces as Access stores it.
            if (c.type() == ColumnType::Text && c.fixed()) s->append(c.length / 2 - length, ' ');
            break;
        }
        case ColumnType::Binary:
        case ColumnType::Ole: {
            auto* b = std::get_if<Bytes>(&v);
            if (!b) wrong("binary data");
            // Only Binary is limited to c.length bytes; an Ole value has no limit here, because it
            // is stored as a long value.
            if (c.type() == ColumnType::Binary && b->size() > c.length)
                refuse(JetErrc::Constraint, file, t, c,
                       "the value is longer than " + std::to_string(c.length) + " bytes");
            break;
        }
        case ColumnType::Guid:
            if (!std::holds_alternative<Guid>(v)) wrong("a GUID");
            break;
        case ColumnType::Numeric:
            if (!std::holds_alternative<Decimal>(v)) wrong("a decimal number");
            break;
        case ColumnType::ExtendedDateTime: {
            auto* x = std::get_if<ExtDateTime>(&v);
            if (!x) wrong("an extended date/time");
            // Days must lie from 0 to kLastExtDay and ticks within one day; anything else is
            // refused, not wrapped into the next day.
            if (x->days < 0 || x->days > kLastExtDay || x->ticks < 0 || x->ticks >= kTicksPerDay)
                refuse(JetErrc::Constraint, file, t, c, "the date is outside the years 1 to 9999");
            break;
        }
        default:
            // Any type without a case of its own is refused rather than written.
            refuse(JetErrc::Unsupported, file, t, c, "columns of type " + typeName(c.typeByte) + " cannot be written");
    }
}

// Takes resultType when it is set (0 keeps the calculated column's own type), clears extraFlags
// and the low flags bit, and shortens a Text length by the wrapper size, so the length check
// measures the result alone.
Column resultColumnOf(const Column& calculated) {
    Column c = calculated;
    c.typeByte = calculated.resultType != 0 ? calculated.resultType : calculated.typeByte;
    c.extraFlags = 0;
    c.flags = uint8_t(c.flags & ~0x01);
    if (c.type() == ColumnType::Text && c.length > kCalculatedWrapperSize)
        c.length = uint16_t(c.length - kCalculatedWrapperSize);
    return c;
}

// Uses the one-byte form (marker FF FE, then one byte per unit) only when compression is asked
// for, the text is not empty, and every unit is from 1 to 0xFF. So "Aé" becomes FF FE 41 E9, while
// a single zero or non-Latin-1 unit makes the whole text two bytes per unit. An empty text gives
// no bytes.
std::vector<uint8_t> encodeText(std::string_view utf8, bool compress) {
    std::u16string u = TextCodec::utf8ToUtf16(utf8);
    std::vector<uint8_t> out;
    bool oneByte = compress && !u.empty();
    for (char16_t ch : u)
        if (ch == 0 || ch > 0xFF) oneByte = false;
    if (oneByte) {
        out.reserve(u.size() + 2);
        out.push_back(0xFF);
        out.push_back(0xFE);
        for (char16_t ch : u) out.push_back(uint8_t(ch));
        return out;
    }
    out.reserve(u.size() * 2);
    for (char16_t ch : u) append16(out, ch);
    return out;
}

namespace {

// Writes the value's fixed-size form at p from the alternative normalizeValue leaves for the type;
// 64-bit integers go low word first. Boolean and the other types without a case write nothing.
void appendFixed(uint8_t* p, const Column& c, const Value& v) {
    switch (c.type()) {
        case ColumnType::Byte:
            p[0] = std::get<uint8_t>(v);
            break;
        case ColumnType::Integer:
            put16(p, uint16_t(std::get<int16_t>(v)));
            break;
        case ColumnType::Long:
            put32(p, uint32_t(std::get<int32_t>(v)));
            break;
        case ColumnType::BigInt: {
            const uint64_t u = uint64_t(std::get<int64_t>(v));
            put32(p, uint32_t(u));
            put32(p + 4, uint32_t(u >> 32));
            break;
        }
        case ColumnType::Complex:
            put32(p, uint32_t(std::get<ComplexKey>(v).id));
            break;
        case ColumnType::Currency: {
            uint64_t u = uint64_t(std::get<Currency>(v).units);
            put32(p, uint32_t(u));
            put32(p + 4, uint32_t(u >> 32));
            break;
        }
        case ColumnType::Single:
            std::memcpy(p, &std::get<float>(v), 4);
            break;
        case ColumnType::Double:
            std::memcpy(p, &std::get<double>(v), 8);
            break;
        case ColumnType::DateTime:
            // The double's bytes are copied as the host holds them in memory.
            std::memcpy(p, &std::get<DateTime>(v).days, 8);
            break;
        case ColumnType::Guid:
            std::memcpy(p, std::get<Guid>(v).bytes.data(), 16);
            break;
        case ColumnType::Text: {
            // Always uncompressed: the fixed area has room for every character.
            const std::vector<uint8_t> text = encodeText(std::get<std::string>(v), false);
            // The min keeps the copy inside the column's c.length bytes.
            std::memcpy(p, text.data(), std::min<size_t>(text.size(), c.length));
            break;
        }
        case ColumnType::ExtendedDateTime: {
            const auto stored = storedExtDateTime(std::get<ExtDateTime>(v));
            std::memcpy(p, stored.data(), stored.size());
            break;
        }
        case ColumnType::Numeric: {
            const Decimal& d = std::get<Decimal>(v);
            p[0] = d.negative ? 0x80 : 0x00;
            // Four little-endian 32-bit words, most significant word first.
            for (int w = 0; w < 4; ++w) put32(p + 1 + 4 * w, uint32_t(d.magnitude >> (32 * (3 - w))));
            break;
        }
        default:
            break;
    }
}

// A long value's bytes in the row: inline when small, else the reference
// `storeLong` gives for the value stored on its own pages.
std::vector<uint8_t> longValueReference(const Column& c, const std::vector<uint8_t>& data,
                                        const LongValueStore& storeLong) {
    // A value longer than kInlineLongValueLimit goes to storeLong. A shorter one is kept inline: a
    // zeroed header of kLongValueHeaderSize bytes whose first 32-bit word is the length with
    // kLongValueInline set, then the data.
    if (data.size() > kInlineLongValueLimit) return storeLong(c, data);
    std::vector<uint8_t> out(kLongValueHeaderSize, 0);
    put32(out.data(), uint32_t(data.size()) | kLongValueInline);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A calculated result as Access wraps it: 16 zero bytes, the result's length,
// the result, 3 zero bytes.
std::vector<uint8_t> wrapCalculated(const std::vector<uint8_t>& result) {
    // The length sits in the four bytes just before kCalculatedResultAt, and the zero padding
    // after the result brings the added bytes to kCalculatedWrapperSize in all, the amount
    // resultColumnOf takes off a Text length.
    std::vector<uint8_t> out(kCalculatedResultAt, 0);
    put32(out.data() + kCalculatedResultAt - 4, uint32_t(result.size()));
    out.insert(out.end(), result.begin(), result.end());
    out.resize(out.size() + (kCalculatedWrapperSize - kCalculatedResultAt), 0);
    return out;
}

// A calculated result in its type's form. A decimal has a form of its own:
// its length less two (2 bytes), scale, sign (0x80 negative), then the 96-bit
// magnitude, its high 32 bits first, then the low 64, each little-endian.
std::vector<uint8_t> calculatedResultBytes(const Column& calculated, const Value& v) {
    const Column c = resultColumnOf(calculated);
    switch (c.type()) {
        case ColumnType::Boolean:
            return {uint8_t(std::get<bool>(v) ? 0xFF : 0x00)};
        // Access compresses a text result where it can and keeps a memo
        // result in UTF-16.
        case ColumnType::Text:
            return encodeText(std::get<std::string>(v), true);
        case ColumnType::Memo:
            return encodeText(std::get<std::string>(v), false);
        case ColumnType::Numeric: {
            const Decimal& d = std::get<Decimal>(v);
            std::vector<uint8_t> out(16, 0);
            // The first two bytes hold 14, the length of what follows them.
            put16(out.data(), uint16_t(out.size() - 2));
            out[2] = d.scale;
            out[3] = d.negative ? 0x80 : 0x00;
            // Bits 64-95 go at offset 4, bits 0-31 at 8 and bits 32-63 at 12: the high 32 bits,
            // then the low 64 as two little-endian words.
            put32(out.data() + 4, uint32_t(d.magnitude >> 64));
            put32(out.data() + 8, uint32_t(d.magnitude));
            put32(out.data() + 12, uint32_t(d.magnitude >> 32));
            return out;
        }
        default: {
            // Any other result type takes the form appendFixed gives a stored column of that type.
            std::vector<uint8_t> out(fixedSizeOf(c.type()), 0);
            appendFixed(out.data(), c, v);
            return out;
        }
    }
}

}  // namespace

// A first pass sizes the row from the definitions alone: columnCount is the highest column number
// plus one, the fixed area ends at the farthest fixedOffset plus size, and varCount is the highest
// varIndex plus one. A Boolean takes no space outside the mask.
std::vector<uint8_t> encodeRow(const TableDef& t, const std::vector<Value>& values, const LongValueStore& storeLong) {
    uint16_t columnCount = 0;
    size_t fixedSize = 0;
    uint16_t varCount = 0;
    for (const Column& c : t.columns) {
        columnCount = std::max<uint16_t>(columnCount, c.number + 1);
        if (c.type() == ColumnType::Boolean) continue;
        if (c.fixed()) {
            size_t size = fixedSizeOf(c.type());
            // A fixed column whose type has no set size takes its declared length.
            if (size == 0) size = c.length;
            fixedSize = std::max(fixedSize, size_t(c.fixedOffset) + size);
        } else {
            varCount = std::max<uint16_t>(varCount, c.varIndex + 1);
        }
    }
    // The row opens with the 16-bit column count, so a fixed column's bytes start at 2 +
    // fixedOffset.
    std::vector<uint8_t> row(2 + fixedSize, 0);
    put16(row.data(), columnCount);
    // One mask bit per column number, rounded up to whole bytes: 10 columns need 2 bytes.
    std::vector<uint8_t> mask((columnCount + 7) / 8, 0);
    std::vector<std::vector<uint8_t>> varData(varCount);

    for (size_t i = 0; i < t.columns.size(); ++i) {
        const Column& c = t.columns[i];
        const Value& v = values[i];
        // A non-null calculated value is always placed among the variable columns, wrapped; a memo
        // result may go to long-value pages like any memo.
        if (c.calculated()) {
            if (isNull(v)) continue;
            mask[c.number / 8] |= uint8_t(1u << (c.number % 8));
            std::vector<uint8_t> wrapped = wrapCalculated(calculatedResultBytes(c, v));
            if (resultColumnOf(c).type() == ColumnType::Memo)
                varData[c.varIndex] = longValueReference(c, wrapped, storeLong);
            else
                varData[c.varIndex] = std::move(wrapped);
            continue;
        }
        // For a Boolean the mask bit is the value itself: set for true and clear for false, so it
        // never marks a null.
        if (c.type() == ColumnType::Boolean) {
            if (std::get<bool>(v)) mask[c.number / 8] |= uint8_t(1u << (c.number % 8));
            continue;
        }
        if (isNull(v)) continue;
        mask[c.number / 8] |= uint8_t(1u << (c.number % 8));
        if (c.fixed()) {
            appendFixed(row.data() + 2 + c.fixedOffset, c, v);
            continue;
        }
        std::vector<uint8_t>& out = varData[c.varIndex];
        switch (c.type()) {
            case ColumnType::Text:
                out = encodeText(std::get<std::string>(v), c.compressedText());
                break;
            case ColumnType::Binary:
                out = std::get<Bytes>(v);
                break;
            case ColumnType::Memo:
                out = longValueReference(c, encodeText(std::get<std::string>(v), c.compressedText()), storeLong);
                break;
            case ColumnType::Ole:
                out = longValueReference(c, std::get<Bytes>(v), storeLong);
                break;
            default:
                // A type of fixed size kept among the variable columns, as
                // Access keeps a decimal in a table with calculated columns.
                out.assign(fixedSizeOf(c.type()), 0);
                // The check skips appendFixed when the type has no fixed size and the vector is
                // empty.
                if (!out.empty()) appendFixed(out.data(), c, v);
                break;
        }
    }
    // Offsets are taken as the data is appended: variable column i runs from offsets[i] to
    // offsets[i+1], counted from the row's start, and the extra entry marks the end of the last
    // value. A fixed area ending at byte 10 with values of 4 and 6 bytes gives offsets 10, 14 and
    // 20.
    std::vector<uint16_t> offsets(varCount + 1);
    for (uint16_t i = 0; i < varCount; ++i) {
        offsets[i] = uint16_t(row.size());
        row.insert(row.end(), varData[i].begin(), varData[i].end());
    }
    offsets[varCount] = uint16_t(row.size());
    if (varCount > 0) {
        // The offsets are written in reverse, last first, then the variable count, and the null
        // mask ends the row; with no variable columns neither the offsets nor the count are
        // written.
        for (int i = varCount; i >= 0; --i) append16(row, offsets[size_t(i)]);
        append16(row, varCount);
    }
    row.insert(row.end(), mask.begin(), mask.end());
    return row;
}

}  // namespace jet
