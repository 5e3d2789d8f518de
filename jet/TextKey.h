// TextKey: text index keys for the engine's own types: which sort order a
// text column's keys follow in a given file, and the key part of a UTF-8
// value under it (jet::keys::TextIndexKey does the encoding).
//
// A Jet 3 file keys text by its header's sort order; Jet 4 and ACE files by
// each column's sort order and version, the header's where the column
// leaves them zero. The General orders (locale 0x0409: Jet 3 General, General
// Legacy, General) are known for every character; any other order (Turkish
// 0x041F among them) has no public key tables, textOrderFor() returns
// nullopt and writers refuse to keep such an index.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "jet/Header.h"
#include "jet/TableDef.h"
#include "jet/keys/TextIndexKey.h"

namespace jet {

constexpr uint16_t kGeneralSortOrder = keys::kGeneralSortId;

std::optional<keys::TextOrder> textOrderFor(const Column& column, const Header& header);

// Appends the key part of a text value (UTF-8) or of a null.
void appendTextKey(std::vector<uint8_t>& out, std::string_view text, bool ascending, keys::TextOrder order);
void appendNullTextKey(std::vector<uint8_t>& out, bool ascending);
// Appends how the key part of every text equal to `text` starts (see
// keys::appendTextKeyPrefix).
void appendTextKeyPrefix(std::vector<uint8_t>& out, std::string_view text, bool ascending, keys::TextOrder order);

}  // namespace jet
