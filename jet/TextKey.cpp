#include "jet/TextKey.h"

#include "jet/TextCodec.h"

namespace jet {

std::optional<keys::TextOrder> textOrderFor(const Column& column, const Header& header) {
    if (header.version == JetVersion::Jet3) return keys::textOrderOf(true, header.sortOrder, 0);
    if (column.sortOrder == 0) return keys::textOrderOf(false, header.sortOrder, header.sortVersion);
    return keys::textOrderOf(false, column.sortOrder, column.sortVersion);
}

void appendTextKey(std::vector<uint8_t>& out, std::string_view text, bool ascending, keys::TextOrder order) {
    keys::appendTextKeyPart(out, TextCodec::utf8ToUtf16(text), ascending, order);
}

void appendTextKeyPrefix(std::vector<uint8_t>& out, std::string_view text, bool ascending, keys::TextOrder order) {
    keys::appendTextKeyPrefix(out, TextCodec::utf8ToUtf16(text), ascending, order);
}

void appendNullTextKey(std::vector<uint8_t>& out, bool ascending) { keys::appendNullTextKeyPart(out, ascending); }

}  // namespace jet
