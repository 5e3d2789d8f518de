// IndexTree: writes an index's B-tree, whole or by patching the leaves a
// batch of changes touches.
//
// Entries are the key bytes followed by the big-endian row pointer, as
// std::string (which orders them as unsigned bytes, as Jet does). Pages are
// laid out the way this engine always writes them: no shared prefix, leaves
// (0x04) linked both ways, node pages (0x03) whose entries are the last
// entry of each child followed by the child's page number, no tail pages.
//
// build() lays the whole tree out from sorted entries. patch() reads the
// node levels to learn each leaf's last entry, rewrites only the leaves the
// changes fall into (splitting a leaf that overflows, dropping one that
// empties), relinks their neighbours and lays the (few) node pages out
// again; it declines, changing nothing, when the tree has a shape it does
// not write (tail pages, a removed entry that is not there). Pages named
// reusable are taken before new ones; finish() clears the reusable pages
// the tree no longer uses.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "jet/Format.h"

namespace jet {

class PageFile;

class IndexTree {
public:
    IndexTree(PageFile& file, const Layout& layout, uint32_t tdefPage, std::set<uint32_t> reusable,
              std::function<uint32_t()> allocate, std::string owner);

    // Lays out every entry (sorted, unique); returns the root page.
    uint32_t build(const std::vector<std::string>& entries);
    // Applies `changes` (entry -> true to add, false to remove) to the tree
    // whose root is `root`; returns the new root, or nullopt when it cannot.
    std::optional<uint32_t> patch(uint32_t root, const std::map<std::string, bool>& changes);

    // The pages the tree uses now.
    const std::set<uint32_t>& pages() const { return used_; }
    // Clears the reusable pages the tree no longer uses.
    void finish();

private:
    struct Built {
        uint32_t page;
        std::string last;  // its last entry
    };
    uint32_t take();
    // Writes entries[from..] into page `page` until it is full; returns the first left over.
    size_t fillPage(uint32_t page, uint8_t type, const std::vector<std::string>& entries, size_t from,
                    const std::vector<uint32_t>* children);
    std::vector<Built> writeLevel(const std::vector<std::string>& entries, const std::vector<uint32_t>* children,
                                  uint8_t type, std::optional<uint32_t> firstPage);
    uint32_t writeNodes(std::vector<Built> level);
    // Sets the prev/next links of the pages of a level (those `only` marks, when given).
    void link(const std::vector<Built>& level, const std::vector<bool>* only = nullptr);

    PageFile& file_;
    const Layout& layout_;
    uint32_t tdefPage_;
    std::set<uint32_t> reusable_;
    std::set<uint32_t> pool_;
    std::function<uint32_t()> allocate_;
    std::string owner_;
    std::set<uint32_t> used_;
};

}  // namespace jet
