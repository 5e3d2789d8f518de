// ConnectionString: the attributes of an ODBC connection string,
// "DRIVER={Kavro Access Driver};DBQ=/data/firm.mdb;PWD=secret".
//
// Keys compare without regard to case; a value in braces may hold ';' and
// '}}' stands for one '}'; spaces around keys and plain values are dropped.
// The last of repeated keys wins. Text that is no attribute (a missing
// '=') fails naming its place, without echoing a value (it may be a password).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace odbc {

class ConnectionString {
public:
    static ConnectionString parse(std::string_view text);

    std::optional<std::string> get(std::string_view key) const;
    bool has(std::string_view key) const { return get(key).has_value(); }
    void set(std::string_view key, std::string value);
    // The attributes back as a connection string, passwords included (for
    // SQLDriverConnect's completed string, which the caller owns).
    std::string text() const;

private:
    struct Caseless {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::map<std::string, std::string, Caseless> values_;
    std::map<std::string, std::string, Caseless> written_;  // key as the caller wrote it
};

// True for "1", "yes", "true", "on" (any case).
bool isTrueWord(std::string_view value);

}  // namespace odbc
