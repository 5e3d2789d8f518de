#include "jet/journal/Crc32.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace jet::journal {

uint32_t crc32(uint32_t crc, const void* data, size_t length) noexcept {
    // zlib's crc32 is this CRC; it takes lengths of an unsigned int at a time.
    const auto* p = static_cast<const Bytef*>(data);
    uLong c = crc;
    while (length > 0) {
        const size_t piece = std::min<size_t>(length, UINT_MAX);
        c = ::crc32(c, p, uInt(piece));
        p += piece;
        length -= piece;
    }
    return uint32_t(c);
}

}  // namespace jet::journal
