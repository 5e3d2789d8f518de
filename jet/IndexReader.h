// IndexReader: walks an index's B-tree in key order and finds keys.
//
// Index pages (node 0x03, leaf 0x04) list their entries after a bitmask
// that marks where each entry ends; an entry is the key bytes followed by a
// big-endian row pointer (3-byte page, 1-byte row), and in node pages by
// the big-endian child page whose last entry it is. Entries after the first
// on a page omit the prefix they share with the first (its length is in the
// page header). Keys compare as unsigned bytes; each column's part starts
// with a flag byte (0x7F ascending value, 0x00 null; descending columns
// store every byte inverted).
//
// Leaves are visited along their next-page links, so the walk is in key
// order and also covers a tail leaf not yet linked from the tree. Loops,
// foreign page types and impossible entry layouts are Corrupt errors.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <optional>
#include <unordered_set>
#include <vector>

#include "jet/Format.h"
#include "jet/PageFile.h"
#include "jet/RowId.h"
#include "jet/RowKeys.h"
#include "jet/TableDef.h"
#include "jet/Value.h"

namespace jet {

struct IndexEntry {
    std::vector<uint8_t> key;
    RowId row;
};

// The decoded contents of one index page (node or leaf).
struct IndexPageEntries {
    bool leaf = false;
    uint32_t prevPage = 0;
    uint32_t nextPage = 0;
    uint32_t tailPage = 0;
    std::vector<IndexEntry> entries;
    std::vector<uint32_t> children;  // node pages: the child whose last entry each entry is
};

// Decodes page `number` of an index; `owner` names the index in errors.
// Throws Corrupt for a page that is not an index page or whose entries do
// not fit it.
IndexPageEntries readIndexPage(PageFile& file, const Layout& layout, uint32_t number, const std::string& owner);

class IndexReader {
public:
    IndexReader(PageFile& file, const Layout& layout, const TableDef& table, const Index& index);

    // The next entry in key order; false at the end.
    bool next();
    const IndexEntry& entry() const { return leaf_->entries[position_]; }

    // Rows whose key equals `key` (as made by encodeIndexKey), in index order.
    std::vector<RowId> find(const std::vector<uint8_t>& key);

    // Goes down the tree to the first entry whose key is not less than
    // `bound` (a whole key or the leading part of one); the next call of
    // next() yields it, and the walk goes on in key order from there.
    void seek(const std::vector<uint8_t>& bound);

    // Goes to the end of the index: the next call of previous() yields the
    // last entry, and the walk goes on backwards along the leaves' links.
    void seekEnd();
    // The previous entry in key order; false at the start.
    bool previous();

    // Index pages read so far (nodes and leaves).
    uint64_t pagesRead() const { return pagesRead_; }

private:
    // Page `number` decoded, from the reader's own cache while the file
    // still holds the same bytes: seeks repeated on one reader decode each
    // node once.
    std::shared_ptr<const IndexPageEntries> readPage(uint32_t number);
    static std::shared_ptr<const IndexPageEntries> emptyLeaf();
    bool loadLeaf(uint32_t number);
    uint32_t leafFor(const std::vector<uint8_t>* key);

    PageFile& file_;
    const Layout& layout_;
    const RealIndex& real_;
    std::string owner_;
    struct Decoded {
        Page page;
        std::shared_ptr<const IndexPageEntries> entries;
    };
    static constexpr size_t kDecodedPages = 256;
    std::unordered_map<uint32_t, Decoded> decoded_;
    std::shared_ptr<const IndexPageEntries> leaf_;  // the leaf the walk is on
    size_t position_ = 0;
    bool started_ = false;
    bool positioned_ = false;  // seek() left position_ on the entry next() yields
    uint64_t pagesRead_ = 0;
    uint32_t nextLeaf_ = 0;
    std::unordered_set<uint32_t> visitedLeaves_;
};

}  // namespace jet
