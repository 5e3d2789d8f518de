/*
 * Reads and writes property blobs. A blob is a 4-byte header followed by chunks, each made of a
 * 32-bit length, a 16-bit kind and a body. A kNamePool chunk lists names. Every other chunk is one
 * PropertyMap, whose entries refer to their names by index into the most recently read pool.
 * decodeProperties() walks the chunks with nested bounds-checked Readers. encodeProperties()
 * writes the pool first and the maps after it, back-filling each length once it is known.
 * PropertyMap and ObjectProperties look names up without regard to case.
 */
#include "jet/Properties.h"

#include <cstring>

#include "jet/Bytes.h"
#include "jet/JetError.h"
#include "jet/TextCodec.h"

namespace jet {

namespace {

constexpr uint16_t kNamePool = 0x80;
constexpr char kJet4Magic[4] = {'M', 'R', '2', '\0'};
constexpr char kJet3Magic[4] = {'K', 'K', 'D', '\0'};

// Bounds-checked reads over one chunk of a blob.
class Reader {
public:
    // The Reader holds references to file and what, so both must outlive it. Each sub-reader
    // shares the same references.
    Reader(std::span<const uint8_t> bytes, const std::string& file, const std::string& what)
        : bytes_(bytes), file_(file), what_(what) {}

    size_t position() const { return at_; }
    bool atEnd() const { return at_ >= bytes_.size(); }
    void require(size_t n) const {
        // The test is written as n > size - at_ so that a huge n cannot wrap around. at_ only
        // advances after this check, so it never passes the size.
        if (n > bytes_.size() - at_)
            throwCorrupt(file_, "the properties of " + what_ + " end inside an entry (at byte " + std::to_string(at_) +
                                    " of " + std::to_string(bytes_.size()) + ")");
    }
    uint8_t u8() {
        require(1);
        return bytes_[at_++];
    }
    uint16_t u16() {
        require(2);
        uint16_t v = uint16_t(bytes_[at_] | bytes_[at_ + 1] << 8);
        at_ += 2;
        return v;
    }
    uint32_t u32() {
        require(4);
        uint32_t v = get32(bytes_.data() + at_);
        at_ += 4;
        return v;
    }
    std::span<const uint8_t> take(size_t n) {
        require(n);
        auto s = bytes_.subspan(at_, n);
        at_ += n;
        return s;
    }
    // Limits a nested reader to the next n bytes and moves this reader past them. An inner record
    // therefore cannot read into the next one, and any bytes it leaves unread are skipped.
    Reader sub(size_t n) { return Reader(take(n), file_, what_); }

private:
    std::span<const uint8_t> bytes_;
    const std::string& file_;
    const std::string& what_;
    size_t at_ = 0;
};

template <typename T>
T load(std::span<const uint8_t> b) {
    // memcpy reads the value in native byte order without needing the bytes to be aligned.
    T v{};
    std::memcpy(&v, b.data(), sizeof v);
    return v;
}

Value decodeValue(ColumnType type, std::span<const uint8_t> data, const TextCodec& codec) {
    // A numeric type decodes only when the data has exactly its size. Any other size, or any
    // unlisted type, comes back as raw Bytes. Example: a Long with 3 data bytes yields those 3
    // bytes.
    switch (type) {
        case ColumnType::Boolean:
            // Empty data gives a null value, and any nonzero byte is true.
            return data.empty() ? Value{} : Value{data[0] != 0};
        case ColumnType::Byte:
            if (data.size() == 1) return data[0];
            break;
        case ColumnType::Integer:
            if (data.size() == 2) return load<int16_t>(data);
            break;
        case ColumnType::Long:
            if (data.size() == 4) return load<int32_t>(data);
            break;
        case ColumnType::Currency:
            if (data.size() == 8) return Currency{load<int64_t>(data)};
            break;
        case ColumnType::Single:
            if (data.size() == 4) return load<float>(data);
            break;
        case ColumnType::Double:
            if (data.size() == 8) return load<double>(data);
            break;
        case ColumnType::DateTime:
            if (data.size() == 8) return DateTime{load<double>(data)};
            break;
        case ColumnType::Text:
        case ColumnType::Memo:
            return codec.decode(data);
        default:
            break;
    }
    return Bytes(data.begin(), data.end());
}

template <typename T>
void store(const T& v, std::string& out) {
    char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    out.append(b, sizeof v);
}

std::string encodeValue(const Property& p, const TextCodec& codec) {
    std::string out;
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // True is stored as 0xFF, text goes through the codec, and numbers are stored as
            // native bytes. An alternative that no branch matches leaves the output empty.
            if constexpr (std::is_same_v<T, bool>)
                out.push_back(v ? char(0xFF) : char(0));
            else if constexpr (std::is_same_v<T, std::string>)
                out = codec.encode(v);
            else if constexpr (std::is_same_v<T, Bytes>)
                out.assign(v.begin(), v.end());
            else if constexpr (std::is_same_v<T, Currency>)
                store(v.units, out);
            else if constexpr (std::is_same_v<T, DateTime>)
                store(v.days, out);
            else if constexpr (std::is_arithmetic_v<T>)
                store(v, out);
        },
        p.value);
    return out;
}

