#include "jet/keys/TextIndexKey.h"

#include <algorithm>

namespace jet::keys {

namespace {

constexpr uint8_t kAscendingFlag = 0x7F;
constexpr uint8_t kDescendingFlag = 0x80;
constexpr uint8_t kEndText = 0x01;
constexpr uint8_t kEndExtra = 0x00;
constexpr uint8_t kAccentPlaceholder = 0x02;
constexpr uint8_t kCaseMarkOther = 0x03;
constexpr uint8_t kCaseMarksStart = 0x80;
constexpr uint8_t kCaseMarksEnd[] = {0xFF, 0x02, 0x80, 0xFF, 0x80};
constexpr uint8_t kCaseMarksBeforeUnprintable = 0xFF;
constexpr uint8_t kUnprintableMidfix = 0x06;
constexpr uint8_t kSurrogateAccent = 0x3F;

void invert(std::vector<uint8_t>& out, size_t from) {
    for (size_t i = from; i < out.size(); ++i) out[i] = static_cast<uint8_t>(~out[i]);
}

// The code units that count: at most kMaxTextKeyUnits, trailing blanks off.
std::u16string_view keyedPart(std::u16string_view text) {
    if (text.size() > kMaxTextKeyUnits) text = text.substr(0, kMaxTextKeyUnits);
    while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
    return text;
}

// The two key bytes of a surrogate code unit, computed from the unit itself.
int surrogateIndex(char16_t c, CodeKind kind) {
    if (kind == CodeKind::HighSurrogate) return int(c) - 10238;
    const int offset = (int(c) - 0xDC00) % 1024;
    const int shift = offset < 8             ? 9992
                      : offset < 8 + 254     ? 9990
                      : offset < 8 + 2 * 254 ? 9988
                      : offset < 8 + 3 * 254 ? 9986
                                             : 9984;
    return int(c) - shift;
}

void appendSurrogateBytes(std::vector<uint8_t>& out, char16_t c, CodeKind kind) {
    const int index = surrogateIndex(c, kind);
    out.push_back(static_cast<uint8_t>(index >> 8));
    out.push_back(static_cast<uint8_t>(index));
}

// The key bytes of one code unit (none for the unprintable and ignored
// ones); a surrogate's are computed into `buffer`.
std::span<const uint8_t> charBytes(char16_t c, const CharCode& code, const CodeTable& table, uint8_t (&buffer)[2]) {
    if (code.kind == CodeKind::HighSurrogate || code.kind == CodeKind::LowSurrogate) {
        const int index = surrogateIndex(c, code.kind);
        buffer[0] = static_cast<uint8_t>(index >> 8);
        buffer[1] = static_cast<uint8_t>(index);
        return {buffer, 2};
    }
    if (code.kind == CodeKind::Unprintable || code.kind == CodeKind::UnprintableExt || !code.keyLength) return {};
    return table.keyBytes(code);
}

// Appends the key bytes of one code unit (none for the unprintable and
// ignored ones); true when it has some.
bool appendCharBytes(std::vector<uint8_t>& out, char16_t c, const CharCode& code, const CodeTable& table) {
    if (code.kind == CodeKind::HighSurrogate || code.kind == CodeKind::LowSurrogate) {
        appendSurrogateBytes(out, c, code.kind);
        return true;
    }
    if (code.kind == CodeKind::Unprintable || code.kind == CodeKind::UnprintableExt || !code.keyLength) return false;
    auto bytes = table.keyBytes(code);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
}

// Jet 4 and ACE: the accent, case mark and unprintable parts are built
// beside the key bytes and follow them.
void appendWide(std::vector<uint8_t>& out, std::u16string_view text, const CodeTable& table) {
    std::vector<uint8_t> accents;
    bool accentsStarted = false;
    size_t accentChars = 0;   // characters the accent part accounts for
    size_t accentPrefix = 0;  // a modifier with no accent before it opened the part
    std::vector<uint8_t> unprintable;
    std::vector<uint8_t> caseMarks;
    size_t position = 0;  // characters with key bytes so far

    for (char16_t c : text) {
        const CharCode& code = table[c];
        const size_t here = position;
        const bool surrogate = code.kind == CodeKind::HighSurrogate || code.kind == CodeKind::LowSurrogate;
        if (appendCharBytes(out, c, code, table)) ++position;
        if (code.kind == CodeKind::Simple) continue;

        const uint8_t surrogateAccent[] = {kSurrogateAccent};
        std::span<const uint8_t> accent =
            surrogate ? std::span<const uint8_t>(surrogateAccent) : table.extraBytes(code);
        const uint8_t modifier = code.kind == CodeKind::UnprintableExt ? code.modifier : 0;
        if (!accent.empty() || modifier) {
            accentsStarted = true;
            if (accentChars < here) {
                accents.insert(accents.end(), here - accentChars, kAccentPlaceholder);
                accentChars = here;
            }
            if (!accent.empty()) {
                accents.insert(accents.end(), accent.begin(), accent.end());
                ++accentChars;
            } else if (!accents.empty()) {
                accents.back() = static_cast<uint8_t>(accents.back() + modifier);
            } else {
                accents.push_back(modifier);
                accentPrefix = 1;
            }
        }
        if (code.kind == CodeKind::Unprintable) {
            size_t at = here;
            if (accentsStarted) at = accents.size() + (here - accentChars) - accentPrefix;
            const unsigned offset = (7 + 4 * unsigned(at)) | 0x8000;
            unprintable.push_back(static_cast<uint8_t>(offset >> 8));
            unprintable.push_back(static_cast<uint8_t>(offset));
            unprintable.push_back(kUnprintableMidfix);
            auto bytes = table.keyBytes(code);
            unprintable.insert(unprintable.end(), bytes.begin(), bytes.end());
        }
        if (code.caseMark) caseMarks.push_back(code.caseMark);
    }
    out.push_back(kEndText);

    while (!accents.empty() && accents.back() <= kAccentPlaceholder) accents.pop_back();
    out.insert(out.end(), accents.begin(), accents.end());
    if (caseMarks.empty() && unprintable.empty()) return;
    out.push_back(kEndText);
    out.push_back(kEndText);
    if (!caseMarks.empty()) {
        while (!caseMarks.empty() && caseMarks.back() == kCaseMarkOther) caseMarks.pop_back();
        for (size_t i = 0; i < caseMarks.size(); i += 3) {
            uint8_t packed = kCaseMarksStart;
            for (size_t k = 0; k < 3 && i + k < caseMarks.size(); ++k)
                packed = static_cast<uint8_t>(packed | caseMarks[i + k] << (2 * (2 - k)));
            out.push_back(packed);
        }
        out.insert(out.end(), std::begin(kCaseMarksEnd), std::end(kCaseMarksEnd));
        if (!unprintable.empty()) out.push_back(kCaseMarksBeforeUnprintable);
    }
    if (!unprintable.empty()) {
        out.push_back(kEndText);
        out.insert(out.end(), unprintable.begin(), unprintable.end());
    }
}

// Jet 3: accent codes as half bytes after the key bytes.
void appendJet3(std::vector<uint8_t>& out, std::u16string_view text, const CodeTable& table) {
    std::vector<uint8_t> halves;  // one half byte per element
    size_t significant = 0;
    for (char16_t c : text) {
        const CharCode& code = table[c];
        appendCharBytes(out, c, code, table);
        if (code.kind == CodeKind::Simple) continue;
        if (code.kind == CodeKind::Significant) {
            ++significant;
            continue;
        }
        if (!code.extraLength) continue;
        if (halves.empty()) halves.push_back(0);
        halves.insert(halves.end(), significant, kAccentPlaceholder);
        significant = 0;
        halves.push_back(table.extraBytes(code)[0] & 0x0F);
    }
    if (halves.empty()) {
        out.push_back(kEndExtra);
        return;
    }
    halves.push_back(0);
    for (size_t i = 0; i < halves.size(); i += 2)
        out.push_back(static_cast<uint8_t>(halves[i] << 4 | (i + 1 < halves.size() ? halves[i + 1] : 0)));
}

}  // namespace

std::optional<TextOrder> textOrderOf(bool jet3, uint16_t sortId, uint8_t version) {
    if (sortId != kGeneralSortId) return std::nullopt;
    if (jet3) return TextOrder::General97;
    if (version == 0) return TextOrder::GeneralLegacy;
    if (version == 1) return TextOrder::General;
    return std::nullopt;
}

void appendTextKeyPart(std::vector<uint8_t>& out, std::u16string_view text, bool ascending, TextOrder order) {
    out.push_back(ascending ? kAscendingFlag : kDescendingFlag);
    const size_t start = out.size();
    text = keyedPart(text);
    const CodeTable& table = codeTable(order);
    if (order == TextOrder::General97) {
        appendJet3(out, text, table);
        if (!ascending) invert(out, start);
        return;
    }
    appendWide(out, text, table);
    if (!ascending) {
        out.push_back(kEndExtra);
        invert(out, start);
    }
    out.push_back(kEndExtra);
}

void appendTextKeyPrefix(std::vector<uint8_t>& out, std::u16string_view text, bool ascending, TextOrder order) {
    out.push_back(ascending ? kAscendingFlag : kDescendingFlag);
    const size_t start = out.size();
    const CodeTable& table = codeTable(order);
    for (char16_t c : keyedPart(text)) appendCharBytes(out, c, table[c], table);
    if (!ascending) invert(out, start);
}

int compareTextKeyLetters(std::u16string_view a, std::u16string_view b, TextOrder order) {
    const CodeTable& table = codeTable(order);
    a = keyedPart(a);
    b = keyedPart(b);
    // Code units both texts share have the same bytes (each unit's bytes
    // depend on that unit alone).
    size_t same = 0;
    while (same < a.size() && same < b.size() && a[same] == b[same]) ++same;
    size_t i = same, j = same;
    uint8_t bufferA[2], bufferB[2];
    std::span<const uint8_t> bytesA, bytesB;
    for (;;) {
        while (bytesA.empty() && i < a.size()) {
            bytesA = charBytes(a[i], table[a[i]], table, bufferA);
            ++i;
        }
        while (bytesB.empty() && j < b.size()) {
            bytesB = charBytes(b[j], table[b[j]], table, bufferB);
            ++j;
        }
        if (bytesA.empty() || bytesB.empty()) return bytesA.empty() ? (bytesB.empty() ? 0 : -1) : 1;
        const size_t n = std::min(bytesA.size(), bytesB.size());
        for (size_t k = 0; k < n; ++k)
            if (bytesA[k] != bytesB[k]) return bytesA[k] < bytesB[k] ? -1 : 1;
        bytesA = bytesA.subspan(n);
        bytesB = bytesB.subspan(n);
    }
}

uint8_t lettersEndMax(TextOrder order) {
    // Jet 3: 00, or the first two half bytes of the accents, 0 and another.
    return order == TextOrder::General97 ? 0x0F : kEndText;
}

void appendNullTextKeyPart(std::vector<uint8_t>& out, bool ascending) {
    out.push_back(ascending ? 0x00 : 0xFF);
}

}  // namespace jet::keys
