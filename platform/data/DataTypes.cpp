#include "platform/data/DataTypes.h"

namespace kavro::data {

bool isIntegerFieldType(TFieldType type) {
    switch (type) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftByte:
        case ftLargeint:
        case ftAutoInc:
            return true;
        default:
            return false;
    }
}

bool isTextFieldType(TFieldType type) {
    switch (type) {
        case ftString:
        case ftWideString:
        case ftMemo:
        case ftWideMemo:
            return true;
        default:
            return false;
    }
}

}  // namespace kavro::data