// Appends the low 16 bits of v, least significant byte first.
void add16(std::string& out, size_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}

// Overwrites the four placeholder bytes at `at` with v, least significant byte first.
void set32At(std::string& out, size_t at, size_t v) {
    for (int k = 0; k < 4; ++k) out[at + k] = char((v >> (8 * k)) & 0xFF);
}

// The stored length counts encoded bytes, not characters.
void putName(std::string& out, std::string_view name, const TextCodec& codec) {
    const std::string stored = codec.encode(name);
    add16(out, stored.size());
    out += stored;
}

}  // namespace

const Property* PropertyMap::find(std::string_view property) const {
    // The search is linear and ignores case. The first match wins.
    for (const Property& p : properties)
        if (equalsIgnoreCase(p.name, property)) return &p;
    return nullptr;
}

void PropertyMap::set(Property property) {
    for (Property& p : properties)
        if (equalsIgnoreCase(p.name, property.name)) {
            // The replacement keeps its own spelling of the name.
            p = std::move(property);
            return;
        }
    properties.push_back(std::move(property));
}

void PropertyMap::erase(std::string_view property) {
    // Removes every match that ignores case, not only the first.
    std::erase_if(properties, [&](const Property& p) { return equalsIgnoreCase(p.name, property); });
}

const PropertyMap* ObjectProperties::object() const {
    for (const PropertyMap& m : maps)
        if (m.name.empty() && m.kind == kObjectPropertyMap) return &m;
    return nullptr;
}

const PropertyMap* ObjectProperties::column(std::string_view name) const {
    // Any named map matches, whatever its kind.
    for (const PropertyMap& m : maps)
        if (!m.name.empty() && equalsIgnoreCase(m.name, name)) return &m;
    return nullptr;
}

PropertyMap& ObjectProperties::objectMap() {
    if (const PropertyMap* m = object()) return const_cast<PropertyMap&>(*m);
    // The map is inserted at the front so it is encoded first. This insert, like the push_back
    // below, can invalidate references to other maps.
    maps.insert(maps.begin(), PropertyMap{"", kObjectPropertyMap, {}});
    return maps.front();
}

PropertyMap& ObjectProperties::columnMap(std::string_view name) {
    if (const PropertyMap* m = column(name)) return const_cast<PropertyMap&>(*m);
    maps.push_back(PropertyMap{std::string(name), kColumnPropertyMap, {}});
    return maps.back();
}

ObjectProperties decodeProperties(std::span<const uint8_t> blob, const TextCodec& codec, const std::string& file,
                                  const std::string& what) {
    ObjectProperties result;
    // An empty blob means no properties, not an error.
    if (blob.empty()) return result;
    if (blob.size() < 4 || (std::memcmp(blob.data(), kJet4Magic, 4) && std::memcmp(blob.data(), kJet3Magic, 4)))
        throwCorrupt(file, "the properties of " + what + " do not start with a known header");
    Reader in(blob.subspan(4), file, what);
    std::vector<std::string> names;
    while (!in.atEnd()) {
        const uint32_t length = in.u32();
        const uint16_t kind = in.u16();
        // The length counts the 4-byte length and 2-byte kind already read, so a length of 6 means
        // an empty body.
        if (length < 6) throwCorrupt(file, "the properties of " + what + " hold a chunk shorter than its header");
        Reader chunk = in.sub(length - 6);
        if (kind == kNamePool) {
            // A later pool replaces the earlier one for the maps that follow it.
            names.clear();
            while (!chunk.atEnd()) names.push_back(codec.decode(chunk.take(chunk.u16())));
            continue;
        }
        PropertyMap map;
        map.kind = kind;
        // A map chunk with no body has neither a name nor properties.
        if (!chunk.atEnd()) {
            const uint32_t nameBlock = chunk.u32();
            // The name block's length counts its own 4 bytes. A block of 6 holds only a zero name
            // length, which is what the encoder writes for an unnamed map, so no name is read.
            if (nameBlock < 4) throwCorrupt(file, "the properties of " + what + " hold a map without its name");
            Reader nameIn = chunk.sub(nameBlock - 4);
            if (nameBlock > 6) map.name = codec.decode(nameIn.take(nameIn.u16()));
        }
        while (!chunk.atEnd()) {
            const uint16_t entryLength = chunk.u16();
            // 8 bytes is the smallest possible entry: length, flag, type, name index and data
            // length.
            if (entryLength < 8) throwCorrupt(file, "the properties of " + what + " hold an entry too short");
            // The entry length counts its own 2 bytes. Bytes that follow the data inside the entry
            // are skipped.
            Reader entry = chunk.sub(entryLength - 2);
            Property p;
            p.ddlFlag = entry.u8();
            p.type = static_cast<ColumnType>(entry.u8());
            const uint16_t nameIndex = entry.u16();
            if (nameIndex >= names.size())
                throwCorrupt(file, "the properties of " + what + " name property " + std::to_string(nameIndex) +
                                       " of a pool of " + std::to_string(names.size()));
            p.name = names[nameIndex];
            p.value = decodeValue(p.type, entry.take(entry.u16()), codec);
            map.properties.push_back(std::move(p));
        }
        result.maps.push_back(std::move(map));
    }
    return result;
}

