/*
 * Turns a TableDef into one contiguous definition buffer and back out over pages. encodeTableDef
 * appends fixed-size sections in a set order after a 63-byte header and writes the total length
 * into offset 8 last. keepUnmodelledBytes, readLongValueMaps and the session's same-length check
 * all read that length field. tdefPagesNeeded and layoutTableDef then cut the buffer into page
 * images linked through kTdefNextPage. readLongValueMaps depends on the encoder placing the
 * 10-byte long-value entries just before the closing FF FF.
 */
#include "jet/write/TdefWriter.h"

#include <algorithm>

#include "jet/Bytes.h"
#include "jet/TextCodec.h"

namespace jet {

namespace {

// A stamp Jet 4 puts in every definition, column and index entry.
constexpr uint32_t kJet4Stamp = 0x0659;
constexpr uint32_t kRealIndexStamp = 0x0783;

// Writes a 16-bit length in bytes (UTF-16 code units times two), then each code unit; a
// two-character name gives a length of 4 followed by 4 bytes.
void appendName(std::vector<uint8_t>& out, const std::string& name) {
    std::u16string u = TextCodec::utf8ToUtf16(name);
    append16(out, uint16_t(u.size() * 2));
    for (char16_t c : u) append16(out, c);
}

}  // namespace

std::vector<uint8_t> encodeTableDef(const TableDef& t, const std::vector<LongValueMaps>& lv) {
    // The header's fixed fields sit at fixed offsets in a zeroed 63-byte block; offset 8 stays
    // zero until the whole buffer is built.
    std::vector<uint8_t> out(63, 0);
    out[0] = 0x02;
    out[1] = 0x01;
    put32(&out[12], kJet4Stamp);
    put32(&out[16], t.rowCount);
    put32(&out[20], t.lastAutonumber);
    put32(&out[24], 1);
    put32(&out[kTdefLastComplexKey], t.lastComplexKey);
    out[40] = t.tableType;
    put16(&out[41], t.maxColumns);
    put16(&out[43], t.varColumnCount);
    put16(&out[45], uint16_t(t.columns.size()));
    put32(&out[47], uint32_t(t.indexes.size()));
    put32(&out[51], uint32_t(t.realIndexes.size()));
    put32(&out[55], t.usedPages);
    put32(&out[59], t.freePages);
    // Each real index gets a 12-byte slot here, of which only the middle four bytes (its row
    // count) are set.
    for (const RealIndex& r : t.realIndexes) {
        append32(out, 0);
        append32(out, r.rowCount);
        append32(out, 0);
    }
    // Sorting pointers rather than the vector puts both the entries and the names in column-number
    // order, whatever order t.columns has, so name k belongs to entry k.
    std::vector<const Column*> cols;
    for (const Column& c : t.columns) cols.push_back(&c);
    std::sort(cols.begin(), cols.end(), [](const Column* a, const Column* b) { return a->number < b->number; });
    for (const Column* c : cols) {
        size_t at = out.size();
        out.resize(at + 25, 0);
        uint8_t* e = &out[at];
        e[0] = c->typeByte;
        put32(e + 1, kJet4Stamp);
        put16(e + 5, c->number);
        put16(e + 7, c->varIndex);
        // Bytes 11 to 14 are shared: precision and scale for Numeric, a 4-byte complex id for
        // complex columns, otherwise sort order and sort version.
        if (c->type() == ColumnType::Numeric) {
            e[11] = c->precision;
            e[12] = c->scale;
        } else if (c->complex()) {
            put32(e + 11, c->complexId);
        } else {
            put16(e + 11, c->sortOrder);
            e[14] = c->sortVersion;
        }
        e[15] = c->flags;
        e[16] = c->extraFlags;
        put16(e + 21, c->fixedOffset);
        put16(e + 23, c->length);
    }
    for (const Column* c : cols) appendName(out, c->name);
    // Each real index entry is 52 bytes with ten 3-byte column slots from offset 4 (through 33);
    // with two key columns slots 0 and 1 hold number and direction and slots 2 to 9 hold column
    // 0xFFFF.
    for (const RealIndex& r : t.realIndexes) {
        size_t at = out.size();
        out.resize(at + 52, 0);
        uint8_t* e = &out[at];
        put32(e, kRealIndexStamp);
        for (size_t k = 0; k < 10; ++k) {
            if (k < r.columns.size()) {
                put16(e + 4 + 3 * k, r.columns[k].columnNumber);
                e[4 + 3 * k + 2] = r.columns[k].ascending ? 0x01 : 0x02;
            } else {
                put16(e + 4 + 3 * k, 0xFFFF);
            }
        }
        put32(e + 34, r.usedPages);
        put32(e + 38, r.rootPage);
        // Jet 4 keeps the flags four bytes after the first page, where
        // Access reads them; the bytes in between are unused by Access and
        // carry the flags too for readers that look right after the page.
        e[42] = uint8_t(r.flags & 0x7F);
        e[46] = r.flags;
    }
    // A 28-byte logical index entry; only foreign keys carry their cascade settings, and every
    // other kind gets the fixed byte 0x04 in both places.
    for (const Index& x : t.indexes) {
        size_t at = out.size();
        out.resize(at + 28, 0);
        uint8_t* e = &out[at];
        put32(e, kJet4Stamp);
        put32(e + 4, x.number);
        put32(e + 8, x.realIndex);
        e[12] = x.relatedTableType;
        put32(e + 13, uint32_t(x.relatedIndex));
        put32(e + 17, x.relatedTablePage);
        e[21] = x.kind == IndexKind::ForeignKey ? uint8_t(x.cascadeUpdates) : 0x04;
        e[22] = x.kind == IndexKind::ForeignKey ? uint8_t(x.cascadeDeletes) : 0x04;
        e[23] = static_cast<uint8_t>(x.kind);
    }
    for (const Index& x : t.indexes) appendName(out, x.name);
    // One 10-byte entry per long-value column, in the order `lv` gives, which readLongValueMaps
    // reads back by counting from the end.
    for (const LongValueMaps& m : lv) {
        append16(out, m.columnNumber);
        append32(out, m.usedPages);
        append32(out, m.freePages);
    }
    append16(out, 0xFFFF);
    // Set after the terminator is appended, so the length covers every byte of the buffer.
    put32(&out[8], uint32_t(out.size()));
    return out;
}

// The merge runs only when the stored bytes still have the layout the encoder gives: same encoded
// length, a stored buffer at least that long (it may carry page padding), a readable length field,
// and that field equal to n. Starting from stored, only the bytes where the two encodings differ
// are taken from `encoded`; if only the row count changed, only bytes 16 to 19 change.
std::vector<uint8_t> keepUnmodelledBytes(const std::vector<uint8_t>& stored, const std::vector<uint8_t>& storedEncoded,
                                         std::vector<uint8_t> encoded) {
    const size_t n = encoded.size();
    if (storedEncoded.size() != n || stored.size() < n || n < 12 || get32(stored.data() + 8) != n) return encoded;
    std::vector<uint8_t> merged(stored.begin(), stored.begin() + long(n));
    for (size_t i = 0; i < n; ++i)
        if (encoded[i] != storedEncoded[i]) merged[i] = encoded[i];
    return merged;
}

// The first page holds pageSize bytes and each later page pageSize minus the continuation header;
// with 4096-byte pages and an 8-byte header, 5000 bytes leave 904 over, which fits one more page,
// so 2.
uint32_t tdefPagesNeeded(size_t size, uint32_t pageSize) {
    if (size <= pageSize) return 1;
    size_t rest = size - pageSize;
    return 1 + uint32_t((rest + pageSize - kTdefContinuationHeader - 1) / (pageSize - kTdefContinuationHeader));
}

// `pages` must hold at least tdefPagesNeeded entries; bytes 0 to 3 and the next-page field of
// every page are overwritten, so the definition's own header keeps those bytes free. For 5000
// bytes on 4096-byte pages, page 0 takes 4096 (free count 0) and page 1 takes 904 after the header
// (free count 4096 - 8 - 904 = 3184); the last page links to 0.
std::vector<std::vector<uint8_t>> layoutTableDef(const std::vector<uint8_t>& def, const std::vector<uint32_t>& pages,
                                                 uint32_t pageSize) {
    std::vector<std::vector<uint8_t>> images;
    size_t pos = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        std::vector<uint8_t> img(pageSize, 0);
        size_t from = i == 0 ? 0 : kTdefContinuationHeader;
        size_t take = std::min(def.size() - pos, size_t(pageSize) - from);
        std::copy_n(def.begin() + long(pos), take, img.begin() + long(from));
        pos += take;
        img[0] = 0x02;
        img[1] = 0x01;
        put16(&img[2], uint16_t(pageSize - from - take));
        put32(&img[kTdefNextPage], i + 1 < pages.size() ? pages[i + 1] : 0);
        images.push_back(std::move(img));
    }
    return images;
}

// The entry count comes from the table's long-value columns, not from the buffer; with two such
// columns the entries start at end-22 and end-12. A length field past the buffer or too small for
// them gives an empty list.
std::vector<LongValueMaps> readLongValueMaps(const std::vector<uint8_t>& def, const TableDef& t) {
    std::vector<LongValueMaps> out;
    size_t count = 0;
    for (const Column& c : t.columns)
        if (c.longValue()) ++count;
    size_t end = get32(def.data() + 8);
    if (end > def.size() || end < 2 + 10 * count) return out;
    size_t pos = end - 2 - 10 * count;
    for (size_t i = 0; i < count; ++i, pos += 10)
        out.push_back({get16(&def[pos]), get32(&def[pos + 2]), get32(&def[pos + 6])});
    return out;
}

}  // namespace jet
