// AccessLike: an Access LIKE pattern, compiled once and matched against many
// texts.
//
// Wildcards: * and % any run of characters (also none), ? and _ exactly one
// character, # one digit 0-9, [list] one character of the list, [!list] one
// character not in it; a list holds characters and ranges a-z (by the
// letter order of the sort order). Inside [ ] every character stands for
// itself, so [*] [%] [?] [_] [#] [[] match those characters. Letters compare
// as the JETTEXT collation does: case is ignored, accents count.
#pragma once

#include "jetsql/values/JetText.h"

#include <array>
#include <string_view>
#include <vector>

namespace jetsql {

class AccessLikePattern {
public:
    // Throws std::invalid_argument for a '[' without its ']'.
    AccessLikePattern(std::string_view pattern, JetSortOrder order);

    bool matches(std::string_view text) const;

private:
    enum class Kind { Literal, AnyRun, AnyChar, Digit, Class };
    struct Range {
        std::uint32_t low;
        std::uint32_t high;
    };
    struct Element {
        Kind kind = Kind::Literal;
        CharWeight weight;              // Literal
        bool negated = false;           // Class
        std::vector<CharWeight> chars;  // Class members
        std::vector<Range> ranges;      // Class ranges, by primary weight
    };

    bool matchesOne(const Element& e, char32_t cp, const CharWeight& w) const;

    JetSortOrder order_;
    std::vector<Element> elements_;
    std::array<CharWeight, 128> asciiWeights_;  // the weights of the ASCII characters, looked up once
};

}  // namespace jetsql
