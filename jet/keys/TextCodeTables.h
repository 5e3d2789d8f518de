// TextCodeTables: what each UTF-16 code unit contributes to a text index key
// under the three General sort orders, read from the code tables embedded
// from jet/keys/tables (see its README for their origin and format).
//
// codeTable() parses an order's tables on first use (thread-safe) and keeps
// them for the life of the process; every code unit 0x0000-0xFFFF has an
// entry. Surrogates are not in the tables: their entries say so (their key
// bytes are computed from the code unit).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace jet::keys {

enum class TextOrder : uint8_t {
    General97,      // Jet 3 General (Access 97)
    GeneralLegacy,  // Jet 4 / ACE General, version 0 (Access 2000-2007)
    General,        // ACE General, version 1 (Access 2010 and later)
};

enum class CodeKind : uint8_t {
    Ignored,           // adds nothing to the key
    Simple,            // key bytes only
    Significant,       // key bytes, counted between accents (Jet 3)
    International,     // key bytes and an accent byte
    Unprintable,       // bytes of the unprintable part only
    UnprintableExt,    // adds a modifier to the last accent byte
    InternationalExt,  // key bytes, accent bytes (maybe none) and a case mark
    HighSurrogate,
    LowSurrogate,
};

struct CharCode {
    CodeKind kind = CodeKind::Ignored;
    uint8_t keyLength = 0;    // key bytes, or unprintable bytes for Unprintable
    uint8_t extraLength = 0;  // accent bytes
    uint8_t modifier = 0;     // UnprintableExt
    uint8_t caseMark = 0;     // InternationalExt: 2 or 3
    uint32_t keyAt = 0;       // offsets into CodeTable::bytes
    uint32_t extraAt = 0;
};

struct CodeTable {
    std::vector<CharCode> codes;  // one per code unit, 65536
    std::vector<uint8_t> bytes;

    const CharCode& operator[](char16_t c) const { return codes[c]; }
    std::span<const uint8_t> keyBytes(const CharCode& c) const { return {bytes.data() + c.keyAt, c.keyLength}; }
    std::span<const uint8_t> extraBytes(const CharCode& c) const { return {bytes.data() + c.extraAt, c.extraLength}; }
};

const CodeTable& codeTable(TextOrder order);

}  // namespace jet::keys
