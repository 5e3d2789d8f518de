#include "jet/keys/TextKey.h"

#include "jet/types/Utf8.h"

namespace jet::keys {

void appendTextKey(std::vector<uint8_t>& out, std::string_view text, bool ascending, TextOrder order) {
    appendTextKeyPart(out, utf8::toUtf16(text), ascending, order);
}

void appendTextKeyPrefix(std::vector<uint8_t>& out, std::string_view text, bool ascending, TextOrder order) {
    const std::u16string units = utf8::toUtf16(text);
    appendTextKeyPrefix(out, std::u16string_view(units), ascending, order);
}

void appendNullTextKey(std::vector<uint8_t>& out, bool ascending) {
    appendNullTextKeyPart(out, ascending);
}

}  // namespace jet::keys
