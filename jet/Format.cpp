#include "jet/Format.h"

namespace jet {

namespace {

constexpr Layout kJet3{
    .jet3 = true,
    .pageSize = 2048,
    .headerMaskedLength = 126,
    .passwordLength = 20,
    .dataRowCount = 8,
    .dataFirstSlot = 10,
    .rowCounterSize = 1,
    .tdefRowCount = 12,
    .tdefAutonumber = 16,
    .tdefTableType = 20,
    .tdefMaxColumns = 21,
    .tdefVarColumns = 23,
    .tdefColumnCount = 25,
    .tdefIndexCount = 27,
    .tdefRealIndexCount = 31,
    .tdefUsedPages = 35,
    .tdefFreePages = 39,
    .tdefRealIndexHeaders = 43,
    .realIndexHeaderSize = 8,
    .columnEntrySize = 18,
    .realIndexEntrySize = 39,
    .logicalIndexEntrySize = 20,
    .nameLengthSize = 1,
    .colType = 0,
    .colNumber = 1,
    .colVarIndex = 3,
    .colMisc = 9,
    .colFlags = 13,
    .colExtraFlags = 0,
    .colFixedOffset = 14,
    .colLength = 16,
    .idxPrevPage = 8,
    .idxNextPage = 12,
    .idxTailPage = 16,
    .idxPrefixLength = 20,
    .idxPrefixLengthSize = 1,
    .idxEntryMask = 22,
    .idxEntryMaskSize = 226,
    .idxFirstEntry = 248,
};

constexpr Layout kJet4{
    .jet3 = false,
    .pageSize = 4096,
    .headerMaskedLength = 128,
    .passwordLength = 40,
    .dataRowCount = 12,
    .dataFirstSlot = 14,
    .rowCounterSize = 2,
    .tdefRowCount = 16,
    .tdefAutonumber = 20,
    .tdefTableType = 40,
    .tdefMaxColumns = 41,
    .tdefVarColumns = 43,
    .tdefColumnCount = 45,
    .tdefIndexCount = 47,
    .tdefRealIndexCount = 51,
    .tdefUsedPages = 55,
    .tdefFreePages = 59,
    .tdefRealIndexHeaders = 63,
    .realIndexHeaderSize = 12,
    .columnEntrySize = 25,
    .realIndexEntrySize = 52,
    .logicalIndexEntrySize = 28,
    .nameLengthSize = 2,
    .colType = 0,
    .colNumber = 5,
    .colVarIndex = 7,
    .colMisc = 11,
    .colFlags = 15,
    .colExtraFlags = 16,
    .colFixedOffset = 21,
    .colLength = 23,
    .idxPrevPage = 12,
    .idxNextPage = 16,
    .idxTailPage = 20,
    .idxPrefixLength = 24,
    .idxPrefixLengthSize = 2,
    .idxEntryMask = 27,
    .idxEntryMaskSize = 453,
    .idxFirstEntry = 480,
};

}  // namespace

std::string versionName(JetVersion v) {
    switch (v) {
        case JetVersion::Jet3:
            return "Jet 3";
        case JetVersion::Jet4:
            return "Jet 4";
        case JetVersion::Ace12:
            return "ACE 12";
        case JetVersion::Ace14:
            return "ACE 14";
        case JetVersion::Ace15:
            return "ACE 15";
        case JetVersion::Ace16:
            return "ACE 16";
        case JetVersion::Ace17:
            return "ACE 17";
    }
    return "unknown";
}

bool isJet3(JetVersion v) {
    return v == JetVersion::Jet3;
}

const Layout& layoutFor(JetVersion v) {
    return isJet3(v) ? kJet3 : kJet4;
}

}  // namespace jet
