#include "tests/jet/keys/JetIndexPages.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace jet::keys::test {

namespace {

constexpr uint32_t kPageSize = 4096;
constexpr size_t kIndexMaskStart = 0x1B;
constexpr size_t kIndexEntriesStart = 0x1E0;

// Bounds-checked little/big-endian reads over a byte buffer.
struct Reader {
    const std::vector<uint8_t>& b;
    uint32_t le(size_t off, int n) const {
        need(off, n);
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v |= uint32_t(b[off + i]) << (8 * i);
        return v;
    }
    uint32_t be(size_t off, int n) const {
        need(off, n);
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | b[off + i];
        return v;
    }
    void need(size_t off, size_t n) const {
        if (off + n > b.size()) throw std::runtime_error("read past the end of a structure at " + std::to_string(off));
    }
};

std::string utf16Name(const std::vector<uint8_t>& b, size_t off, size_t bytes) {
    std::string out;
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        const unsigned c = b.at(off + i) | (b.at(off + i + 1) << 8);
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

}  // namespace

const TableColumn& TableDefinition::column(uint16_t number) const {
    for (const auto& c : columns)
        if (c.number == number) return c;
    throw std::runtime_error("no column number " + std::to_string(number));
}

JetFile::JetFile(const std::string& path) : path_(path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    bytes_.assign(std::istreambuf_iterator<char>(in), {});
    if (bytes_.size() < kPageSize || bytes_[0x14] == 0) throw std::runtime_error(path + " is not a Jet 4 file");
}

const uint8_t* JetFile::page(uint32_t n) const {
    if (uint64_t(n + 1) * kPageSize > bytes_.size()) throw std::runtime_error(path_ + ": no page " + std::to_string(n));
    return bytes_.data() + uint64_t(n) * kPageSize;
}

TableDefinition JetFile::tableDefinition(uint32_t tdefPage) const {
    // A definition may run over several pages; each after the first
    // contributes its bytes past an 8-byte header.
    std::vector<uint8_t> b;
    for (uint32_t n = tdefPage; n != 0;) {
        const uint8_t* p = page(n);
        if (p[0] != 0x02)
            throw std::runtime_error(path_ + ": page " + std::to_string(n) + " is not a table definition");
        b.insert(b.end(), p + (b.empty() ? 0 : 8), p + kPageSize);
        n = p[4] | (p[5] << 8) | (p[6] << 16) | (uint32_t(p[7]) << 24);
    }
    const Reader r{b};
    const uint32_t numCols = r.le(45, 2);
    const uint32_t numIdx = r.le(47, 4);
    const uint32_t numRealIdx = r.le(51, 4);

    TableDefinition def;
    size_t off = 63 + 12 * size_t(numRealIdx);
    for (uint32_t i = 0; i < numCols; ++i, off += 25)
        def.columns.push_back({"", static_cast<uint8_t>(r.le(off, 1)), static_cast<uint16_t>(r.le(off + 5, 2))});
    for (auto& c : def.columns) {
        const uint32_t len = r.le(off, 2);
        r.need(off + 2, len);
        c.name = utf16Name(b, off + 2, len);
        off += 2 + len;
    }
    for (uint32_t i = 0; i < numRealIdx; ++i, off += 52) {
        RealIndex idx;
        for (int k = 0; k < 10; ++k) {
            const uint32_t col = r.le(off + 4 + 3 * k, 2);
            if (col != 0xFFFF) idx.columns.push_back({static_cast<uint16_t>(col), r.le(off + 6 + 3 * k, 1) == 1});
        }
        idx.rootPage = r.le(off + 38, 4);
        idx.flags = static_cast<uint8_t>(r.le(off + 42, 1));
        def.indexes.push_back(idx);
    }
    std::vector<uint32_t> backing;
    for (uint32_t i = 0; i < numIdx; ++i, off += 28) backing.push_back(r.le(off + 8, 4));
    for (uint32_t i = 0; i < numIdx; ++i) {
        const uint32_t len = r.le(off, 2);
        r.need(off + 2, len);
        if (backing[i] < def.indexes.size()) def.indexes[backing[i]].names.push_back(utf16Name(b, off + 2, len));
        off += 2 + len;
    }
    return def;
}

std::vector<LeafEntry> JetFile::leafEntries(uint32_t rootPage) const {
    // Entries on an index page: the mask bits (low bit first) mark where
    // each entry ends; every entry after the first omits the page's shared
    // prefix, which the first entry carries.
    auto entriesOf = [&](uint32_t n) {
        const uint8_t* p = page(n);
        const std::vector<uint8_t> b(p, p + kPageSize);
        const Reader r{b};
        const uint32_t prefixLength = r.le(20, 2);
        std::vector<std::vector<uint8_t>> entries;
        std::vector<uint8_t> prefix;
        size_t start = kIndexEntriesStart;
        for (size_t bit = 0; bit < (kIndexEntriesStart - kIndexMaskStart) * 8; ++bit) {
            if (!(b[kIndexMaskStart + bit / 8] & (1u << (bit % 8)))) continue;
            const size_t end = kIndexEntriesStart + bit;
            r.need(start, end - start);
            std::vector<uint8_t> entry(b.begin() + start, b.begin() + end);
            if (entries.empty())
                prefix.assign(entry.begin(), entry.begin() + std::min<size_t>(prefixLength, entry.size()));
            else
                entry.insert(entry.begin(), prefix.begin(), prefix.end());
            entries.push_back(std::move(entry));
            start = end;
        }
        return entries;
    };

    uint32_t n = rootPage;
    while (page(n)[0] == 0x03) {  // intermediate: follow the first child down
        const auto entries = entriesOf(n);
        if (entries.empty()) throw std::runtime_error("empty intermediate index page " + std::to_string(n));
        const auto& e = entries.front();
        n = (uint32_t(e[e.size() - 4]) << 24) | (e[e.size() - 3] << 16) | (e[e.size() - 2] << 8) | e[e.size() - 1];
    }
    std::vector<LeafEntry> out;
    while (n != 0) {
        const uint8_t* p = page(n);
        if (p[0] != 0x04) throw std::runtime_error("page " + std::to_string(n) + " is not an index leaf");
        for (auto& e : entriesOf(n)) {
            if (e.size() < 4) throw std::runtime_error("short index entry on page " + std::to_string(n));
            LeafEntry leaf;
            leaf.page = (uint32_t(e[e.size() - 4]) << 16) | (e[e.size() - 3] << 8) | e[e.size() - 2];
            leaf.row = e.back();
            leaf.key.assign(e.begin(), e.end() - 4);
            out.push_back(std::move(leaf));
        }
        n = p[12] | (p[13] << 8) | (p[14] << 16) | (uint32_t(p[15]) << 24);
    }
    return out;
}

}  // namespace jet::keys::test
