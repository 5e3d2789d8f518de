// Jet text comparison (the JETTEXT collation), case mapping and LIKE patterns.
#include "jetsql/functions/AccessLike.h"
#include "jetsql/values/JetText.h"
#include "jet/types/Utf8.h"
#include "jet/keys/TextKey.h"
#include "VariedTexts.h"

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

constexpr JetSortOrder kKeyOrders[] = {JetSortOrder::KeysGeneral97, JetSortOrder::KeysGeneralLegacy,
                                       JetSortOrder::KeysGeneral};

// The key orders compare as the keys do: in the Jet 4 orders hyphens and
// apostrophes only tell apart texts whose letters agree, while Jet 3 General
// keys them as characters before the letters (and has no İ). Case does not
// count.
TEST(JetText, KeyOrdersCompareAsTheKeysDo) {
    struct Case {
        const char* a;
        const char* b;
        int expected[3];  // Jet 3 General, General Legacy, General
    };
    const Case cases[] = {
        {"ab", "a-c", {1, -1, -1}},
        {"-b", "a", {-1, 1, 1}},
        {"O'Connor", "OConnor", {-1, 1, 1}},
        {"O'Connor", "ODonnell", {-1, -1, -1}},
        {"Ali Veli", "ALİ VELİ", {1, -1, -1}},  // İ: ignored in Jet 3, i with an accent in Jet 4
        {"a", "A", {0, 0, 0}},
        {"ÇAĞ", "çağ", {0, 0, 0}},
        {"ΑΒΓ", "αβγ", {0, 0, 0}},
        {"МИР", "мир", {0, 0, 0}},
        {"ab ", "ab", {1, 1, 1}},  // one key; the letter weights tell them apart
        {"", "a", {-1, -1, -1}},
        {"9", "a", {-1, -1, -1}},
        {"éa", "eb", {-1, -1, -1}},
    };
    for (size_t k = 0; k < 3; ++k)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.a) + " vs " + c.b + " in key order " + std::to_string(k));
            EXPECT_EQ(sign(jetCompare(c.a, c.b, kKeyOrders[k])), c.expected[k]);
            EXPECT_EQ(sign(jetCompare(c.b, c.a, kKeyOrders[k])), -c.expected[k]);
        }
}

// On many varied texts each key order is a total order that never puts two
// texts against the order of their keys: a < b implies key(a) <= key(b), and
// the letters' key bytes alone order the same way (what index walks between
// bounds rely on); equal texts have equal keys.
TEST(JetText, KeyOrdersAgreeWithTheIndexKeys) {
    const std::vector<std::string> texts = jetsqltest::variedTexts(160, 13);
    for (const JetSortOrder order : kKeyOrders) {
        SCOPED_TRACE("order " + std::to_string(int(order)));
        const jet::keys::TextOrder keys = *keyOrderOf(order);
        std::vector<std::vector<uint8_t>> full, letters;
        for (const std::string& t : texts) {
            full.emplace_back();
            jet::keys::appendTextKey(full.back(), t, true, keys);
            letters.emplace_back();
            jet::keys::appendTextKeyPrefix(letters.back(), t, true, keys);
        }
        std::vector<size_t> sorted(texts.size());
        for (size_t i = 0; i < sorted.size(); ++i) sorted[i] = i;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](size_t a, size_t b) { return jetCompare(texts[a], texts[b], order) < 0; });
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t j = 0; j < texts.size(); ++j) {
                const size_t a = sorted[i], b = sorted[j];
                const int c = sign(jetCompare(texts[a], texts[b], order));
                ASSERT_EQ(c, -sign(jetCompare(texts[b], texts[a], order))) << texts[a] << " | " << texts[b];
                ASSERT_TRUE(i < j ? c <= 0 : i > j ? c >= 0 : c == 0) << texts[a] << " | " << texts[b];
                if (c <= 0) {
                    ASSERT_LE(full[a], full[b]) << texts[a] << " | " << texts[b];
                    ASSERT_LE(letters[a], letters[b]) << texts[a] << " | " << texts[b];
                }
                if (c == 0) {
                    ASSERT_EQ(full[a], full[b]) << texts[a] << " | " << texts[b];
                }
            }
    }
}

// Every text whose characters weigh as a prefix's do starts its key with the
// prefix's key bytes, even where case pairs are keyed apart (the prefix then
// stops short).
TEST(JetText, SameWeightKeyPrefixStartsEveryEqualText) {
    const std::vector<std::string> texts = jetsqltest::variedTexts(300, 7);
    for (const JetSortOrder letters : {JetSortOrder::General, JetSortOrder::Turkish})
        for (const JetSortOrder order : kKeyOrders) {
            const jet::keys::TextOrder keys = *keyOrderOf(order);
            for (const std::string& text : texts) {
                // The same text with each letter in the other case, where the letter order has one.
                std::string other;
                size_t i = 0;
                for (bool up = true; i < text.size(); up = !up) {
                    const char32_t cp = jet::utf8::decode(text, i);
                    const char32_t changed = up ? jetUpper(cp, letters) : jetLower(cp, letters);
                    jet::utf8::append(other, jetWeight(changed, letters) == jetWeight(cp, letters) ? changed : cp);
                }
                ASSERT_EQ(0, jetCompare(text, other, letters)) << text << " | " << other;
                size_t half = 0;
                while (half < text.size() / 2) jet::utf8::decode(text, half);
                for (const bool ascending : {true, false}) {
                    const auto prefix = sameWeightKeyPrefix(text.substr(0, half), letters, keys, ascending);
                    std::vector<uint8_t> key;
                    jet::keys::appendTextKey(key, other, ascending, keys);
                    ASSERT_TRUE(key.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), key.begin()))
                        << text << " | " << other;
                }
            }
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
