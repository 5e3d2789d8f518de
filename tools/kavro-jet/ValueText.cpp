#include "tools/kavro-jet/ValueText.h"

#include <charconv>
#include <cmath>
#include <type_traits>

#include "tools/kavro-jet/Base64.h"

namespace kavro::jettool {

namespace {

template <typename T>
void appendNumber(T v, std::string& out) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Text of a value that is not a JSON string or number; returns false for those.
enum class Shape { Null, Literal, Number, String };

Shape render(const jet::Value& value, std::string& text) {
    return std::visit(
        [&](const auto& v) -> Shape {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return Shape::Null;
            } else if constexpr (std::is_same_v<T, bool>) {
                text = v ? "true" : "false";
                return Shape::Literal;
            } else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, int16_t> ||
                                 std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>) {
                appendNumber(v, text);
                return Shape::Number;
            } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
                if (!std::isfinite(v)) return Shape::Null;
                appendNumber(v, text);
                return Shape::Number;
            } else if constexpr (std::is_same_v<T, jet::Currency>) {
                text = jet::formatCurrency(v);
                return Shape::Number;
            } else if constexpr (std::is_same_v<T, jet::Decimal>) {
                text = jet::formatDecimal(v);
                return Shape::Number;
            } else if constexpr (std::is_same_v<T, jet::ComplexKey>) {
                appendNumber(v.id, text);
                return Shape::Number;
            } else if constexpr (std::is_same_v<T, jet::DateTime>) {
                text = jet::formatDateTime(v);
                return Shape::String;
            } else if constexpr (std::is_same_v<T, jet::ExtDateTime>) {
                text = jet::formatExtDateTime(v);
                return Shape::String;
            } else if constexpr (std::is_same_v<T, jet::Guid>) {
                text = jet::formatGuid(v);
                return Shape::String;
            } else if constexpr (std::is_same_v<T, jet::Bytes>) {
                appendBase64(v, text);
                return Shape::String;
            } else {
                static_assert(std::is_same_v<T, std::string>);
                return Shape::String;  // the caller writes the string itself, without a copy
            }
        },
        value);
}

}  // namespace

void appendJsonString(std::string_view s, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    size_t run = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
        }
    }
    out.append(s.data() + run, s.size() - run);
    out += '"';
}

void appendCsvField(std::string_view s, std::string& out) {
    bool quote = s.empty();
    for (char c : s)
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            quote = true;
            break;
        }
    if (!quote) {
        out.append(s);
        return;
    }
    out += '"';
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void appendJson(const jet::Value& v, std::string& out) {
    if (auto s = std::get_if<std::string>(&v)) {
        appendJsonString(*s, out);
        return;
    }
    if (auto d = std::get_if<jet::DateTime>(&v)) {
        out += '"';
        jet::appendDateTime(*d, out);
        out += '"';
        return;
    }
    if (auto c = std::get_if<jet::Currency>(&v)) {
        jet::appendCurrency(*c, out);
        return;
    }
    std::string text;
    switch (render(v, text)) {
        case Shape::Null:
            out += "null";
            break;
        case Shape::Literal:
        case Shape::Number:
            out += text;
            break;
        case Shape::String:
            appendJsonString(text, out);
            break;
    }
}

void appendCsv(const jet::Value& v, std::string& out) {
    if (auto s = std::get_if<std::string>(&v)) {
        appendCsvField(*s, out);
        return;
    }
    // Dates and amounts never need quotes.
    if (auto d = std::get_if<jet::DateTime>(&v)) {
        jet::appendDateTime(*d, out);
        return;
    }
    if (auto c = std::get_if<jet::Currency>(&v)) {
        jet::appendCurrency(*c, out);
        return;
    }
    std::string text;
    switch (render(v, text)) {
        case Shape::Null:
            break;
        case Shape::Literal:
        case Shape::Number:
            out += text;
            break;
        case Shape::String:
            appendCsvField(text, out);
            break;
    }
}

}  // namespace kavro::jettool
