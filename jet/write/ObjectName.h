// ObjectName: the names Access gives tables, columns and indexes: 1 to 64
// characters, any but . ! ` [ ] and the control characters, and no leading
// blank. Every such name can be keyed in the catalog's name index (the
// General orders key every character).
#pragma once

#include <string>
#include <string_view>

namespace jet {

// Empty when `name` (UTF-8) is a valid name; else why not, starting with
// `what` ("a table name").
std::string objectNameProblem(std::string_view name, std::string_view what);

}  // namespace jet
