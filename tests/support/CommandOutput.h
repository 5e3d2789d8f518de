// CommandOutput: runs a shell command line in a test and gives back what it
// printed on standard output, for checks through outside tools (mdbtools,
// tsql). Test-only; the caller quotes what it puts into the line.
#pragma once

#include <string>

namespace kavrotest {

// Everything `command` (run by /bin/sh) writes to standard output; empty
// when it cannot be started.
std::string commandOutput(const std::string& command);

}  // namespace kavrotest
