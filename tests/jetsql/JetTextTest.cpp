// Jet text comparison (the JETTEXT collation), case mapping and LIKE patterns.
#include "jetsql/AccessLike.h"
#include "jetsql/JetText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace jetsql {
namespace {

int sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(JetText, TurkishOrderComparesLikeATurkishDatabase) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"abc", "ABC", 0},
        {"ŞİŞLİ", "şişli", 0},
        {"ŞİşLİ", "ŞİŞli", 0},
        {"Şa", "Şb", -1},
        {"Şi", "Şiş", -1},  // shared multi-byte prefixes
        {"ÇÖĞÜ", "çöğü", 0},
        {"ISPARTA", "ısparta", 0},     // I pairs with ı
        {"İSTANBUL", "istanbul", 0},   // İ pairs with i
        {"ISTANBUL", "istanbul", -1},  // ı sorts before i
        {"c", "ç", -1},
        {"ç", "d", -1},
        {"g", "ğ", -1},
        {"ğ", "h", -1},
        {"o", "ö", -1},
        {"ö", "p", -1},
        {"s", "ş", -1},
        {"ş", "t", -1},
        {"u", "ü", -1},
        {"ü", "v", -1},
        {"é", "e", 1},
        {"é", "f", -1},
        {"e", "É", -1},  // accents count, case does not
        {"a", "ab", -1},
        {"", "a", -1},
        {"", "", 0},
        {"9", "a", -1},
        {"-", "0", -1},
        {"ΑΒΓ", "αβγ", 0},
        {"ς", "σ", 0},
        {"z", "α", -1},
        {"МОСКВА", "москва", 0},
        {"α", "а", -1},
        {"е", "ё", -1},
        {"ё", "ж", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(sign(jetCompare(c.a, c.b, JetSortOrder::Turkish)), c.expected);
        EXPECT_EQ(sign(jetCompare(c.b, c.a, JetSortOrder::Turkish)), -c.expected);
    }
}

TEST(JetText, GeneralOrderTreatsTurkishLettersAsAccentedLatin) {
    EXPECT_EQ(jetCompare("ISTANBUL", "istanbul", JetSortOrder::General), 0);
    EXPECT_NE(jetCompare("ISPARTA", "ısparta", JetSortOrder::General), 0);
    EXPECT_LT(jetCompare("ç", "d", JetSortOrder::General), 0);
    EXPECT_GT(jetCompare("ç", "c", JetSortOrder::General), 0);
    EXPECT_LT(jetCompare("şz", "ta", JetSortOrder::General), 0);
    EXPECT_EQ(jetCompare("ÇAĞ", "çağ", JetSortOrder::General), 0);
}

TEST(JetText, SortsTurkishNamesInAlphabetOrder) {
    std::vector<std::string> names = {"Zeynep", "şule", "Ömer",  "çiğdem", "İlker", "Irmak", "Cem",
                                      "Ufuk",   "Ümit", "Sibel", "ozan",   "Gül",   "Ğ",     "ılgın"};
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return jetCompare(a, b, JetSortOrder::Turkish) < 0; });
    const std::vector<std::string> expected = {"Cem",  "çiğdem", "Gül",   "Ğ",    "ılgın", "Irmak", "İlker",
                                               "ozan", "Ömer",   "Sibel", "şule", "Ufuk",  "Ümit",  "Zeynep"};
    EXPECT_EQ(names, expected);
}

TEST(JetText, CaseMappingFollowsTheSortOrder) {
    EXPECT_EQ(jetUpperText("istanbul ılık", JetSortOrder::Turkish), "İSTANBUL ILIK");
    EXPECT_EQ(jetLowerText("IŞIK İZMİR", JetSortOrder::Turkish), "ışık izmir");
    EXPECT_EQ(jetUpperText("istanbul", JetSortOrder::General), "ISTANBUL");
    EXPECT_EQ(jetLowerText("ÄÖÜ ΣΑΣ МИР Ÿ", JetSortOrder::General), "äöü σασ мир ÿ");
    EXPECT_EQ(jetUpperText("ÿ ǆ €", JetSortOrder::General), "Ÿ ǆ €");  // unknown letters stay
}

TEST(JetText, MalformedUtf8ComparesConsistently) {
    const std::string bad = "a\xC3";  // truncated sequence
    EXPECT_EQ(jetCompare(bad, bad, JetSortOrder::Turkish), 0);
    EXPECT_NE(jetCompare(bad, "a", JetSortOrder::Turkish), 0);
}

struct LikeCase {
    const char* text;
    const char* pattern;
    bool matches;
};

TEST(AccessLike, MatchesAccessAndAnsiWildcards) {
    const LikeCase cases[] = {
        {"Ankara", "A*", true},
        {"ankara", "A*", true},
        {"Bursa", "A*", false},
        {"Ankara", "*ar*", true},
        {"Ankara", "%ar%", true},
        {"abc", "a?c", true},
        {"abc", "a_c", true},
        {"ac", "a?c", false},
        {"a1c", "a#c", true},
        {"abc", "a#c", false},
        {"b", "[a-c]", true},
        {"d", "[a-c]", false},
        {"B", "[a-c]", true},
        {"d", "[!a-c]", true},
        {"b", "[!a-c]", false},
        {"a*c", "a[*]c", true},
        {"abc", "a[*]c", false},
        {"5%", "5[%]", true},
        {"x", "[xyz]", true},
        {"", "*", true},
        {"", "", true},
        {"a", "", false},
        {"abc", "abc", true},
        {"ABC", "abc", true},
        {"ŞİŞLİ", "şişli", true},
        {"Şişli", "ş*", true},
        {"çay", "[c-d]ay", true},
        {"ISPARTA", "ıs*", true},
        {"ISPARTA", "is*", false},
        {"aXbXc", "*X*X*", true},
        {"aXbc", "*X*X*", false},
        {"mississippi", "*sip*", true},
        {"ab", "a[]b", true},
        {"é", "e", false},
        {"résumé", "r?sum?", true},
    };
    for (const LikeCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " LIKE " + c.pattern);
        EXPECT_EQ(AccessLikePattern(c.pattern, JetSortOrder::Turkish).matches(c.text), c.matches);
    }
}

TEST(AccessLike, RefusesUnclosedClass) {
    EXPECT_THROW(AccessLikePattern("a[bc", JetSortOrder::Turkish), std::invalid_argument);
}

}  // namespace
}  // namespace jetsql
