// Properties: the property blobs Access keeps for each object of a
// database (the LvProp column of MSysObjects), decoded and encoded.
//
// A blob starts with "MR2\0" (Jet 4) or "KKD\0" (Jet 3) and goes on in
// chunks: a 32-bit length (the chunk's own six header bytes included) and a
// 16-bit kind. The chunk of kind 0x80 is the pool of property names, each a
// 16-bit byte count and the name's uncompressed text; every other chunk is
// one map: a 32-bit length of the name block, the map's name as a 16-bit
// byte count and text (empty for the object itself, the column's name for a
// column), then its values, each a 16-bit length of the whole entry, the DDL
// flag byte, the value's column type, the 16-bit index of its name in the
// pool, a 16-bit size and the value's bytes as a column of that type stores
// them. Decoding refuses (Corrupt, naming the object) anything that runs past
// its chunk; values of types a property does not hold are kept as bytes.
// encode() writes what decode() reads, so an unchanged blob round-trips to
// the same properties.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jet/Value.h"

namespace jet {

class TextCodec;

// Map kinds Access writes: the object's own properties, and a column's.
constexpr uint16_t kObjectPropertyMap = 0x00;
constexpr uint16_t kColumnPropertyMap = 0x01;

struct Property {
    std::string name;
    ColumnType type = ColumnType::Text;  // Boolean, integer kinds, Text/Memo, Binary, ...
    uint8_t ddlFlag = 0;                 // 1: made by DDL, which Access's interface cannot remove
    Value value;
};

struct PropertyMap {
    std::string name;  // empty: the object itself
    uint16_t kind = kObjectPropertyMap;
    std::vector<Property> properties;

    // By name, without regard to case; nullptr when absent.
    const Property* find(std::string_view property) const;
    // Replaces the property of that name, or adds it at the end.
    void set(Property property);
    void erase(std::string_view property);
};

struct ObjectProperties {
    std::vector<PropertyMap> maps;

    // The object's own map, and a column's by name (case-insensitive); nullptr when absent.
    const PropertyMap* object() const;
    const PropertyMap* column(std::string_view name) const;
    // The map, made (empty) when absent.
    PropertyMap& objectMap();
    PropertyMap& columnMap(std::string_view name);
};

// `what` names the object for error messages ("table 'Orders'").
ObjectProperties decodeProperties(std::span<const uint8_t> blob, const TextCodec& codec, const std::string& file,
                                  const std::string& what);
Bytes encodeProperties(const ObjectProperties& properties, const TextCodec& codec);

// A property's value as text (Text/Memo as they are, numbers in decimal,
// Booleans "True"/"False"); nullopt for a null or binary value.
std::optional<std::string> propertyText(const Property& property);
// A Boolean property (Yes/No or any integer kind): nullopt when absent or not a number.
std::optional<bool> propertyFlag(const PropertyMap* map, std::string_view name);
std::optional<std::string> propertyText(const PropertyMap* map, std::string_view name);

}  // namespace jet
