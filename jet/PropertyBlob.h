// PropertyBlob: the properties Access stores for one object in the LvProp
// column of MSysObjects.
//
// The blob starts with "KKD\0" (Jet 3) or "MR2\0" (Jet 4 and ACE), then
// chunks of a 4-byte length (the chunk's own six header bytes included) and
// a 2-byte kind: 0x80 lists the property names, 0x00 holds the object's own
// properties and 0x01 those of one column, named at the start of the chunk.
// Each value names its property by position in the list and carries its
// Jet type and raw bytes. Parsing checks every length against the bytes
// present: a damaged blob is a Corrupt error naming the object.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jet/Value.h"

namespace jet {

class TextCodec;

struct StoredProperty {
    std::string name;
    uint8_t type = 0;  // ColumnType of the value
    Bytes data;
    std::string text;  // the value as UTF-8 when it is Text or Memo
};

struct PropertySet {
    std::string owner;  // the column's name; empty for the object itself
    std::vector<StoredProperty> properties;

    // Case-insensitive lookup; nullptr when absent.
    const StoredProperty* find(std::string_view name) const;
};

// Every set of the blob; no sets for an empty blob. `object` and `file`
// name what is read in errors.
std::vector<PropertySet> readPropertyBlob(std::span<const uint8_t> blob, const TextCodec& codec,
                                          const std::string& file, const std::string& object);

}  // namespace jet
