// UTF-8 <-> UTF-16 conversion for the ODBC wide-character calls (unixODBC's
// SQLWCHAR is a 16-bit unit). Ill-formed input never fails: each bad sequence
// becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace kavro::mssql {

std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

}  // namespace kavro::mssql
