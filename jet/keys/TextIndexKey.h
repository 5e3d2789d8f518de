// TextIndexKey: the key part Access stores for a text value in an index,
// under each of the three General sort orders, for every UTF-16 code unit.
//
// A text part is the flag byte (0x7F ascending, 0x80 descending; a null is
// 0x00 / 0xFF alone) and then, for at most the first 255 code units with
// trailing blanks left out:
//   General Legacy and General: the key bytes of each character, 01, then
//     when the text needs them the accent bytes (each character's place held
//     by 02 up to the last accent, trailing 00-02 dropped), and after 01 01
//     the case marks (three to a byte) and the unprintable part (position
//     and bytes of each character such as the hyphen and apostrophe that
//     sort as if absent); a descending part has all of that inverted and
//     ends FF 00, an ascending one ends 00.
//   Jet 3 General: the key bytes, then 00, or, when accents occur, their
//     codes as half bytes (02 for each significant character before one)
//     between half bytes 0; a descending part is all inverted.
// Case is ignored, so two texts differing only in case have one key. The
// code tables come from TextCodeTables. Encoding never fails: every code unit
// has an entry (unknown ones are ignored, as Access does).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "jet/keys/TextCodeTables.h"

namespace jet::keys {

// The locale id of the General sort order.
constexpr uint16_t kGeneralSortId = 0x0409;

// The longest text, in UTF-16 code units, whose whole length counts in a key.
constexpr size_t kMaxTextKeyUnits = 255;

// The order of a text column's keys, from its sort order (locale id and
// version; Jet 3 files have no version), or nullopt for one whose keys no
// public table gives (Turkish 0x041F and every other locale).
std::optional<TextOrder> textOrderOf(bool jet3, uint16_t sortId, uint8_t version);

// Appends the part of a text value (UTF-16) or of a null.
void appendTextKeyPart(std::vector<uint8_t>& out, std::u16string_view text, bool ascending, TextOrder order);
void appendNullTextKeyPart(std::vector<uint8_t>& out, bool ascending);

// Appends the flag and the key bytes of the characters alone: how the part
// of every text equal to `text` but for case, accents, ignored and
// unprintable characters and trailing blanks starts (an index seek for a
// text reads the entries that start so).
void appendTextKeyPrefix(std::vector<uint8_t>& out, std::u16string_view text, bool ascending, TextOrder order);

// Compares the letters' key bytes of two texts (what appendTextKeyPrefix
// appends after its flag) without building them: <0, 0 or >0, a shorter
// run of bytes first where one starts the other.
int compareTextKeyLetters(std::u16string_view a, std::u16string_view b, TextOrder order);

// The greatest byte an ascending part holds right after the letters' key
// bytes (where what follows them starts). Letter key bytes are greater but
// for the last byte of nine rare signs in General (U+0385, U+0D57, U+10D0,
// U+1B3B and five Arabic ligatures, whose bytes end in 01), so parts of texts
// without those order by their letters first.
uint8_t lettersEndMax(TextOrder order);

}  // namespace jet::keys
