// TextKey: index keys of text columns under the General sort order.
//
// A text key part is the flag byte, one or two weight bytes per character,
// and the end marker 01 00 (as every MSysObjects name index Access made
// shows). The General order ignores case. Weights are known here for the
// ASCII letters, the digits and the underscore; any other character (Turkish
// letters among them), and every sort order but General (0x0409), is outside
// what this unit encodes: appendTextKey returns false and the writer refuses
// the write. (The Turkish order's weights come from Jet's own collation
// tables, which no public description gives.)
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace jet::keys {

constexpr uint16_t kGeneralSortOrder = 0x0409;

// True when `text` (UTF-8) can be encoded under `sortOrder`.
bool canEncodeText(std::string_view text, uint16_t sortOrder);

// Appends the key part of a text value; false (and nothing appended) when
// the text or the sort order is outside what is known.
bool appendTextKey(std::vector<uint8_t>& out, std::string_view text, bool ascending, uint16_t sortOrder);
// The key part of a null text value.
void appendNullTextKey(std::vector<uint8_t>& out, bool ascending);

}  // namespace jet::keys
