// ValueText: Jet values as JSON and CSV text.
//
// JSON: null, true/false, numbers as JSON numbers (Currency and Numeric as
// exact decimals with their scale, doubles in the shortest form that reads
// back to the same value), dates as "YYYY-MM-DDTHH:MM:SS", text as strings,
// Binary and OLE as base64 strings, GUIDs as "{...}", complex columns as
// their key. Non-finite floating values, which JSON cannot carry, are null.
// CSV (RFC 4180): the same texts unquoted, quoted when they hold a comma, a
// quote or a line break; null is an empty field and the empty text is "".
#pragma once

#include <string>
#include <string_view>

#include "jet/Value.h"

namespace kavro::jettool {

void appendJson(const jet::Value& v, std::string& out);
void appendJsonString(std::string_view s, std::string& out);
void appendCsv(const jet::Value& v, std::string& out);
void appendCsvField(std::string_view s, std::string& out);

}  // namespace kavro::jettool
