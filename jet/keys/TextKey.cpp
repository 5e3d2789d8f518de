#include "jet/keys/TextKey.h"

#include <array>

namespace jet::keys {

namespace {

// Weight bytes of a character under General, {0, 0} when unknown.
//
// The letters' weights step by 1 where the letters are neighbours in the
// Windows default collation (b-c, j-k, q-r, x-y) and by 2 elsewhere, leaving
// room for the accented letters between them. Access-made pages show every
// letter but w and z; theirs follow from that rule (v 0x71, w 0x73, x 0x75
// agree with the stored v and x).
std::array<uint8_t, 2> weightOf(char c) {
    static constexpr uint8_t kLetters[26] = {
        0x4A, 0x4C, 0x4D, 0x4F, 0x51, 0x53, 0x55, 0x57, 0x59, 0x5B, 0x5C, 0x5E, 0x60,  // a..m
        0x62, 0x64, 0x66, 0x68, 0x69, 0x6B, 0x6D, 0x6F, 0x71, 0x73, 0x75, 0x76, 0x78,  // n..z
    };
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z') return {kLetters[c - 'a'], 0};
    if (c >= '0' && c <= '9') return {static_cast<uint8_t>(0x36 + 2 * (c - '0')), 0};
    if (c == '_') return {0x2B, 0x03};
    return {0, 0};
}

}  // namespace

bool canEncodeText(std::string_view text, uint16_t sortOrder) {
    if (sortOrder != kGeneralSortOrder) return false;
    for (char c : text)
        if (weightOf(c)[0] == 0) return false;
    return true;
}

bool appendTextKey(std::vector<uint8_t>& out, std::string_view text, bool ascending, uint16_t sortOrder) {
    if (!canEncodeText(text, sortOrder)) return false;
    size_t start = out.size();
    out.push_back(0x7F);
    for (char c : text) {
        auto w = weightOf(c);
        out.push_back(w[0]);
        if (w[1]) out.push_back(w[1]);
    }
    out.push_back(0x01);
    out.push_back(0x00);
    if (!ascending)
        for (size_t i = start; i < out.size(); ++i) out[i] = static_cast<uint8_t>(~out[i]);
    return true;
}

void appendNullTextKey(std::vector<uint8_t>& out, bool ascending) { out.push_back(ascending ? 0x00 : 0xFF); }

}  // namespace jet::keys
