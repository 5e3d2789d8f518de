// ColumnType: the column type codes a Jet table definition stores, their
// names and the sizes of the fixed-length ones. Shared by the engine and its
// index-key encoding.
#pragma once

#include <cstdint>
#include <string>

namespace jet {

enum class ColumnType : uint8_t {
    Boolean = 0x01,
    Byte = 0x02,
    Integer = 0x03,
    Long = 0x04,
    Currency = 0x05,
    Single = 0x06,
    Double = 0x07,
    DateTime = 0x08,
    Binary = 0x09,
    Text = 0x0A,
    Ole = 0x0B,
    Memo = 0x0C,
    Guid = 0x0F,
    Numeric = 0x10,
    Complex = 0x12,           // ACE attachment / multi-value: a key into a hidden table
    BigInt = 0x13,            // ACE 16
    ExtendedDateTime = 0x14,  // ACE 16
};

// "Boolean", "Text", ... ; "Unknown(0xNN)" for a type byte this engine does not know.
std::string typeName(uint8_t type);
bool isKnownType(uint8_t type);
// Size in bytes of a fixed-length column of this type, 0 for variable ones.
uint32_t fixedSizeOf(ColumnType t);

}  // namespace jet
