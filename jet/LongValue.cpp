#include "jet/LongValue.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "jet/DataPage.h"
#include "jet/JetError.h"
#include "jet/PageFile.h"

namespace jet {

namespace {
constexpr size_t kReserveLimit = size_t(1) << 24;
}  // namespace

void readLongValue(PageFile& file, const Layout& layout, const ByteView& field, std::string_view column, Bytes& out) {
    std::string what = "the long value of column '" + std::string(column) + "'";
    if (field.size() < kLongValueHeaderSize)
        field.corrupt(what + " is " + std::to_string(field.size()) + " bytes, shorter than its 12-byte header");
    uint32_t head = field.u32(0);
    uint32_t length = head & kLongValueLengthMask;
    RowId pointer = RowId::fromPointer(field.u32(4));

    if (head & kLongValueInline) {
        auto bytes = field.bytes(kLongValueHeaderSize, length, "inline long value");
        out.insert(out.end(), bytes.begin(), bytes.end());
        return;
    }
    if (head & kLongValueSingleRow) {
        RowRef ref = locateRow(file, layout, pointer, what);
        if (ref.bytes.size() < length)
            ref.page.corrupt(what + " states " + std::to_string(length) + " bytes but its row holds " +
                             std::to_string(ref.bytes.size()));
        auto bytes = ref.bytes.bytes(0, length);
        out.insert(out.end(), bytes.begin(), bytes.end());
        return;
    }
    out.reserve(out.size() + std::min<size_t>(length, kReserveLimit));
    size_t remaining = length;
    std::unordered_set<uint32_t> seen;
    while (remaining > 0) {
        if (pointer.pointer() == 0)
            throwCorrupt(file.path(),
                         what + " ends " + std::to_string(remaining) + " bytes short of its stated length");
        if (!seen.insert(pointer.pointer()).second)
            throwCorrupt(file.path(), what + " loops back to page " + std::to_string(pointer.page) + " row " +
                                          std::to_string(pointer.row));
        RowRef ref = locateRow(file, layout, pointer, what);
        RowId next = RowId::fromPointer(ref.bytes.u32(0));
        size_t take = std::min(remaining, ref.bytes.size() - 4);
        auto bytes = ref.bytes.bytes(4, take);
        out.insert(out.end(), bytes.begin(), bytes.end());
        remaining -= take;
        pointer = next;
    }
}

}  // namespace jet
