#include "jet/TextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

#include "jet/types/Utf8.h"

namespace jet {

struct TextCodec::Converters {
    iconv_t toUtf8 = reinterpret_cast<iconv_t>(-1);
    iconv_t fromUtf8 = reinterpret_cast<iconv_t>(-1);
    ~Converters() {
        if (toUtf8 != reinterpret_cast<iconv_t>(-1)) iconv_close(toUtf8);
        if (fromUtf8 != reinterpret_cast<iconv_t>(-1)) iconv_close(fromUtf8);
    }
};

namespace {

using utf8::kReplacement;

// Runs iconv over `in`, appending to `out`; undecodable bytes become `bad`.
void convert(iconv_t cd, std::string_view in, std::string& out, std::string_view bad) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buf[1024];
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof buf;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            out.append(bad);
            ++src;
            --left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

char32_t foldCodePoint(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0x80) return c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    if (c == 0x130 || c == 0x131) return 'i';  // Turkish dotted capital I and dotless small i
    if (c == 0x178) return 0xFF;
    if (c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (c >= 0x100 && c <= 0x17F) {
        bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddUpper) return (c % 2 == 1) ? c + 1 : c;
        return (c % 2 == 0) ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3A9) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

}  // namespace

TextCodec::TextCodec(bool jet3, uint16_t codePage)
    : jet3_(jet3), codePage_(codePage == 0 ? 1252 : codePage), iconv_(std::make_unique<Converters>()) {
    if (!jet3_) return;
    std::string name = "CP" + std::to_string(codePage_);
    iconv_->toUtf8 = iconv_open("UTF-8", name.c_str());
    iconv_->fromUtf8 = iconv_open(name.c_str(), "UTF-8");
    if (iconv_->toUtf8 == reinterpret_cast<iconv_t>(-1) || iconv_->fromUtf8 == reinterpret_cast<iconv_t>(-1)) {
        // A code page glibc does not know: read as Windows Western, as Access does by default.
        iconv_ = std::make_unique<Converters>();
        codePage_ = 1252;
        iconv_->toUtf8 = iconv_open("UTF-8", "CP1252");
        iconv_->fromUtf8 = iconv_open("CP1252", "UTF-8");
    }
}

TextCodec::~TextCodec() = default;

void TextCodec::utf16leToUtf8(std::span<const uint8_t> le, std::string& out) {
    size_t n = le.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        char32_t u = le[2 * i] | (char32_t(le[2 * i + 1]) << 8);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            char32_t lo = le[2 * i + 2] | (char32_t(le[2 * i + 3]) << 8);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                jet::utf8::append(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        jet::utf8::append(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : u);
    }
    if (le.size() % 2) jet::utf8::append(out, kReplacement);
}

void TextCodec::jet4ToUtf8(std::span<const uint8_t> s, std::string& out) {
    if (s.size() < 2 || s[0] != 0xFF || s[1] != 0xFE) {
        utf16leToUtf8(s, out);
        return;
    }
    // Compressed: one-byte characters (Latin-1) until a 0x00 switches to
    // two-byte characters, and back on the next 0x00 in that mode.
    bool compressed = true;
    size_t i = 2;
    while (i < s.size()) {
        if (compressed) {
            size_t run = i;
            while (i < s.size() && s[i] != 0x00 && s[i] < 0x80) ++i;
            out.append(reinterpret_cast<const char*>(s.data() + run), i - run);
            if (i >= s.size()) break;
            if (s[i] == 0x00)
                compressed = false;
            else
                jet::utf8::append(out, s[i]);
            ++i;
        } else {
            size_t run = i;
            while (i + 1 < s.size() && s[i] != 0x00) i += 2;
            utf16leToUtf8(s.subspan(run, i - run), out);
            if (i >= s.size() || s[i] != 0x00) break;  // the end, or a dangling half character
            compressed = true;
            ++i;
        }
    }
}

void TextCodec::decode(std::span<const uint8_t> stored, std::string& out) const {
    if (!jet3_) {
        jet4ToUtf8(stored, out);
        return;
    }
    bool ascii = true;
    for (uint8_t b : stored) ascii = ascii && b < 0x80;
    if (ascii) {
        out.append(reinterpret_cast<const char*>(stored.data()), stored.size());
        return;
    }
    convert(iconv_->toUtf8, {reinterpret_cast<const char*>(stored.data()), stored.size()}, out, "\xEF\xBF\xBD");
}

std::u16string TextCodec::utf8ToUtf16(std::string_view utf8) {
    return jet::utf8::toUtf16(utf8);
}

std::string TextCodec::encode(std::string_view utf8) const {
    std::string out;
    if (jet3_) {
        convert(iconv_->fromUtf8, utf8, out, "?");
        return out;
    }
    for (char16_t u : utf8ToUtf16(utf8)) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

std::string foldCase(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) jet::utf8::append(out, foldCodePoint(jet::utf8::decode(utf8, i)));
    return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (foldCodePoint(jet::utf8::decode(a, i)) != foldCodePoint(jet::utf8::decode(b, j))) return false;
    }
    return i == a.size() && j == b.size();
}

}  // namespace jet
