// Escapes: ODBC's escape sequences rewritten as the Access SQL they stand for.
//
//   {d 'yyyy-mm-dd'}, {t 'hh:mm:ss'}, {ts 'yyyy-mm-dd hh:mm:ss[.f]'}
//                                -> #...# date literals (fractions of seconds dropped)
//   {fn NAME(args)}              -> the Access function (UCASE -> UCase,
//                                   CONCAT -> &, IFNULL -> IIf(IsNull(..)), ...)
//   {oj outer join}              -> the join as written
//   {call query(args)}           -> EXECUTE [query] args
//   {guid 'nnnn-...'}            -> '{nnnn-...}'
// Braces inside strings and [names] are text. Sequences nest. An escape this
// driver does not know ({escape}, {interval}) fails with SQLSTATE 42000.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace odbc {

std::string translateEscapes(std::string_view sql);

// The {fn} names translateEscapes knows, in upper case (for SQLGetInfo).
const std::vector<std::string>& knownScalarFunctions();

}  // namespace odbc
