// JetText: how Jet compares and cases text, for the collation, LIKE and the
// text functions of Access SQL.
//
// Jet compares text without regard to case but with regard to accents, in the
// letter order of the database's sort order. Case and letters follow one of
// two letter orders:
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
// Cyrillic after Greek; other characters sort by code point. jetWeight gives
// these letter weights; LIKE matches by them.
//
// A file sorted by one of the General sort orders whose index keys are known
// (Jet 3 General, General Legacy, General) compares text as its index keys
// order it, as Access does: first the letters' key bytes (jet/keys), so
// hyphens and apostrophes count only where the letters agree ("ab" < "a-c"),
// then the whole key (accents, case marks, the hyphens), then the letter
// weights, which still fold case. That is the key order itself but for
// texts holding one of the few signs whose letter bytes end in the byte that
// ends the letters (TextIndexKey's lettersEndMax), and a < b always implies
// letters(a) <= letters(b): what an index walk between two bounds relies on.
// Case pairs have one key in Latin, Greek and Cyrillic, so they stay equal,
// but for three Cyrillic pairs General Legacy keys apart (Ѣ ѣ, Ҷ ҷ, Ӏ ӏ).
//
// Invariants: jetCompare is a total order (antisymmetric and transitive), so
// it is safe for SQLite sorting and indexes; in the letter orders
// jetCompare(a, b) == 0 exactly when both texts have the same sequence of
// jetWeight values (in the key orders: the same key as well); upper- and
// lower-case forms of a letter always have equal weights.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jet/Header.h"
#include "jet/keys/TextCodeTables.h"

namespace jetsql {

enum class JetSortOrder {
    General,        // General letters (a sort order with no known keys)
    Turkish,        // Turkish letters
    KeysGeneral97,  // the key order of Jet 3 General, General letters
    KeysGeneralLegacy,
    KeysGeneral,
};

// The order of a file's text: the key order of its General sort order where
// the keys are known, else Turkish letters for the Turkish sort order and
// General letters for every other.
JetSortOrder textSortOrderOf(const jet::Header& header);

// The key order a text order compares by, or nullopt for a letter order.
std::optional<jet::keys::TextOrder> keyOrderOf(JetSortOrder order);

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

// The start of the key part (jet::keys::appendTextKeyPrefix: flag and letter
// key bytes) that every text whose characters weigh, one by one, as the
// characters of `text` do, and perhaps go on, has: the key bytes of `text` cut
// before its first character whose equals by weight (its other case, say)
// have other key bytes. `letters` is the letter order the weights follow.
std::vector<uint8_t> sameWeightKeyPrefix(std::string_view text, JetSortOrder letters, jet::keys::TextOrder keys,
                                         bool ascending);

// True when cp is an ASCII digit 0-9 (what the LIKE wildcard # matches).
inline bool isAsciiDigit(char32_t cp) {
    return cp >= U'0' && cp <= U'9';
}

}  // namespace jetsql
