#include "tools/kavro-jet/FileFormat.h"

#include "tools/kavro-jet/CommandRegistry.h"

namespace kavro::jettool {

jet::JetVersion parseFormat(const std::string& text) {
    if (text == "2000" || text == "jet4") return jet::JetVersion::Jet4;
    if (text == "2007") return jet::JetVersion::Ace12;
    if (text == "2010") return jet::JetVersion::Ace14;
    if (text == "2016") return jet::JetVersion::Ace16;
    if (text == "2019") return jet::JetVersion::Ace17;
    throw UsageError("--format takes 2000 (Jet 4, the default), 2007, 2010, 2016 or 2019, not '" + text + "'");
}

}  // namespace kavro::jettool