Bytes encodeProperties(const ObjectProperties& properties, const TextCodec& codec) {
    std::vector<std::string> names;
    // Adds each distinct name to the pool once, in order of first use. Names are compared exactly,
    // so case matters.
    auto indexOf = [&](const std::string& name) {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return i;
        names.push_back(name);
        return names.size() - 1;
    };
    std::string maps;
    for (const PropertyMap& m : properties.maps) {
        const size_t start = maps.size();
        // Placeholder for the map's length, back-filled after its entries are written.
        maps.append(4, '\0');
        add16(maps, m.kind);
        const size_t nameStart = maps.size();
        maps.append(4, '\0');
        putName(maps, m.name, codec);
        set32At(maps, nameStart, maps.size() - nameStart);
        for (const Property& p : m.properties) {
            // Null values are left out. The entry length is the 8 header bytes plus the data, so a
            // 4-byte Long gives 12.
            if (isNull(p.value)) continue;
            const std::string data = encodeValue(p, codec);
            add16(maps, 8 + data.size());
            maps.push_back(char(p.ddlFlag));
            maps.push_back(char(static_cast<uint8_t>(p.type)));
            add16(maps, indexOf(p.name));
            add16(maps, data.size());
            maps += data;
        }
        set32At(maps, start, maps.size() - start);
    }
    // The pool is built while the maps are written but placed first, so a decoder has every name
    // before any entry that indexes it.
    std::string out(codec.jet3() ? kJet3Magic : kJet4Magic, 4);
    const size_t poolStart = out.size();
    out.append(4, '\0');
    add16(out, kNamePool);
    for (const std::string& n : names) putName(out, n, codec);
    set32At(out, poolStart, out.size() - poolStart);
    out += maps;
    return Bytes(out.begin(), out.end());
}

std::optional<std::string> propertyText(const Property& property) {
    return std::visit(
        [](const auto& v) -> std::optional<std::string> {
            using T = std::decay_t<decltype(v)>;
            // bool is tested before the integral branch, since bool is integral. Floating values
            // use std::to_string's six decimals, so 1.5 becomes "1.500000". Currency, DateTime and
            // Bytes give no text.
            if constexpr (std::is_same_v<T, std::string>)
                return v;
            else if constexpr (std::is_same_v<T, bool>)
                return std::string(v ? "True" : "False");
            else if constexpr (std::is_integral_v<T>)
                return std::to_string(v);
            else if constexpr (std::is_floating_point_v<T>)
                return std::to_string(v);
            else
                return std::nullopt;
        },
        property.value);
}

std::optional<bool> propertyFlag(const PropertyMap* map, std::string_view name) {
    // A null map or a missing property gives no value.
    const Property* p = map ? map->find(name) : nullptr;
    if (!p) return std::nullopt;
    return std::visit(
        [](const auto& v) -> std::optional<bool> {
            using T = std::decay_t<decltype(v)>;
            // Integers are true when nonzero. Any other value, including the text "True", gives no
            // value.
            if constexpr (std::is_same_v<T, bool>)
                return v;
            else if constexpr (std::is_integral_v<T>)
                return v != 0;
            else
                return std::nullopt;
        },
        p->value);
}

std::optional<std::string> propertyText(const PropertyMap* map, std::string_view name) {
    const Property* p = map ? map->find(name) : nullptr;
    if (!p) return std::nullopt;
    return propertyText(*p);
}

}  // namespace jet
