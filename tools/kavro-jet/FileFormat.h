// FileFormat: the --format option of the commands that make a new file: the
// Access version whose file is made.
#pragma once

#include "jet/Format.h"
#include "tools/kavro-jet/Arguments.h"

#include <string>

namespace kavro::jettool {

// "2000" (or "jet4") for Jet 4, "2007", "2010", "2016", "2019" for ACE;
// UsageError for anything else.
jet::JetVersion parseFormat(const std::string& text);

inline OptionSpec formatOption() {
    return {"format", true, "YEAR", "the Access version of the file: 2000 (Jet 4), 2007, 2010, 2016, 2019"};
}

}  // namespace kavro::jettool
