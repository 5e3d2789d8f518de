#include "jetsql/values/JetText.h"

#include "jet/types/Utf8.h"
#include "jet/keys/TextIndexKey.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>

namespace jetsql {
namespace {

constexpr std::uint32_t kLatinBase = 0x100000;     // Latin letters
constexpr std::uint32_t kGreekBase = 0x200000;     // Greek letters, by lower-case code point
constexpr std::uint32_t kCyrillicBase = 0x300000;  // Cyrillic letters, by lower-case code point
constexpr std::uint32_t kOtherBase = 0x1000000;    // scripts we do not fold (CJK and later)
constexpr char32_t kTableSize = 0x180;             // ASCII, Latin-1, Latin Extended-A

// Base letter of each lower-case code point of Latin-1 (from U+00E0) and of
// Latin Extended-A (from U+0100); '*' marks a character that is no letter.
constexpr std::string_view kLatin1Base = "aaaaaaaceeeeiiiidnooooo*ouuuuyty";
constexpr std::string_view kExtendedABase =
    "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiiiiijjkkk"
    "llllllllllnnnnnnnnnoooooooorrrrrrsssssssstttttt"
    "uuuuuuuuuuuuwwyyyzzzzzzs";
static_assert(kLatin1Base.size() == 0x20);
static_assert(kExtendedABase.size() == 0x80);

// Lower-case partner of a Latin Extended-A letter, or the letter itself.
char32_t extendedALower(char32_t cp) {
    if (cp == 0x130) return U'i';
    if (cp == 0x178) return 0xFF;
    const bool evenUpper = (cp >= 0x100 && cp <= 0x137) || (cp >= 0x14A && cp <= 0x177);
    const bool oddUpper = (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
    if ((evenUpper && cp % 2 == 0) || (oddUpper && cp % 2 == 1)) return cp + 1;
    return cp;
}

char32_t extendedAUpper(char32_t cp) {
    if (cp == 0x131) return U'I';
    const bool evenUpper = (cp >= 0x100 && cp <= 0x137) || (cp >= 0x14A && cp <= 0x177);
    const bool oddUpper = (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
    if ((evenUpper && cp % 2 == 1) || (oddUpper && cp % 2 == 0)) return cp - 1;
    return cp;
}

char32_t greekLower(char32_t cp) {
    if (cp >= 0x391 && cp <= 0x3AB && cp != 0x3A2) return cp + 0x20;
    if (cp == 0x386) return 0x3AC;
    if (cp >= 0x388 && cp <= 0x38A) return cp + 0x25;
    if (cp == 0x38C) return 0x3CC;
    if (cp == 0x38E || cp == 0x38F) return cp + 0x3F;
    return cp;
}

char32_t greekUpper(char32_t cp) {
    if (cp >= 0x3B1 && cp <= 0x3CB && cp != 0x3C2) return cp - 0x20;
    if (cp == 0x3C2) return 0x3A3;
    if (cp == 0x3AC) return 0x386;
    if (cp >= 0x3AD && cp <= 0x3AF) return cp - 0x25;
    if (cp == 0x3CC) return 0x38C;
    if (cp == 0x3CD || cp == 0x3CE) return cp - 0x3F;
    return cp;
}

bool pairedCyrillic(char32_t cp) {
    return (cp >= 0x460 && cp <= 0x481) || (cp >= 0x48A && cp <= 0x4BF) || (cp >= 0x4D0 && cp <= 0x4FF);
}

char32_t cyrillicLower(char32_t cp) {
    if (cp >= 0x410 && cp <= 0x42F) return cp + 0x20;
    if (cp >= 0x400 && cp <= 0x40F) return cp + 0x50;
    if (pairedCyrillic(cp) && cp % 2 == 0) return cp + 1;
    if (cp >= 0x4C1 && cp <= 0x4CE && cp % 2 == 1) return cp + 1;
    if (cp == 0x4C0) return 0x4CF;
    return cp;
}

char32_t cyrillicUpper(char32_t cp) {
    if (cp >= 0x430 && cp <= 0x44F) return cp - 0x20;
    if (cp >= 0x450 && cp <= 0x45F) return cp - 0x50;
    if (pairedCyrillic(cp) && cp % 2 == 1) return cp - 1;
    if (cp >= 0x4C2 && cp <= 0x4CE && cp % 2 == 0) return cp - 1;
    if (cp == 0x4CF) return 0x4C0;
    return cp;
}

// The base Latin letter of a lower-case code point below kTableSize, or 0.
char baseLetter(char32_t lower) {
    if (lower >= U'a' && lower <= U'z') return static_cast<char>(lower);
    if (lower == 0xDF) return 's';
    if (lower >= 0xE0 && lower <= 0xFF) {
        const char b = kLatin1Base[lower - 0xE0];
        return b == '*' ? 0 : b;
    }
    if (lower >= 0x100 && lower < 0x180) return kExtendedABase[lower - 0x100];
    return 0;
}

bool isTurkishLetter(char32_t lower) {
    return lower == 0xE7 || lower == 0x11F || lower == 0x131 || lower == 0xF6 || lower == 0x15F || lower == 0xFC;
}

struct Tables {
    std::array<char32_t, kTableSize> lower{};
    std::array<char32_t, kTableSize> upper{};
    std::array<CharWeight, kTableSize> weight{};
    std::array<std::uint32_t, 128> asciiPrimary{};  // ASCII letters have secondary 0
};

Tables buildTables(JetSortOrder order) {
    const bool turkish = order == JetSortOrder::Turkish;
    Tables t;
    for (char32_t cp = 0; cp < kTableSize; ++cp) {
        char32_t lo = cp;
        char32_t up = cp;
        if (cp >= U'A' && cp <= U'Z') lo = cp + 32;
        if (cp >= U'a' && cp <= U'z') up = cp - 32;
        if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) lo = cp + 32;
        if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) up = cp - 32;
        if (cp == 0xFF) up = 0x178;
        if (cp >= 0x100) {
            lo = extendedALower(cp);
            up = extendedAUpper(cp);
        }
        if (turkish && cp == U'I') lo = 0x131;
        if (turkish && cp == U'i') up = 0x130;
        t.lower[cp] = lo;
        t.upper[cp] = up;

        const char base = baseLetter(lo);
        CharWeight w;
        if (base == 0) {
            w.primary = cp;
        } else {
            const std::uint32_t letter = kLatinBase + static_cast<std::uint32_t>(base - 'a') * 4;
            if (turkish && isTurkishLetter(lo)) {
                w.primary = letter + (lo == 0x131 ? 0 : 2);
            } else {
                w.primary = letter + 1;
                w.secondary = lo == static_cast<char32_t>(base) ? 0 : lo;
            }
            if (!turkish && cp == 0x130) w.secondary = 0x130;
        }
        t.weight[cp] = w;
    }
    for (char32_t cp = 0; cp < 128; ++cp) t.asciiPrimary[cp] = t.weight[cp].primary;
    return t;
}

const Tables& tables(JetSortOrder order) {
    static const Tables general = buildTables(JetSortOrder::General);
    static const Tables turkish = buildTables(JetSortOrder::Turkish);
    return order == JetSortOrder::Turkish ? turkish : general;
}

bool isGreek(char32_t cp) {
    return cp >= 0x370 && cp <= 0x3FF;
}
bool isCyrillic(char32_t cp) {
    return cp >= 0x400 && cp <= 0x4FF;
}

}  // namespace

char32_t jetLower(char32_t cp, JetSortOrder order) {
    if (cp < kTableSize) return tables(order).lower[cp];
    if (isGreek(cp)) return greekLower(cp);
    if (isCyrillic(cp)) return cyrillicLower(cp);
    return cp;
}

char32_t jetUpper(char32_t cp, JetSortOrder order) {
    if (cp < kTableSize) return tables(order).upper[cp];
    if (isGreek(cp)) return greekUpper(cp);
    if (isCyrillic(cp)) return cyrillicUpper(cp);
    return cp;
}

CharWeight jetWeight(char32_t cp, JetSortOrder order) {
    if (cp < kTableSize) return tables(order).weight[cp];
    if (isGreek(cp)) {
        char32_t lo = greekLower(cp);
        if (lo == 0x3C2) lo = 0x3C3;  // final sigma is sigma
        return {kGreekBase + lo, 0};
    }
    if (isCyrillic(cp)) {
        const char32_t lo = cyrillicLower(cp);
        if (lo == 0x451) return {kCyrillicBase + 0x435, 1};  // ё sorts with е
        return {kCyrillicBase + lo, 0};
    }
    if (cp < 0x3000) return {cp, 0};
    return {kOtherBase + cp, 0};
}

namespace {

template <typename Map>
std::string mapText(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            jet::utf8::append(out, map(b));
            ++i;
            continue;
        }
        jet::utf8::append(out, map(jet::utf8::decode(text, i)));
    }
    return out;
}

}  // namespace

