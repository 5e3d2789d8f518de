// TableDef: a table's definition as stored on its TDEF page chain.
//
// Columns are kept in table order (by column number, which counts deleted
// columns too). Indexes come in two layers: real (physical) indexes hold
// the key columns and the root page; logical indexes hold the name and kind
// and point at a real index, which several logical ones may share (a foreign
// key usually shares the index of its columns). Parsing checks every count
// against the bytes actually present, so a damaged definition is a Corrupt
// error, never an over-read or an unbounded allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jet/Format.h"
#include "jet/Properties.h"
#include "jet/Value.h"

namespace jet {

class PageFile;
class TextCodec;

// A definition goes on over a chain of pages: each names the next at
// kTdefNextPage, and every page after the first starts with a header of
// kTdefContinuationHeader bytes. No definition this engine reads or writes
// runs over more than kMaxTdefPages pages.
constexpr uint32_t kTdefNextPage = 4;
constexpr uint32_t kTdefContinuationHeader = 8;
constexpr size_t kMaxTdefPages = 64;
// Jet 4 and ACE: where the definition keeps TableDef::lastComplexKey.
constexpr uint32_t kTdefLastComplexKey = 28;
// TableDef::tableType of a user's table and of a system table.
constexpr uint8_t kUserTable = 0x4E;
constexpr uint8_t kSystemTable = 0x53;

struct Column {
    std::string name;
    uint8_t typeByte = 0;
    uint16_t number = 0;       // position in the row's null mask
    uint16_t varIndex = 0;     // slot in the variable-offset table
    uint16_t fixedOffset = 0;  // offset inside the fixed-length area
    uint16_t length = 0;       // bytes (Jet 4 text: two per character)
    uint8_t flags = 0;
    uint8_t extraFlags = 0;
    uint8_t precision = 0;    // Numeric
    uint8_t scale = 0;        // Numeric
    uint16_t sortOrder = 0;   // text sort order (Jet 4) or code page (Jet 3)
    uint8_t sortVersion = 0;  // Jet 4/ACE text: 0 General Legacy, 1 General
    uint32_t complexId = 0;   // Complex columns
    // A calculated column (ACE 14 and later) stores the result Access computed
    // from `expression`, of type `resultType`, wrapped (see CalculatedValue).
    uint8_t resultType = 0;  // from the column's ResultType property; 0 when not stored
    std::string expression;

    ColumnType type() const { return static_cast<ColumnType>(typeByte); }
    bool fixed() const { return flags & 0x01; }
    bool nullable() const { return flags & 0x02; }
    bool autonumber() const { return flags & 0x04; }
    // The numbered Long column; complex columns carry the autonumber flag
    // too, for the key the engine gives them.
    bool longAutonumber() const { return autonumber() && type() == ColumnType::Long; }
    bool autoGuid() const { return flags & 0x40; }
    bool hyperlink() const { return flags & 0x80; }
    bool compressedText() const { return extraFlags & 0x01; }
    bool calculated() const { return extraFlags & 0xC0; }
    // The type of the values the column holds: a calculated column's result type.
    ColumnType valueType() const {
        return calculated() && resultType != 0 ? static_cast<ColumnType>(resultType) : type();
    }
    bool complex() const { return type() == ColumnType::Complex; }
    bool longValue() const { return type() == ColumnType::Memo || type() == ColumnType::Ole; }
};

struct IndexColumn {
    uint16_t columnNumber = 0;
    bool ascending = true;
};

struct RealIndex {
    std::vector<IndexColumn> columns;
    uint32_t usedPages = 0;  // row pointer of the index's usage map
    uint32_t rootPage = 0;
    uint8_t flags = 0;
    uint32_t rowCount = 0;

    bool unique() const { return flags & 0x01; }
    bool ignoreNulls() const { return flags & 0x02; }
    bool required() const { return flags & 0x08; }
};

enum class IndexKind : uint8_t { Normal = 0, PrimaryKey = 1, ForeignKey = 2 };

struct Index {
    std::string name;
    uint32_t number = 0;
    uint32_t realIndex = 0;  // position in TableDef::realIndexes
    IndexKind kind = IndexKind::Normal;
    uint8_t relatedTableType = 0;
    int32_t relatedIndex = -1;
    uint32_t relatedTablePage = 0;
    bool cascadeUpdates = false;
    bool cascadeDeletes = false;
};

struct TableDef {
    std::string name;
    uint32_t tdefPage = 0;
    uint32_t rowCount = 0;
    uint32_t lastAutonumber = 0;  // the last autonumber given; the next row gets one more
    // ACE: the last key given to a row's complex (attachment, multi-value)
    // columns; all of a row's complex columns share the next one.
    uint32_t lastComplexKey = 0;
    uint8_t tableType = 0;        // 0x4E user, 0x53 system
    uint16_t maxColumns = 0;
    uint16_t varColumnCount = 0;
    uint32_t usedPages = 0;  // row pointer of the table's usage map
    uint32_t freePages = 0;
    std::vector<Column> columns;  // table order
    std::vector<RealIndex> realIndexes;
    std::vector<Index> indexes;

    // Case-insensitive lookups; nullptr when absent.
    const Column* findColumn(std::string_view name) const;
    const Index* findIndex(std::string_view name) const;
    const Column* columnByNumber(uint16_t number) const;
    const RealIndex& realIndexOf(const Index& index) const { return realIndexes.at(index.realIndex); }
    // A primary key is unique whatever its real index's flags say.
    bool isUnique(const Index& index) const {
        return index.kind == IndexKind::PrimaryKey || realIndexOf(index).unique();
    }

    // Takes from the table's stored properties what reading its values needs:
    // the result type and expression of each calculated column.
    void applyProperties(const ObjectProperties& properties);

    // Reads the definition that starts on page `page`.
    static TableDef read(PageFile& file, const Layout& layout, const TextCodec& codec, uint32_t page, std::string name);
};

}  // namespace jet
