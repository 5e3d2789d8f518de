// Format: the Jet file versions and the byte layout that goes with each.
//
// Jet 3 (Access 97) uses 2 KB pages, one-byte row counters and code-page
// text; Jet 4 and every ACE version (Access 2007 and later) use 4 KB pages,
// two-byte counters and UTF-16 text. All offsets of on-disk structures that
// differ between the two families live here, so readers and the writer share
// one description of the format.
#pragma once

#include <cstdint>
#include <string>

namespace jet {

enum class JetVersion { Jet3, Jet4, Ace12, Ace14, Ace15, Ace16, Ace17 };

// "Jet 3", "Jet 4", "ACE 12", ...
std::string versionName(JetVersion v);
bool isJet3(JetVersion v);

enum class PageType : uint8_t {
    Header = 0x00,
    Data = 0x01,
    TableDef = 0x02,
    IndexNode = 0x03,
    IndexLeaf = 0x04,
    UsageMap = 0x05,
};

struct Layout {
    bool jet3;
    uint32_t pageSize;

    // Header page (page 0), offsets after unmasking.
    uint32_t headerMaskedLength;  // bytes from 0x18 masked with RC4
    uint32_t passwordLength;      // bytes of the stored password

    // Data pages.
    uint32_t dataRowCount;   // u16 number of row slots
    uint32_t dataFirstSlot;  // first u16 row offset

    // Rows.
    uint32_t rowCounterSize;  // 1 (Jet 3) or 2 (Jet 4): num_cols, var_len, var offsets

    // Table definition page.
    uint32_t tdefRowCount;
    uint32_t tdefAutonumber;
    uint32_t tdefTableType;
    uint32_t tdefMaxColumns;
    uint32_t tdefVarColumns;
    uint32_t tdefColumnCount;
    uint32_t tdefIndexCount;
    uint32_t tdefRealIndexCount;
    uint32_t tdefUsedPages;
    uint32_t tdefFreePages;
    uint32_t tdefRealIndexHeaders;   // first per-real-index header entry
    uint32_t realIndexHeaderSize;    // 8 or 12
    uint32_t columnEntrySize;        // 18 or 25
    uint32_t realIndexEntrySize;     // 39 or 52
    uint32_t logicalIndexEntrySize;  // 20 or 28
    uint32_t nameLengthSize;         // 1 or 2

    // Column entry fields, relative to the entry.
    uint32_t colType;
    uint32_t colNumber;
    uint32_t colVarIndex;
    uint32_t colMisc;  // precision/scale, sort order, complex id
    uint32_t colFlags;
    uint32_t colExtraFlags;  // Jet 4 only: compressed unicode
    uint32_t colFixedOffset;
    uint32_t colLength;

    // Index pages.
    uint32_t idxPrevPage;
    uint32_t idxNextPage;
    uint32_t idxTailPage;
    uint32_t idxPrefixLength;      // length of the prefix the entries share with the page's first
    uint32_t idxPrefixLengthSize;  // 1 byte in Jet 3 (the next byte is something else), 2 in Jet 4
    uint32_t idxEntryMask;
    uint32_t idxEntryMaskSize;
    uint32_t idxFirstEntry;
};

const Layout& layoutFor(JetVersion v);

}  // namespace jet
