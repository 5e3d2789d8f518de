#include "jet/keys/BinaryKey.h"

#include <algorithm>

namespace jet::keys {

namespace {

constexpr uint8_t kValueFlag = 0x7F;
constexpr uint8_t kNullFlag = 0x00;
constexpr size_t kSegment = 8;
constexpr uint8_t kMoreSegments = 9;

}  // namespace

void appendBinaryKey(std::vector<uint8_t>& out, const Bytes* value) {
    if (!value) {
        out.push_back(kNullFlag);
        return;
    }
    out.push_back(kValueFlag);
    size_t pos = 0;
    do {
        const size_t take = std::min(kSegment, value->size() - pos);
        out.insert(out.end(), value->begin() + long(pos), value->begin() + long(pos + take));
        out.insert(out.end(), kSegment - take, 0);
        pos += take;
        out.push_back(pos < value->size() ? kMoreSegments : uint8_t(take));
    } while (pos < value->size());
}

}  // namespace jet::keys
