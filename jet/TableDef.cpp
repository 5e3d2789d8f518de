#include "jet/TableDef.h"

#include <algorithm>
#include <unordered_set>

#include "jet/ByteView.h"
#include "jet/JetError.h"
#include "jet/PageFile.h"
#include "jet/TextCodec.h"

namespace jet {

namespace {

constexpr uint16_t kNoColumn = 0xFFFF;
constexpr uint32_t kIndexColumnSlots = 10;

// The definition's bytes: the first page whole, then each continuation page
// without its 8-byte header.
std::vector<uint8_t> gatherDefinition(PageFile& file, uint32_t first, const std::string& table) {
    std::vector<uint8_t> bytes;
    std::unordered_set<uint32_t> seen;
    uint32_t next = first;
    bool head = true;
    while (next != 0) {
        if (!seen.insert(next).second)
            throwCorrupt(file.path(),
                         "the definition of table '" + table + "' loops back to page " + std::to_string(next));
        Page p = file.page(next);
        if (!p.is(PageType::TableDef))
            p.corrupt("expected a table definition page of table '" + table + "', found page type " +
                      std::to_string(p.typeByte()));
        uint32_t from = head ? 0 : kTdefContinuationHeader;
        auto body = p.bytes(from, p.size() - from);
        bytes.insert(bytes.end(), body.begin(), body.end());
        next = p.u32(kTdefNextPage);
        head = false;
    }
    return bytes;
}

std::string readName(const ByteView& v, size_t& pos, const Layout& layout, const TextCodec& codec) {
    size_t len = layout.nameLengthSize == 1 ? v.u8(pos) : v.u16(pos);
    pos += layout.nameLengthSize;
    std::string name = codec.decode(v.bytes(pos, len, "name"));
    pos += len;
    return name;
}

}  // namespace

const Column* TableDef::findColumn(std::string_view n) const {
    for (const Column& c : columns)
        if (equalsIgnoreCase(c.name, n)) return &c;
    return nullptr;
}

const Index* TableDef::findIndex(std::string_view n) const {
    for (const Index& i : indexes)
        if (equalsIgnoreCase(i.name, n)) return &i;
    return nullptr;
}

const Column* TableDef::columnByNumber(uint16_t number) const {
    for (const Column& c : columns)
        if (c.number == number) return &c;
    return nullptr;
}

void TableDef::applyProperties(const ObjectProperties& properties) {
    for (const PropertyMap& map : properties.maps) {
        if (map.name.empty()) continue;
        auto c = std::find_if(columns.begin(), columns.end(),
                              [&](const Column& x) { return equalsIgnoreCase(x.name, map.name); });
        if (c == columns.end() || !c->calculated()) continue;
        if (const auto type = propertyText(&map, "ResultType")) {
            try {
                c->resultType = uint8_t(std::stoi(*type));
            } catch (const std::exception&) {
                // a result type that is no number leaves the stored type
            }
        }
        if (const auto expression = propertyText(&map, "Expression")) c->expression = *expression;
    }
}

TableDef TableDef::read(PageFile& file, const Layout& layout, const TextCodec& codec, uint32_t page, std::string name) {
    TableDef t;
    t.name = std::move(name);
    t.tdefPage = page;
    std::vector<uint8_t> bytes = gatherDefinition(file, page, t.name);
    ByteView v(bytes.data(), bytes.size(), Origin{file.path(), "table definition at page", page});

    t.rowCount = v.u32(layout.tdefRowCount);
    t.lastAutonumber = v.u32(layout.tdefAutonumber);
    if (!layout.jet3) t.lastComplexKey = v.u32(kTdefLastComplexKey);
    t.tableType = v.u8(layout.tdefTableType);
    t.maxColumns = v.u16(layout.tdefMaxColumns);
    t.varColumnCount = v.u16(layout.tdefVarColumns);
    uint32_t columnCount = v.u16(layout.tdefColumnCount);
    uint32_t indexCount = v.u32(layout.tdefIndexCount);
    uint32_t realCount = v.u32(layout.tdefRealIndexCount);
    t.usedPages = v.u32(layout.tdefUsedPages);
    t.freePages = v.u32(layout.tdefFreePages);

    // Each count must fit in the bytes present before anything is allocated.
    size_t pos = layout.tdefRealIndexHeaders;
    auto fits = [&](uint64_t count, uint64_t each, const char* what) {
        if (count * each > v.size() - std::min<size_t>(pos, v.size()))
            v.corrupt(std::string("table '") + t.name + "' claims " + std::to_string(count) + " " + what +
                      ", more than its definition can hold");
    };
    fits(realCount, layout.realIndexHeaderSize, "real indexes");
    t.realIndexes.resize(realCount);
    for (uint32_t i = 0; i < realCount; ++i) {
        t.realIndexes[i].rowCount = v.u32(pos + 4);
        pos += layout.realIndexHeaderSize;
    }

    fits(columnCount, layout.columnEntrySize, "columns");
    t.columns.resize(columnCount);
    for (Column& c : t.columns) {
        ByteView e = v.sub(pos, layout.columnEntrySize, "column entry");
        c.typeByte = e.u8(layout.colType);
        c.number = e.u16(layout.colNumber);
        c.varIndex = e.u16(layout.colVarIndex);
        c.precision = e.u8(layout.colMisc);
        c.scale = e.u8(layout.colMisc + 1);
        c.sortOrder = layout.jet3 ? e.u16(7) : e.u16(layout.colMisc);
        c.sortVersion = layout.jet3 ? 0 : e.u8(layout.colMisc + 3);
        c.complexId = layout.jet3 ? 0 : e.u32(layout.colMisc);
        c.flags = e.u8(layout.colFlags);
        c.extraFlags = layout.jet3 ? 0 : e.u8(layout.colExtraFlags);
        c.fixedOffset = e.u16(layout.colFixedOffset);
        c.length = e.u16(layout.colLength);
        pos += layout.columnEntrySize;
    }
    for (Column& c : t.columns) c.name = readName(v, pos, layout, codec);

    fits(realCount, layout.realIndexEntrySize, "real indexes");
    size_t lead = layout.jet3 ? 0 : 4;
    for (RealIndex& r : t.realIndexes) {
        ByteView e = v.sub(pos, layout.realIndexEntrySize, "real index entry");
        for (uint32_t k = 0; k < kIndexColumnSlots; ++k) {
            uint16_t col = e.u16(lead + 3 * k);
            if (col == kNoColumn) continue;
            r.columns.push_back({col, e.u8(lead + 3 * k + 2) == 0x01});
        }
        size_t after = lead + 3 * kIndexColumnSlots;
        r.usedPages = e.u32(after);
        r.rootPage = e.u32(after + 4);
        // Jet 4 puts four bytes (left uninitialised by Access) between the
        // first page and the flags; Jet 3 has the flags right after it.
        r.flags = e.u8(after + (layout.jet3 ? 8 : 12));
        pos += layout.realIndexEntrySize;
    }

    fits(indexCount, layout.logicalIndexEntrySize, "indexes");
    t.indexes.resize(indexCount);
    for (Index& x : t.indexes) {
        ByteView e = v.sub(pos, layout.logicalIndexEntrySize, "index entry");
        x.number = e.u32(lead);
        x.realIndex = e.u32(lead + 4);
        x.relatedTableType = e.u8(lead + 8);
        x.relatedIndex = e.i32(lead + 9);
        x.relatedTablePage = e.u32(lead + 13);
        x.cascadeUpdates = e.u8(lead + 17) != 0;
        x.cascadeDeletes = e.u8(lead + 18) != 0;
        uint8_t kind = e.u8(lead + 19);
        x.kind = kind == 1 ? IndexKind::PrimaryKey : kind == 2 ? IndexKind::ForeignKey : IndexKind::Normal;
        if (x.realIndex >= realCount)
            v.corrupt("index " + std::to_string(x.number) + " of table '" + t.name + "' refers to real index " +
                      std::to_string(x.realIndex) + " of " + std::to_string(realCount));
        pos += layout.logicalIndexEntrySize;
    }
    for (Index& x : t.indexes) x.name = readName(v, pos, layout, codec);

    std::stable_sort(t.columns.begin(), t.columns.end(),
                     [](const Column& a, const Column& b) { return a.number < b.number; });
    return t;
}

}  // namespace jet
