// ServerValues: a server's cell, as the verification query of TransferValues
// reads it (binary as hex, dates as "YYYY-MM-DD HH:MM:SS[.ffffff]"), turned
// into the Jet value of a column. Decimals take the column's scale, amounts
// four decimals, dates Jet's day count (to the millisecond). A cell that
// does not read as the column's kind is an std::invalid_argument naming it.
#pragma once

#include "jet/Value.h"
#include "jet/write/Writer.h"

#include <optional>
#include <string>

namespace kavro::servers {

jet::Value jetValueOf(const jet::ColumnSpec& column, const std::optional<std::string>& cell);

// Jet's day count of "YYYY-MM-DD[ HH:MM:SS[.fff...]]"; nullopt for other text.
std::optional<jet::DateTime> parseDateTime(const std::string& text);

}  // namespace kavro::servers