std::string jetLowerText(std::string_view text, JetSortOrder order) {
    return mapText(text, [order](char32_t cp) { return jetLower(cp, order); });
}

std::string jetUpperText(std::string_view text, JetSortOrder order) {
    return mapText(text, [order](char32_t cp) { return jetUpper(cp, order); });
}

JetSortOrder textSortOrderOf(const jet::Header& header) {
    constexpr uint16_t kTurkishLocale = 0x041F;
    const auto keys =
        jet::keys::textOrderOf(header.version == jet::JetVersion::Jet3, header.sortOrder, header.sortVersion);
    if (!keys) return header.sortOrder == kTurkishLocale ? JetSortOrder::Turkish : JetSortOrder::General;
    switch (*keys) {
        case jet::keys::TextOrder::General97:
            return JetSortOrder::KeysGeneral97;
        case jet::keys::TextOrder::GeneralLegacy:
            return JetSortOrder::KeysGeneralLegacy;
        case jet::keys::TextOrder::General:
            return JetSortOrder::KeysGeneral;
    }
    return JetSortOrder::General;
}

std::optional<jet::keys::TextOrder> keyOrderOf(JetSortOrder order) {
    switch (order) {
        case JetSortOrder::KeysGeneral97:
            return jet::keys::TextOrder::General97;
        case JetSortOrder::KeysGeneralLegacy:
            return jet::keys::TextOrder::GeneralLegacy;
        case JetSortOrder::KeysGeneral:
            return jet::keys::TextOrder::General;
        case JetSortOrder::General:
        case JetSortOrder::Turkish:
            break;
    }
    return std::nullopt;
}

