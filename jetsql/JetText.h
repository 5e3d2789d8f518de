// JetText: how Jet compares and cases text, for the collation, LIKE and the
// text functions of Access SQL.
//
// Jet compares text without regard to case but with regard to accents, in the
// letter order of the database's sort order. Two orders are supported:
//
//   General  Latin letters a..z; accented letters sort with their base letter
//            and differ from it only at the second level (é follows e and
//            precedes f, and é != e); I/i are one case pair.
//   Turkish  the Turkish alphabet: ç, ğ, ı, ö, ş, ü are letters of their own
//            (c < ç < d, g < ğ < h, ı < i, o < ö < p, s < ş < t, u < ü < v);
//            case pairs are I/ı and İ/i, so "ISPARTA" equals "ısparta" and
//            "İSTANBUL" equals "istanbul".
//
// Case folding covers ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic.
// Digits and punctuation sort before letters; Greek sorts after Latin and
// Cyrillic after Greek; other characters sort by code point.
//
// Invariants: jetCompare is a total order (antisymmetric and transitive), so
// it is safe for SQLite sorting and indexes; jetCompare(a, b) == 0 exactly
// when both texts have the same sequence of jetWeight values; upper- and
// lower-case forms of a letter always have equal weights.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace jetsql {

enum class JetSortOrder { General, Turkish };

struct CharWeight {
    std::uint32_t primary = 0;    // the letter, case and accent removed
    std::uint32_t secondary = 0;  // the accent; 0 for a base letter
    bool operator==(const CharWeight&) const = default;
};

CharWeight jetWeight(char32_t cp, JetSortOrder order);
char32_t jetLower(char32_t cp, JetSortOrder order);
char32_t jetUpper(char32_t cp, JetSortOrder order);

std::string jetLowerText(std::string_view utf8Text, JetSortOrder order);
std::string jetUpperText(std::string_view utf8Text, JetSortOrder order);

// <0, 0 or >0 as a sorts before, equal to or after b. Both are UTF-8.
int jetCompare(std::string_view a, std::string_view b, JetSortOrder order);

// True when cp is an ASCII digit 0-9 (what the LIKE wildcard # matches).
inline bool isAsciiDigit(char32_t cp) {
    return cp >= U'0' && cp <= U'9';
}

}  // namespace jetsql
