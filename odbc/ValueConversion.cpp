#include "odbc/ValueConversion.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "jetsql/values/JetDate.h"
#include "odbc/Diagnostics.h"
#include "odbc/OdbcText.h"

namespace odbc {

namespace {

// A value as a number: exact when it is a whole number that fits 64 bits.
struct Number {
    double approx = 0;
    std::optional<int64_t> whole;  // exact integer value, when it is one
    bool fraction = false;         // the value has a fractional part
};

std::string trimmed(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return std::string(s.substr(a, b - a));
}

std::string shortestDouble(double d) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

Number numberOfDouble(double d) {
    Number n;
    n.approx = d;
    if (std::isfinite(d)) {
        const double t = std::trunc(d);
        n.fraction = t != d;
        if (t >= -9.2233720368547758e18 && t < 9.2233720368547758e18) n.whole = static_cast<int64_t>(t);
    }
    return n;
}

Number numberOfText(const std::string& text) {
    const std::string t = trimmed(text);
    int64_t i = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), i);
    if (!t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size()) {
        Number n;
        n.approx = static_cast<double>(i);
        n.whole = i;
        return n;
    }
    double d = 0;
    const char* begin = t.data() + (!t.empty() && t[0] == '+' ? 1 : 0);
    auto rd = std::from_chars(begin, t.data() + t.size(), d);
    if (t.empty() || rd.ec != std::errc() || rd.ptr != t.data() + t.size())
        throw OdbcError("22018", "'" + text + "' is not a number");
    return numberOfDouble(d);
}

Number numberOf(const jet::Value& value) {
    return std::visit(
        [](const auto& v) -> Number {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                Number n;
                n.whole = v ? 1 : 0;
                n.approx = v ? 1 : 0;
                return n;
            } else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, int16_t> ||
                                 std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>) {
                Number n;
                n.whole = static_cast<int64_t>(v);
                n.approx = static_cast<double>(v);
                return n;
            } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
                return numberOfDouble(static_cast<double>(v));
            } else if constexpr (std::is_same_v<T, jet::Currency>) {
                Number n;
                n.whole = v.units / 10000;
                n.fraction = v.units % 10000 != 0;
                n.approx = static_cast<double>(v.units) / 10000.0;
                return n;
            } else if constexpr (std::is_same_v<T, jet::Decimal>) {
                return numberOfText(jet::formatDecimal(v));
            } else if constexpr (std::is_same_v<T, std::string>) {
                return numberOfText(v);
            } else if constexpr (std::is_same_v<T, jet::ComplexKey>) {
                Number n;
                n.whole = v.id;
                n.approx = v.id;
                return n;
            } else {
                throw OdbcError("07006", "the value cannot be converted to a number");
            }
        },
        value);
}

template <typename T>
Converted putInteger(const Number& n, SQLPOINTER target) {
    if (!n.whole || *n.whole < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        (*n.whole > 0 && static_cast<uint64_t>(*n.whole) > static_cast<uint64_t>(std::numeric_limits<T>::max())))
        throw OdbcError("22003", "the value " + shortestDouble(n.approx) + " is out of the range of the C type asked for");
    const T v = static_cast<T>(*n.whole);
    std::memcpy(target, &v, sizeof v);
    return n.fraction ? Converted::Fraction : Converted::Whole;
}

// A date as Jet keeps it (days since 1899-12-30), from any value that is one.
double serialOf(const jet::Value& value) {
    if (const auto* d = std::get_if<jet::DateTime>(&value)) return d->days;
    if (const auto* e = std::get_if<jet::ExtDateTime>(&value)) {
        // Days since 0001-01-01 to days since 1899-12-30.
        const double days = static_cast<double>(e->days - 693593);
        const double time = static_cast<double>(e->ticks) / static_cast<double>(jet::kTicksPerDay);
        return days >= 0 ? days + time : days - time;
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        const auto serial = jetsql::parseDateText(trimmed(*s), jetsql::DateTextOrder::MonthDayYear);
        if (!serial) throw OdbcError("22018", "'" + *s + "' is not a date");
        return *serial;
    }
    throw OdbcError("07006", "the value cannot be converted to a date");
}

