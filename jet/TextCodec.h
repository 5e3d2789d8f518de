// TextCodec: turns the text of a Jet file into UTF-8 and back.
//
// Jet 4 and ACE store text as UTF-16LE, optionally in the "compressed
// Unicode" form (marker FF FE, then runs of one-byte Latin-1 characters and
// two-byte characters switched by a 0x00 byte). Jet 3 stores text in the
// database's code page, converted here with glibc's iconv. Decoding never
// fails: bytes that do not decode become U+FFFD.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace jet {

class TextCodec {
public:
    // `codePage` is the Windows code page of a Jet 3 file (0 means 1252).
    TextCodec(bool jet3, uint16_t codePage);
    ~TextCodec();
    TextCodec(const TextCodec&) = delete;
    TextCodec& operator=(const TextCodec&) = delete;

    bool jet3() const noexcept { return jet3_; }
    uint16_t codePage() const noexcept { return codePage_; }

    // Stored text (column values, names, memos) to UTF-8, appended to `out`.
    void decode(std::span<const uint8_t> stored, std::string& out) const;
    std::string decode(std::span<const uint8_t> stored) const {
        std::string s;
        decode(stored, s);
        return s;
    }

    // UTF-8 to the stored form, uncompressed (UTF-16LE or the code page).
    std::string encode(std::string_view utf8) const;

    static void utf16leToUtf8(std::span<const uint8_t> le, std::string& out);
    static void jet4ToUtf8(std::span<const uint8_t> stored, std::string& out);
    static std::u16string utf8ToUtf16(std::string_view utf8);

private:
    struct Converters;
    bool jet3_;
    uint16_t codePage_;
    std::unique_ptr<Converters> iconv_;
};

// Compares two UTF-8 names as Jet does: without regard to case.
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// The case-folded form used for lookups by name.
std::string foldCase(std::string_view utf8);

}  // namespace jet
