/*
 * Checks a name on its UTF-16 code units, so a character outside the Basic Multilingual Plane
 * counts as two of the 64 it may have.
 */
#include "jet/write/ObjectName.h"

#include "jet/TextCodec.h"

namespace jet {

std::string objectNameProblem(std::string_view name, std::string_view what) {
    const std::u16string units = TextCodec::utf8ToUtf16(name);
    if (units.empty() || units.size() > 64) return std::string(what) + " has 1 to 64 characters";
    if (units.front() == u' ') return std::string(what) + " cannot start with a blank";
    // Every unit below 0x20 counts as a control character.
    for (char16_t c : units)
        if (c < 0x20 || c == u'.' || c == u'!' || c == u'`' || c == u'[' || c == u']')
            return std::string(what) + " cannot hold . ! ` [ ] or control characters";
    return {};
}

}  // namespace jet