namespace {

int letterCompare(std::string_view a, std::string_view b, JetSortOrder order) {
    const Tables& t = tables(order);
    // An identical prefix weighs the same in both; skip it, then step back to
    // the start of the code point where the texts part.
    std::size_t same = 0;
    const std::size_t shorter = std::min(a.size(), b.size());
    while (same < shorter && a[same] == b[same]) ++same;
    while (same < shorter && same > 0 && (static_cast<unsigned char>(a[same]) & 0xC0) == 0x80) --same;
    if (same == shorter) return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    std::size_t i = same;
    std::size_t j = same;
    int secondary = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if ((ca | cb) < 0x80) {
            if (ca != cb) {
                const std::uint32_t pa = t.asciiPrimary[ca];
                const std::uint32_t pb = t.asciiPrimary[cb];
                if (pa != pb) return pa < pb ? -1 : 1;
            }
            ++i;
            ++j;
            continue;
        }
        const char32_t pa = jet::utf8::decode(a, i);
        const char32_t pb = jet::utf8::decode(b, j);
        const CharWeight wa = pa < kTableSize ? t.weight[pa] : jetWeight(pa, order);
        const CharWeight wb = pb < kTableSize ? t.weight[pb] : jetWeight(pb, order);
        if (wa.primary != wb.primary) return wa.primary < wb.primary ? -1 : 1;
        if (secondary == 0 && wa.secondary != wb.secondary) secondary = wa.secondary < wb.secondary ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return secondary;
}

// UTF-8 to UTF-16 code units, into a buffer kept between calls. A text has
// no more units than bytes (a pair of units takes four bytes): they are
// written in place and the buffer cut to their number.
void toUnits(std::string_view text, std::u16string& out) {
    out.resize(text.size());
    char16_t* at = out.data();
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            *at++ = static_cast<char16_t>(b);
            ++i;
            continue;
        }
        const char32_t cp = jet::utf8::decode(text, i);
        if (cp < 0x10000) {
            *at++ = static_cast<char16_t>(cp);
        } else {
            *at++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            *at++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    out.resize(static_cast<std::size_t>(at - out.data()));
}

int compareBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Key order: the letters' key bytes, then the whole key, then the letter
// weights. The letters' bytes end where the key's next part starts with a
// byte below (nearly) every letter byte, so comparing them first orders as
// the keys do.
int keyCompare(std::string_view a, std::string_view b, jet::keys::TextOrder order) {
    thread_local std::u16string unitsA, unitsB;
    thread_local std::vector<uint8_t> keyA, keyB;
    // Each unit's letter bytes depend on that unit alone: a start both texts
    // share (cut where a code point starts) gives both the same bytes, and
    // only what follows it needs comparing, unless a text is long enough
    // for the key's cut at kMaxTextKeyUnits to fall after the shared start.
    std::size_t same = 0;
    if (a.size() <= jet::keys::kMaxTextKeyUnits && b.size() <= jet::keys::kMaxTextKeyUnits) {
        const std::size_t shorter = std::min(a.size(), b.size());
        while (same < shorter && a[same] == b[same]) ++same;
        while (same > 0 && same < shorter && (static_cast<unsigned char>(a[same]) & 0xC0) == 0x80) --same;
    }
    toUnits(a.substr(same), unitsA);
    toUnits(b.substr(same), unitsB);
    if (const int c = jet::keys::compareTextKeyLetters(unitsA, unitsB, order)) return c;
    toUnits(a, unitsA);
    toUnits(b, unitsB);
    keyA.clear();
    keyB.clear();
    jet::keys::appendTextKeyPart(keyA, std::u16string_view(unitsA), true, order);
    jet::keys::appendTextKeyPart(keyB, std::u16string_view(unitsB), true, order);
    if (const int c = compareBytes(keyA, keyB)) return c;
    return letterCompare(a, b, JetSortOrder::General);
}

// For each code point below kFoldedEnd (above it no two weigh the same): true
// when every character of equal weight has the same letter key bytes.
constexpr char32_t kFoldedEnd = 0x500;
using SameBytes = std::array<bool, kFoldedEnd>;

SameBytes buildSameBytes(JetSortOrder letters, jet::keys::TextOrder keys) {
    auto bytesOf = [keys](char32_t cp) {
        std::vector<uint8_t> out;
        const char16_t unit = static_cast<char16_t>(cp);
        jet::keys::appendTextKeyPrefix(out, std::u16string_view(&unit, 1), true, keys);
        return out;
    };
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<uint8_t>> first;
    std::map<std::pair<std::uint32_t, std::uint32_t>, bool> same;
    for (char32_t cp = 0; cp < kFoldedEnd; ++cp) {
        const CharWeight w = jetWeight(cp, letters);
        const auto at = std::make_pair(w.primary, w.secondary);
        const auto bytes = bytesOf(cp);
        auto [it, inserted] = first.emplace(at, bytes);
        if (inserted)
            same[at] = true;
        else if (it->second != bytes)
            same[at] = false;
    }
    SameBytes out{};
    for (char32_t cp = 0; cp < kFoldedEnd; ++cp) {
        const CharWeight w = jetWeight(cp, letters);
        out[cp] = same[{w.primary, w.secondary}];
    }
    return out;
}

const SameBytes& sameBytes(JetSortOrder letters, jet::keys::TextOrder keys) {
    static std::once_flag once;
    static std::array<SameBytes, 6> tables;
    std::call_once(once, [] {
        for (int l = 0; l < 2; ++l)
            for (int k = 0; k < 3; ++k)
                tables[static_cast<std::size_t>(l * 3 + k)] =
                    buildSameBytes(l ? JetSortOrder::Turkish : JetSortOrder::General, jet::keys::TextOrder(k));
    });
    const int l = letters == JetSortOrder::Turkish ? 1 : 0;
    return tables[static_cast<std::size_t>(l * 3 + static_cast<int>(keys))];
}

}  // namespace

int jetCompare(std::string_view a, std::string_view b, JetSortOrder order) {
    // The same bytes are the same text in every order; grouping and sorting
    // meet this case most.
    if (a == b) return 0;
    if (const auto keys = keyOrderOf(order)) return keyCompare(a, b, *keys);
    return letterCompare(a, b, order);
}

std::vector<uint8_t> sameWeightKeyPrefix(std::string_view text, JetSortOrder letters, jet::keys::TextOrder keys,
                                         bool ascending) {
    const SameBytes& same = sameBytes(letters, keys);
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = jet::utf8::decode(text, i);
        if (cp < kFoldedEnd && !same[cp]) break;
        end = i;
    }
    std::u16string units;
    toUnits(text.substr(0, end), units);
    std::vector<uint8_t> out;
    jet::keys::appendTextKeyPrefix(out, std::u16string_view(units), ascending, keys);
    return out;
}

}  // namespace jetsql
