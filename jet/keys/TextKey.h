// TextKey: the key part of a UTF-8 text value under one of the known text
// orders (TextIndexKey does the encoding of the UTF-16 code units).
//
// The General orders (locale 0x0409: Jet 3 General, General Legacy, General)
// are known for every character; any other order (Turkish 0x041F among them)
// has no public key tables. Which order a column's keys follow in a given
// file is RowKeys' textOrderFor().
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "jet/keys/TextIndexKey.h"

namespace jet::keys {

constexpr uint16_t kGeneralSortOrder = kGeneralSortId;

// Appends the key part of a text value (UTF-8) or of a null.
void appendTextKey(std::vector<uint8_t>& out, std::string_view text, bool ascending, TextOrder order);
void appendNullTextKey(std::vector<uint8_t>& out, bool ascending);
// Appends how the key part of every text equal to `text` starts (see
// TextIndexKey's appendTextKeyPrefix).
void appendTextKeyPrefix(std::vector<uint8_t>& out, std::string_view text, bool ascending, TextOrder order);

}  // namespace jet::keys