jetsql::DateParts partsOf(const jet::Value& value) {
    const auto parts = jetsql::fromSerial(serialOf(value));
    if (!parts) throw OdbcError("22008", "the date is outside the years 100 to 9999");
    return *parts;
}

std::string hexOf(const jet::Bytes& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::string guidText(const jet::Guid& g) {
    const std::string braced = jet::formatGuid(g);
    return braced.size() > 2 ? braced.substr(1, braced.size() - 2) : braced;
}

std::string twoDigits(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

std::string timestampText(const jet::Value& value) {
    if (const auto* e = std::get_if<jet::ExtDateTime>(&value)) {
        std::string s = jet::formatExtDateTime(*e);
        if (s.size() > 10 && s[10] == 'T') s[10] = ' ';
        return s;
    }
    const jetsql::DateParts p = partsOf(value);
    std::string year = std::to_string(p.year);
    while (year.size() < 4) year = "0" + year;
    return year + "-" + twoDigits(p.month) + "-" + twoDigits(p.day) + " " + twoDigits(p.hour) + ":" +
           twoDigits(p.minute) + ":" + twoDigits(p.second);
}

// The bytes SQL_C_BINARY gives: stored bytes, text as UTF-16, GUIDs as their 16 bytes.
std::string binaryOf(const jet::Value& value) {
    if (const auto* b = std::get_if<jet::Bytes>(&value)) return std::string(b->begin(), b->end());
    if (const auto* s = std::get_if<std::string>(&value)) {
        const std::u16string units = utf16Of(*s);
        std::string out;
        for (char16_t u : units) {
            out.push_back(static_cast<char>(u & 0xFF));
            out.push_back(static_cast<char>(u >> 8));
        }
        return out;
    }
    if (const auto* g = std::get_if<jet::Guid>(&value)) return std::string(g->bytes.begin(), g->bytes.end());
    throw OdbcError("07006", "the value cannot be given as binary data");
}

Converted putPieces(const std::string& bytes, bool terminator, SQLPOINTER target, SQLLEN bufferLength,
                    SQLLEN* indicator, PieceState* piece, bool utf8) {
    size_t offset = piece ? piece->offset : 0;
    if (piece && piece->started && offset >= bytes.size()) return Converted::NoMore;
    if (piece) piece->started = true;
    const size_t left = bytes.size() - offset;
    if (indicator) *indicator = static_cast<SQLLEN>(left);
    if (!target) return Converted::Whole;
    const size_t room = bufferLength > 0 ? static_cast<size_t>(bufferLength) - (terminator ? 1 : 0) : 0;
    if (bufferLength <= 0) return left == 0 ? Converted::Whole : Converted::Cut;
    size_t n = std::min(left, room);
    if (utf8 && n < left)
        while (n > 0 && (static_cast<unsigned char>(bytes[offset + n]) & 0xC0) == 0x80) --n;
    std::memcpy(target, bytes.data() + offset, n);
    if (terminator) static_cast<char*>(target)[n] = '\0';
    if (piece) piece->offset = offset + n;
    return n < left ? Converted::Cut : Converted::Whole;
}

Converted putWide(const std::string& utf8, SQLPOINTER target, SQLLEN bufferLength, SQLLEN* indicator,
                  PieceState* piece) {
    const std::u16string units = utf16Of(utf8);
    size_t offset = piece ? piece->offset / sizeof(SQLWCHAR) : 0;
    if (piece && piece->started && offset >= units.size()) return Converted::NoMore;
    if (piece) piece->started = true;
    const size_t left = units.size() - offset;
    if (indicator) *indicator = static_cast<SQLLEN>(left * sizeof(SQLWCHAR));
    if (!target) return Converted::Whole;
    const size_t roomUnits = bufferLength > 0 ? static_cast<size_t>(bufferLength) / sizeof(SQLWCHAR) : 0;
    if (roomUnits == 0) return left == 0 ? Converted::Whole : Converted::Cut;
    size_t n = std::min(left, roomUnits - 1);
    if (n < left && n > 0 && units[offset + n - 1] >= 0xD800 && units[offset + n - 1] < 0xDC00) --n;
    auto* out = static_cast<SQLWCHAR*>(target);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<SQLWCHAR>(units[offset + i]);
    out[n] = 0;
    if (piece) piece->offset = (offset + n) * sizeof(SQLWCHAR);
    return n < left ? Converted::Cut : Converted::Whole;
}

// The digits of an exact value and its scale ("-12.3400" -> sign, 123400, 4).
void putNumericStruct(const jet::Value& value, const SqlTypeInfo& type, SQLPOINTER target) {
    std::string text;
    if (const auto* c = std::get_if<jet::Currency>(&value))
        text = jet::formatCurrency(*c);
    else if (const auto* d = std::get_if<jet::Decimal>(&value))
        text = jet::formatDecimal(*d);
    else
        text = textOf(value);
    SQL_NUMERIC_STRUCT out{};
    out.sign = 1;
    size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) out.sign = text[at++] == '-' ? 0 : 1;
    unsigned __int128 magnitude = 0;
    int scale = -1;
    int digits = 0;
    for (; at < text.size(); ++at) {
        const char ch = text[at];
        if (ch == '.' && scale < 0) {
            scale = 0;
            continue;
        }
        if (ch < '0' || ch > '9') throw OdbcError("22018", "'" + text + "' is not a number");
        if (digits >= 38) throw OdbcError("22003", "'" + text + "' has more digits than SQL_NUMERIC_STRUCT holds");
        magnitude = magnitude * 10 + static_cast<unsigned>(ch - '0');
        if (magnitude != 0) ++digits;
        if (scale >= 0) ++scale;
    }
    out.scale = static_cast<SQLSCHAR>(scale < 0 ? 0 : scale);
    out.precision = static_cast<SQLCHAR>(std::max<SQLULEN>(type.columnSize, static_cast<SQLULEN>(digits)));
    for (int i = 0; i < SQL_MAX_NUMERIC_LEN; ++i) {
        out.val[i] = static_cast<SQLCHAR>(magnitude & 0xFF);
        magnitude >>= 8;
    }
    std::memcpy(target, &out, sizeof out);
}

}  // namespace

