/*
 * Reads a property blob into sets. After checking the four-byte header, it walks the chunks:
 * chunks of kind 0x80 add to the name pool, and every other chunk becomes one PropertySet whose
 * values refer to pool names by index. An index is checked against only the names read so far, so
 * a pool chunk must come before the chunks that use it. Each chunk and each value is cut out as
 * its own sub-view, so every read is bounded by the piece it belongs to.
 */
#include "jet/PropertyBlob.h"

#include <cstring>

#include "jet/ByteView.h"
#include "jet/JetError.h"
#include "jet/TextCodec.h"

namespace jet {

namespace {

constexpr uint16_t kNameList = 0x80;
constexpr size_t kMagicSize = 4;
constexpr size_t kChunkHeader = 6;
constexpr size_t kValueHeader = 8;

// Reads a 16-bit byte count at pos, then that many bytes of text, and moves pos past both: a count
// of 5 at pos 10 leaves pos at 17.
std::string readName(const ByteView& v, size_t& pos, const TextCodec& codec) {
    size_t len = v.u16(pos);
    pos += 2;
    std::string name = codec.decode(v.bytes(pos, len, "property name"));
    pos += len;
    return name;
}

}  // namespace

const StoredProperty* PropertySet::find(std::string_view name) const {
    for (const StoredProperty& p : properties)
        if (equalsIgnoreCase(p.name, name)) return &p;
    return nullptr;
}

std::vector<PropertySet> readPropertyBlob(std::span<const uint8_t> blob, const TextCodec& codec,
                                          const std::string& file, const std::string& object) {
    std::vector<PropertySet> sets;
    // An empty blob gives no sets and has no header to check.
    if (blob.empty()) return sets;
    const std::string what = "properties of '" + object + "'";
    ByteView v(blob.data(), blob.size(), Origin{file, what});
    auto magic = v.bytes(0, kMagicSize, "property blob header");
    if (std::memcmp(magic.data(), "MR2\0", kMagicSize) != 0 && std::memcmp(magic.data(), "KKD\0", kMagicSize) != 0)
        v.corrupt("the " + what + " do not start with a known header");

    std::vector<std::string> names;
    size_t pos = kMagicSize;
    while (pos < v.size()) {
        const size_t length = v.u32(pos);
        const uint16_t kind = v.u16(pos + 4);
        // The length includes the six header bytes, so a value below 6 cannot hold its own header;
        // a length of exactly 6 gives an empty chunk.
        if (length < kChunkHeader) v.corrupt("a chunk of the " + what + " is shorter than its header");
        ByteView chunk = v.sub(pos + kChunkHeader, length - kChunkHeader, "property chunk");
        // pos moves by the whole stated length before the contents are parsed, so the next chunk
        // starts right after this one whatever its values take up.
        pos += length;
        size_t at = 0;
        if (kind == kNameList) {
            while (at < chunk.size()) names.push_back(readName(chunk, at, codec));
            // A pool chunk yields no set; names from several pool chunks build up in order, so
            // indexes run across all of them.
            continue;
        }
        PropertySet set;
        // An empty chunk still yields a set, with no owner and no properties.
        if (chunk.size() > 0) {
            // The owner's name sits in a block of its own, length first.
            const size_t ownerBlock = chunk.u32(0);
            if (ownerBlock < 4) chunk.corrupt("the owner block of the " + what + " is shorter than its length");
            size_t namePos = 4;
            // Only a block longer than six bytes (its length plus a name count) is read for a
            // name; a shorter block leaves the owner empty, meaning the object itself.
            if (ownerBlock > kChunkHeader) set.owner = readName(chunk, namePos, codec);
            // Values start right after the owner block, at the offset its length gives, whatever
            // the name took up.
            at = ownerBlock;
        }
        while (at < chunk.size()) {
            const size_t valueLength = chunk.u16(at);
            // Eight header bytes: entry length, DDL flag, type, name index and data size.
            if (valueLength < kValueHeader) chunk.corrupt("a value of the " + what + " is shorter than its header");
            ByteView value = chunk.sub(at, valueLength, "property value");
            const uint16_t nameIndex = value.u16(4);
            const size_t dataSize = value.u16(6);
            if (nameIndex >= names.size())
                chunk.corrupt("a value of the " + what + " names property " + std::to_string(nameIndex) + " of " +
                              std::to_string(names.size()));
            auto data = value.bytes(kValueHeader, dataSize, "property data");
            // The type is byte 3 of the value; the DDL flag at byte 2 is not kept.
            StoredProperty p{names[nameIndex], value.u8(3), Bytes(data.begin(), data.end()), {}};
            if (p.type == uint8_t(ColumnType::Text) || p.type == uint8_t(ColumnType::Memo)) codec.decode(data, p.text);
            set.properties.push_back(std::move(p));
            at += valueLength;
        }
        sets.push_back(std::move(set));
    }
    return sets;
}

}  // namespace jet
