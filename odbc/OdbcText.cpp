/*
 * Moves strings between callers' buffers and the driver's UTF-8. narrowIn and wideIn read a
 * caller's string up to SQL_NTS's terminator or the first NUL within the given count, and wideIn
 * joins UTF-16 into UTF-8 through utf8Of. copyText writes as much as fits plus a terminator, never
 * splitting a UTF-8 character or a surrogate pair, and reports the whole length. The SQLSMALLINT
 * and SQLINTEGER overloads run the SQLLEN one and clamp that length to their type's maximum.
 */
#include "odbc/OdbcText.h"

#include <algorithm>
#include <cstring>

#include "jet/types/Utf8.h"

namespace odbc {

std::string narrowIn(const SQLCHAR* text, SQLINTEGER length) {
    if (!text) return {};
    const char* chars = reinterpret_cast<const char*>(text);
    if (length == SQL_NTS) return std::string(chars);
    // Any other negative length gives the empty string.
    if (length < 0) return {};
    // Some callers count the terminator in: the text ends at the first NUL.
    return std::string(chars, strnlen(chars, static_cast<size_t>(length)));
}

std::string wideIn(const SQLWCHAR* text, SQLINTEGER length) {
    if (!text) return {};
    size_t count = 0;
    if (length == SQL_NTS) {
        while (text[count] != 0) ++count;
    } else if (length > 0) {
        // Some callers (Qt's QODBC) count the terminator in: the text ends at the first NUL.
        while (count < static_cast<size_t>(length) && text[count] != 0) ++count;
    }
    // A length of zero, or a negative one other than SQL_NTS, leaves count at 0 and gives the
    // empty string.
    std::u16string units(count, u'\0');
    for (size_t i = 0; i < count; ++i) units[i] = static_cast<char16_t>(text[i]);
    return utf8Of(units);
}

std::u16string utf16Of(std::string_view utf8) {
    return jet::utf8::toUtf16(utf8);
}

std::string utf8Of(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t code = utf16[i];
        // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code < 0xE000) {
            // Also reached by a high surrogate at the end or before a non-low unit, and by a low
            // surrogate on its own.
            code = 0xFFFD;  // a lone surrogate
        }
        jet::utf8::append(out, code);
    }
    return out;
}

namespace {

// The longest prefix of `utf8` of at most `bytes` bytes that ends on a character boundary.
size_t cutPoint(std::string_view utf8, size_t bytes) {
    if (bytes >= utf8.size()) return utf8.size();
    // Steps back over continuation bytes (10xxxxxx) so the cut lands on a lead byte: "aé" is 61 C3
    // A9, and a cut at 2 hits A9 and moves to 1, keeping "a".
    size_t at = bytes;
    while (at > 0 && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) --at;
    return at;
}

}  // namespace

bool copyText(std::string_view value, const TextTarget& target, SQLLEN* fullLength) {
    if (!target.wide) {
        if (fullLength) *fullLength = static_cast<SQLLEN>(value.size());
        if (!target.buffer) return true;
        // With no room even for a terminator nothing is written, and only an empty value counts as
        // whole.
        if (target.capacity <= 0) return value.empty();
        // One byte is kept for the terminator: capacity 4 with "hello" copies "hel" and returns
        // false, with fullLength 5.
        const size_t room = static_cast<size_t>(target.capacity) - 1;
        const size_t n = cutPoint(value, room);
        std::memcpy(target.buffer, value.data(), n);
        static_cast<char*>(target.buffer)[n] = '\0';
        return n == value.size();
    }
    const std::u16string units = utf16Of(value);
    // Capacity and fullLength share this unit, so with lengthInBytes a capacity of 9 bytes holds 4
    // SQLWCHARs: 3 characters and the terminator.
    const SQLLEN unitSize = target.lengthInBytes ? static_cast<SQLLEN>(sizeof(SQLWCHAR)) : 1;
    if (fullLength) *fullLength = static_cast<SQLLEN>(units.size()) * unitSize;
    if (!target.buffer) return true;
    if (target.capacity <= 0) return units.empty();
    const size_t roomUnits = static_cast<size_t>(target.capacity / unitSize);
    // A byte capacity smaller than one SQLWCHAR has no room for the terminator.
    if (roomUnits == 0) return units.empty();
    size_t n = std::min(units.size(), roomUnits - 1);
    // Never leave half a surrogate pair.
    if (n > 0 && n < units.size() && units[n - 1] >= 0xD800 && units[n - 1] < 0xDC00) --n;
    auto* out = static_cast<SQLWCHAR*>(target.buffer);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<SQLWCHAR>(units[i]);
    out[n] = 0;
    return n == units.size();
}

bool copyText(std::string_view value, const TextTarget& target, SQLSMALLINT* fullLength) {
    SQLLEN full = 0;
    const bool whole = copyText(value, target, &full);
    // The length is clamped to 32767 so it cannot wrap into a negative SQLSMALLINT.
    if (fullLength) *fullLength = static_cast<SQLSMALLINT>(std::min<SQLLEN>(full, 32767));
    return whole;
}

bool copyText(std::string_view value, const TextTarget& target, SQLINTEGER* fullLength) {
    SQLLEN full = 0;
    const bool whole = copyText(value, target, &full);
    if (fullLength) *fullLength = static_cast<SQLINTEGER>(std::min<SQLLEN>(full, 0x7FFFFFFF));
    return whole;
}

}  // namespace odbc