std::string textOf(const jet::Value& value) {
    return std::visit(
        [&](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) return {};
            if constexpr (std::is_same_v<T, bool>) return v ? "1" : "0";
            if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t> ||
                          std::is_same_v<T, int64_t>)
                return std::to_string(v);
            if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) return shortestDouble(v);
            if constexpr (std::is_same_v<T, jet::Currency>) return jet::formatCurrency(v);
            if constexpr (std::is_same_v<T, jet::DateTime> || std::is_same_v<T, jet::ExtDateTime>)
                return timestampText(value);
            if constexpr (std::is_same_v<T, std::string>) return v;
            if constexpr (std::is_same_v<T, jet::Bytes>) return hexOf(v);
            if constexpr (std::is_same_v<T, jet::Guid>) return guidText(v);
            if constexpr (std::is_same_v<T, jet::Decimal>) return jet::formatDecimal(v);
            if constexpr (std::is_same_v<T, jet::ComplexKey>) return std::to_string(v.id);
            return {};
        },
        value);
}

size_t fixedSizeOfCType(SQLSMALLINT cType) {
    switch (cType) {
        case SQL_C_BIT:
        case SQL_C_STINYINT:
        case SQL_C_UTINYINT:
        case SQL_C_TINYINT:
            return 1;
        case SQL_C_SSHORT:
        case SQL_C_USHORT:
        case SQL_C_SHORT:
            return sizeof(SQLSMALLINT);
        case SQL_C_SLONG:
        case SQL_C_ULONG:
        case SQL_C_LONG:
            return sizeof(SQLINTEGER);
        case SQL_C_SBIGINT:
        case SQL_C_UBIGINT:
            return sizeof(SQLBIGINT);
        case SQL_C_FLOAT:
            return sizeof(SQLREAL);
        case SQL_C_DOUBLE:
            return sizeof(SQLDOUBLE);
        case SQL_C_NUMERIC:
            return sizeof(SQL_NUMERIC_STRUCT);
        case SQL_C_TYPE_DATE:
        case SQL_C_DATE:
            return sizeof(SQL_DATE_STRUCT);
        case SQL_C_TYPE_TIME:
        case SQL_C_TIME:
            return sizeof(SQL_TIME_STRUCT);
        case SQL_C_TYPE_TIMESTAMP:
        case SQL_C_TIMESTAMP:
            return sizeof(SQL_TIMESTAMP_STRUCT);
        case SQL_C_GUID:
            return sizeof(SQLGUID);
        default:
            return 0;
    }
}

