/*
 * Parses and writes ODBC connection strings. parse walks key=value pairs split by ';' and handles
 * braced values, storing each pair through set. set keeps the values in a case-insensitive map
 * and, in written_, the key's spelling from the last set. text writes the pairs back in the map's
 * case-insensitive key order, bracing values that need it, and isTrueWord reads yes/no attribute
 * values.
 */
#include "odbc/ConnectionString.h"

#include <strings.h>

#include "odbc/Diagnostics.h"

namespace odbc {

namespace {

// Strips only spaces and tabs from both ends.
std::string trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return std::string(s.substr(a, b - a));
}

}  // namespace

// Case-insensitive ordering makes "dbq" and "DBQ" the same key.
bool ConnectionString::Caseless::operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

ConnectionString ConnectionString::parse(std::string_view text) {
    ConnectionString out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t eq = text.find('=', at);
        const size_t semi = text.find(';', at);
        // The next segment has no '=': empty segments such as ";;" or a trailing ';' are skipped,
        // and anything else fails with its 1-based position.
        if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
            if (trim(text.substr(at, semi == std::string_view::npos ? std::string_view::npos : semi - at)).empty()) {
                if (semi == std::string_view::npos) break;
                at = semi + 1;
                continue;
            }
            throw OdbcError("HY000", "the connection string has an attribute without '=' at character " +
                                         std::to_string(at + 1));
        }
        const std::string key = trim(text.substr(at, eq - at));
        size_t v = eq + 1;
        while (v < text.size() && (text[v] == ' ' || text[v] == '\t')) ++v;
        std::string value;
        // In a braced value "}}" becomes '}' and the first single '}' closes it, e.g. PWD={a}}b;c}
        // gives a}b;c.
        if (v < text.size() && text[v] == '{') {
            size_t i = v + 1;
            bool closed = false;
            for (; i < text.size(); ++i) {
                if (text[i] == '}') {
                    if (i + 1 < text.size() && text[i + 1] == '}') {
                        value.push_back('}');
                        ++i;
                        continue;
                    }
                    closed = true;
                    break;
                }
                value.push_back(text[i]);
            }
            if (!closed)
                throw OdbcError("HY000", "the value of '" + key + "' in the connection string has no closing '}'");
            at = i + 1;
            const size_t next = text.find(';', at);
            // Only spaces or tabs may stand between the closing brace and the next ';'.
            if (!trim(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at)).empty())
                throw OdbcError("HY000", "text after the braced value of '" + key + "' in the connection string");
            at = next == std::string_view::npos ? text.size() : next + 1;
        } else {
            const size_t end = text.find(';', v);
            value = trim(text.substr(v, end == std::string_view::npos ? std::string_view::npos : end - v));
            at = end == std::string_view::npos ? text.size() : end + 1;
        }
        // A pair with an empty key is dropped; a repeated key overwrites the earlier value.
        if (!key.empty()) out.set(key, value);
    }
    return out;
}

std::optional<std::string> ConnectionString::get(std::string_view key) const {
    const auto it = values_.find(std::string(key));
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void ConnectionString::set(std::string_view key, std::string value) {
    values_[std::string(key)] = std::move(value);
    // Records the spelling of the latest set, so "dbq=x;DBQ=y" is written back as DBQ=y.
    written_[std::string(key)] = std::string(key);
}

std::string ConnectionString::text() const {
    std::string out;
    for (const auto& [key, value] : values_) {
        if (!out.empty()) out += ';';
        // Braces are used when the value holds ';', '{', '}', '=' or a space, or is empty, so an
        // empty password is written as PWD={}.
        const bool braces = value.find_first_of(";{}= ") != std::string::npos || value.empty();
        std::string escaped;
        for (char c : value) {
            escaped.push_back(c);
            if (c == '}') escaped.push_back('}');
        }
        out += written_.at(key) + "=" + (braces ? "{" + escaped + "}" : escaped);
    }
    return out;
}

bool isTrueWord(std::string_view value) {
    const std::string v = trim(value);
    // After trimming, accepts 1, yes, true, on or -1 in any case; every other value is false.
    for (const char* word : {"1", "yes", "true", "on", "-1"})
        if (strcasecmp(v.c_str(), word) == 0) return true;
    return false;
}

}  // namespace odbc
