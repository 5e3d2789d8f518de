#include "jet/types/ColumnType.h"

#include <cstdio>

namespace jet {

std::string typeName(uint8_t type) {
    switch (static_cast<ColumnType>(type)) {
        case ColumnType::Boolean:
            return "Boolean";
        case ColumnType::Byte:
            return "Byte";
        case ColumnType::Integer:
            return "Integer";
        case ColumnType::Long:
            return "Long";
        case ColumnType::Currency:
            return "Currency";
        case ColumnType::Single:
            return "Single";
        case ColumnType::Double:
            return "Double";
        case ColumnType::DateTime:
            return "DateTime";
        case ColumnType::Binary:
            return "Binary";
        case ColumnType::Text:
            return "Text";
        case ColumnType::Ole:
            return "OLE";
        case ColumnType::Memo:
            return "Memo";
        case ColumnType::Guid:
            return "GUID";
        case ColumnType::Numeric:
            return "Numeric";
        case ColumnType::Complex:
            return "Complex";
        case ColumnType::BigInt:
            return "BigInt";
        case ColumnType::ExtendedDateTime:
            return "ExtendedDateTime";
    }
    char buf[24];
    std::snprintf(buf, sizeof buf, "Unknown(0x%02X)", type);
    return buf;
}

bool isKnownType(uint8_t type) {
    return typeName(type).rfind("Unknown", 0) != 0;
}

uint32_t fixedSizeOf(ColumnType t) {
    switch (t) {
        case ColumnType::Boolean:
            return 0;
        case ColumnType::Byte:
            return 1;
        case ColumnType::Integer:
            return 2;
        case ColumnType::Long:
            return 4;
        case ColumnType::Currency:
            return 8;
        case ColumnType::Single:
            return 4;
        case ColumnType::Double:
            return 8;
        case ColumnType::DateTime:
            return 8;
        case ColumnType::Guid:
            return 16;
        case ColumnType::Numeric:
            return 17;
        case ColumnType::Complex:
            return 4;
        case ColumnType::BigInt:
            return 8;
        case ColumnType::ExtendedDateTime:
            return 42;
        default:
            return 0;
    }
}

}  // namespace jet
