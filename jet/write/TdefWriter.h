// TdefWriter: a table definition to the bytes of its Jet 4 TDEF pages.
//
// The inverse of TableDef::read for Jet 4: header (row count, last
// autonumber given, counts, usage-map pointers), per-real-index row counts,
// column entries in column-number order, names, real and logical index
// entries, index names, and the usage-map pointers of every memo and OLE
// column, ended by FF FF. `longValueMaps` lists, per long-value column in
// column order, its used and free map pointers.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "jet/TableDef.h"

namespace jet {

struct LongValueMaps {
    uint16_t columnNumber = 0;
    uint32_t usedPages = 0;
    uint32_t freePages = 0;
};

std::vector<uint8_t> encodeTableDef(const TableDef& table, const std::vector<LongValueMaps>& longValueMaps);

// A rewritten definition that keeps what the engine does not model:
// `stored` is the definition as the table's pages held it when read and
// `storedEncoded` the encoding of the table as it was read then; every byte
// where `encoded` (the table now) equals `storedEncoded` comes from
// `stored`, so only the fields that changed are written anew. When the
// stored layout is not the one encodeTableDef gives (another length),
// `encoded` is returned unchanged.
std::vector<uint8_t> keepUnmodelledBytes(const std::vector<uint8_t>& stored, const std::vector<uint8_t>& storedEncoded,
                                         std::vector<uint8_t> encoded);

// Splits a definition over pages: the first page holds its head, each next
// one an 8-byte continuation header and the rest. `pages` are the page
// numbers to use (enough of them: tdefPagesNeeded).
uint32_t tdefPagesNeeded(size_t definitionSize, uint32_t pageSize);
std::vector<std::vector<uint8_t>> layoutTableDef(const std::vector<uint8_t>& definition,
                                                 const std::vector<uint32_t>& pages, uint32_t pageSize);

// Reads the long-value map pointers that end a Jet 4 definition.
std::vector<LongValueMaps> readLongValueMaps(const std::vector<uint8_t>& definition, const TableDef& table);

}  // namespace jet
