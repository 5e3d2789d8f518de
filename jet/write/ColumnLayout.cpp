#include "jet/write/ColumnLayout.h"

namespace jet {

namespace {

bool isCreatableType(ColumnType t) {
    switch (t) {
        case ColumnType::Boolean:
        case ColumnType::Byte:
        case ColumnType::Integer:
        case ColumnType::Long:
        case ColumnType::Currency:
        case ColumnType::Single:
        case ColumnType::Double:
        case ColumnType::DateTime:
        case ColumnType::Binary:
        case ColumnType::Text:
        case ColumnType::Ole:
        case ColumnType::Memo:
        case ColumnType::Guid:
        case ColumnType::Numeric:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string columnFromSpec(const ColumnSpec& cs, uint16_t sortOrder, uint8_t sortVersion, Column& c) {
    if (!isCreatableType(cs.type)) return "column '" + cs.name + "' has a type this engine cannot create";
    if (cs.autonumber && cs.type != ColumnType::Long) return "only Long columns can be autonumbers";
    c = Column{};
    c.name = cs.name;
    c.typeByte = static_cast<uint8_t>(cs.type);
    c.sortOrder = sortOrder;
    c.sortVersion = sortVersion;
    c.flags = uint8_t(0x10 | (cs.notNull || cs.autonumber ? 0 : 0x02) | (cs.autonumber ? 0x04 : 0));
    const uint32_t fixedSize = fixedSizeOf(cs.type);
    switch (cs.type) {
        case ColumnType::Text:
            if (cs.size < 1 || cs.size > 255) return "text column '" + cs.name + "' must hold 1 to 255 characters";
            c.length = uint16_t(cs.size * 2);
            c.extraFlags = 0x01;
            break;
        case ColumnType::Binary:
            if (cs.size < 1 || cs.size > 510) return "binary column '" + cs.name + "' must hold 1 to 510 bytes";
            c.length = cs.size;
            break;
        case ColumnType::Memo:
            c.extraFlags = 0x01;
            break;
        case ColumnType::Numeric:
            if (cs.precision < 1 || cs.precision > 28 || cs.scale > cs.precision)
                return "numeric column '" + cs.name + "' needs a precision of 1 to 28 and a scale within it";
            c.precision = cs.precision;
            c.scale = cs.scale;
            c.length = 17;
            c.flags |= 0x01;
            break;
        default:
            c.length = uint16_t(fixedSize);
            break;
    }
    if (cs.type == ColumnType::Boolean) {
        c.flags |= 0x01;
        c.length = 1;
    } else if (fixedSize) {
        c.flags |= 0x01;
    }
    return {};
}

uint8_t realIndexFlags(const IndexSpec& is) {
    return uint8_t(0x80 | (is.unique || is.primary ? 0x01 : 0) | (is.ignoreNulls ? 0x02 : 0) |
                   (is.primary || is.required ? 0x08 : 0));
}

uint16_t layOutColumns(std::vector<Column>& columns) {
    uint16_t fixedOffset = 0, varIndex = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        Column& c = columns[i];
        c.number = uint16_t(i);
        c.fixedOffset = 0;
        c.varIndex = 0;
        if (c.type() == ColumnType::Boolean) continue;
        if (c.fixed()) {
            c.fixedOffset = fixedOffset;
            fixedOffset = uint16_t(fixedOffset + c.length);
        } else {
            c.varIndex = varIndex++;
        }
    }
    return varIndex;
}

}  // namespace jet