Converted convertValue(const jet::Value& value, const SqlTypeInfo& type, SQLSMALLINT cType, SQLPOINTER target,
                       SQLLEN bufferLength, SQLLEN* indicator, PieceState* piece) {
    if (cType == SQL_C_DEFAULT) cType = defaultCType(type.sqlType);
    const bool fixed = fixedSizeOfCType(cType) > 0;
    if (jet::isNull(value)) {
        if (piece && piece->started) return Converted::NoMore;
        if (piece) piece->started = true;
        if (!indicator) throw OdbcError("22002", "the value is Null and no indicator was given to say so");
        *indicator = SQL_NULL_DATA;
        return Converted::Whole;
    }
    if (fixed) {
        if (piece && piece->started) return Converted::NoMore;
        if (piece) piece->started = true;
        if (indicator) *indicator = static_cast<SQLLEN>(fixedSizeOfCType(cType));
        if (!target) return Converted::Whole;
        // A value already of the C type asked for goes as it is.
        if (const auto* i = std::get_if<int32_t>(&value); i && (cType == SQL_C_SLONG || cType == SQL_C_LONG)) {
            std::memcpy(target, i, sizeof *i);
            return Converted::Whole;
        }
        if (const auto* d = std::get_if<double>(&value); d && cType == SQL_C_DOUBLE) {
            std::memcpy(target, d, sizeof *d);
            return Converted::Whole;
        }
        if (const auto* b = std::get_if<bool>(&value); b && cType == SQL_C_BIT) {
            *static_cast<SQLCHAR*>(target) = *b ? 1 : 0;
            return Converted::Whole;
        }
    }
    switch (cType) {
        case SQL_C_CHAR:
            return putPieces(textOf(value), true, target, bufferLength, indicator, piece, true);
        case SQL_C_WCHAR:
            return putWide(textOf(value), target, bufferLength, indicator, piece);
        case SQL_C_BINARY:
            return putPieces(binaryOf(value), false, target, bufferLength, indicator, piece, false);
        case SQL_C_BIT: {
            // Access's True is -1 as a number: it reads as 1.
            const Number n = numberOf(value);
            if (n.approx == -1 || n.approx == 0 || n.approx == 1) {
                *static_cast<SQLCHAR*>(target) = n.approx != 0 ? 1 : 0;
                return Converted::Whole;
            }
            if (n.approx > 0 && n.approx < 2) {
                *static_cast<SQLCHAR*>(target) = 1;
                return Converted::Fraction;
            }
            throw OdbcError("22003", "the value " + shortestDouble(n.approx) + " is no bit");
        }
        case SQL_C_STINYINT:
        case SQL_C_TINYINT:
            return putInteger<SQLSCHAR>(numberOf(value), target);
        case SQL_C_UTINYINT:
            return putInteger<SQLCHAR>(numberOf(value), target);
        case SQL_C_SSHORT:
        case SQL_C_SHORT:
            return putInteger<SQLSMALLINT>(numberOf(value), target);
        case SQL_C_USHORT:
            return putInteger<SQLUSMALLINT>(numberOf(value), target);
        case SQL_C_SLONG:
        case SQL_C_LONG:
            return putInteger<SQLINTEGER>(numberOf(value), target);
        case SQL_C_ULONG:
            return putInteger<SQLUINTEGER>(numberOf(value), target);
        case SQL_C_SBIGINT:
            return putInteger<SQLBIGINT>(numberOf(value), target);
        case SQL_C_UBIGINT:
            return putInteger<SQLUBIGINT>(numberOf(value), target);
        case SQL_C_FLOAT: {
            const Number n = numberOf(value);
            if (std::isfinite(n.approx) && std::fabs(n.approx) > std::numeric_limits<float>::max())
                throw OdbcError("22003", "the value " + shortestDouble(n.approx) + " is out of the range of a float");
            const auto f = static_cast<SQLREAL>(n.approx);
            std::memcpy(target, &f, sizeof f);
            return Converted::Whole;
        }
        case SQL_C_DOUBLE: {
            const double d = numberOf(value).approx;
            std::memcpy(target, &d, sizeof d);
            return Converted::Whole;
        }
        case SQL_C_NUMERIC:
            putNumericStruct(value, type, target);
            return Converted::Whole;
        case SQL_C_TYPE_TIMESTAMP:
        case SQL_C_TIMESTAMP: {
            SQL_TIMESTAMP_STRUCT ts{};
            if (const auto* e = std::get_if<jet::ExtDateTime>(&value)) {
                const jet::DateTime whole{serialOf(value)};
                const jet::CivilTime c = jet::toCivil(jet::DateTime{std::floor(whole.days)});
                ts.year = static_cast<SQLSMALLINT>(c.year);
                ts.month = static_cast<SQLUSMALLINT>(c.month);
                ts.day = static_cast<SQLUSMALLINT>(c.day);
                const int64_t seconds = e->ticks / 10000000;
                ts.hour = static_cast<SQLUSMALLINT>(seconds / 3600);
                ts.minute = static_cast<SQLUSMALLINT>(seconds / 60 % 60);
                ts.second = static_cast<SQLUSMALLINT>(seconds % 60);
                ts.fraction = static_cast<SQLUINTEGER>(e->ticks % 10000000 * 100);
            } else {
                const jetsql::DateParts p = partsOf(value);
                ts.year = static_cast<SQLSMALLINT>(p.year);
                ts.month = static_cast<SQLUSMALLINT>(p.month);
                ts.day = static_cast<SQLUSMALLINT>(p.day);
                ts.hour = static_cast<SQLUSMALLINT>(p.hour);
                ts.minute = static_cast<SQLUSMALLINT>(p.minute);
                ts.second = static_cast<SQLUSMALLINT>(p.second);
            }
            std::memcpy(target, &ts, sizeof ts);
            return Converted::Whole;
        }
        case SQL_C_TYPE_DATE:
        case SQL_C_DATE: {
            const jetsql::DateParts p = partsOf(value);
            SQL_DATE_STRUCT d{static_cast<SQLSMALLINT>(p.year), static_cast<SQLUSMALLINT>(p.month),
                              static_cast<SQLUSMALLINT>(p.day)};
            std::memcpy(target, &d, sizeof d);
            return p.hour || p.minute || p.second ? Converted::Fraction : Converted::Whole;
        }
        case SQL_C_TYPE_TIME:
        case SQL_C_TIME: {
            const jetsql::DateParts p = partsOf(value);
            SQL_TIME_STRUCT t{static_cast<SQLUSMALLINT>(p.hour), static_cast<SQLUSMALLINT>(p.minute),
                              static_cast<SQLUSMALLINT>(p.second)};
            std::memcpy(target, &t, sizeof t);
            return Converted::Whole;
        }
        case SQL_C_GUID: {
            std::optional<jet::Guid> g;
            if (const auto* guid = std::get_if<jet::Guid>(&value)) g = *guid;
            if (const auto* text = std::get_if<std::string>(&value)) {
                g = guidOfText(*text);
                if (!g) throw OdbcError("22018", "'" + *text + "' is not a GUID");
            }
            if (!g) throw OdbcError("07006", "only a GUID or its text converts to SQL_C_GUID");
            // Jet keeps a GUID in Windows' layout: Data1..Data3 little-endian, as SQLGUID on this platform.
            std::memcpy(target, g->bytes.data(), sizeof(SQLGUID));
            return Converted::Whole;
        }
        default:
            throw OdbcError("HY003", "the C type " + std::to_string(cType) + " is not one ODBC defines");
    }
}

}  // namespace odbc
