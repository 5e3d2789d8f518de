// IndexTree: writes an index's B-tree, whole or by patching the leaves a
// batch of changes touches.
//
// Entries are the key bytes followed by the big-endian row pointer, as
// std::string (which orders them as unsigned bytes, as Jet does). Pages are
// laid out the way this engine always writes them: no shared prefix, leaves
// (0x04) linked both ways, node pages (0x03) whose entries are the last
// entry of each child followed by the child's page number, no tail pages.
//
// build() lays the whole tree out from sorted entries. patch() goes down
// from the root only along the paths the changes take, rewrites the leaves
// they fall into (splitting a leaf that overflows, dropping one that
// empties) and, above them, only the nodes whose children changed, and
// relinks the neighbours of what it rewrote: it reads and writes pages in
// proportion to the depth of the tree and the number of changes, never to
// its size. It declines, changing nothing, when the tree has a shape it
// does not write (tail pages, a node entry that is not its child's last
// entry, a removed entry that is not there). `had` is the set of pages the
// tree has (it must outlive the IndexTree): patch() keeps them but those it
// drops and takes new pages from `allocate`; build() takes them before new
// ones. Either way dropped() and added() say how the tree's pages changed,
// in proportion to what changed (patch() never walks `had`), and finish()
// clears the dropped pages.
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
    IndexTree(PageFile& file, const Layout& layout, uint32_t tdefPage, const std::set<uint32_t>& had,
              std::function<uint32_t()> allocate, std::string owner);

    // Lays out every entry (sorted, unique); returns the root page.
    uint32_t build(const std::vector<std::string>& entries);
    // Applies `changes` (entry -> true to add, false to remove) to the tree
    // whose root is `root`; returns the new root, or nullopt when it cannot.
    std::optional<uint32_t> patch(uint32_t root, const std::map<std::string, bool>& changes);

    // Pages of `had` the tree no longer uses, and pages it uses that `had`
    // did not hold.
    const std::set<uint32_t>& dropped() const { return dropped_; }
    const std::set<uint32_t>& added() const { return added_; }
    // Clears the dropped pages.
    void finish();

private:
    struct Built {
        uint32_t page;
        std::string last;  // its last entry
    };
    using Change = std::pair<std::string, bool>;
    struct Child {
        uint32_t page;
        std::string last;
        int planned;  // its place in the plan, or -1 when no change reaches it
    };
    // A page on the path of a change, and what it is to hold.
    struct Planned {
        uint32_t page = 0;
        bool leaf = false;
        uint32_t prev = 0, next = 0;
        std::string oldLast;
        std::vector<std::string> entries;  // leaf: its new entries
        std::vector<Child> children;       // node: its children as they were
    };
    // A page written again: the pages now in its place (none when dropped).
    struct Replaced {
        uint32_t prev = 0, next = 0;
        std::vector<uint32_t> pieces;
    };
    bool plan(uint32_t page, const std::vector<Change>& changes, size_t from, size_t to,
              const std::string* expectedLast, int depth, std::vector<Planned>& out);
    std::vector<Built> write(std::vector<Planned>& planned, size_t at);
    void relink();
    uint32_t take();
    // The tree now uses `page` / no longer uses it.
    void keep(uint32_t page);
    void drop(uint32_t page);
    // Writes entries[from..] into page `page` until it is full; returns the first left over.
    size_t fillPage(uint32_t page, uint8_t type, const std::vector<std::string>& entries, size_t from,
                    const std::vector<uint32_t>* children);
    std::vector<Built> writeLevel(const std::vector<std::string>& entries, const std::vector<uint32_t>* children,
                                  uint8_t type, std::optional<uint32_t> firstPage);
    uint32_t writeNodes(std::vector<Built> level);
    void link(const std::vector<Built>& level);

    PageFile& file_;
    const Layout& layout_;
    uint32_t tdefPage_;
    const std::set<uint32_t>& had_;
    std::set<uint32_t> pool_;  // build(): pages of `had` not yet taken
    std::function<uint32_t()> allocate_;
    std::string owner_;
    std::set<uint32_t> added_;
    std::set<uint32_t> dropped_;
    std::map<uint32_t, Replaced> replaced_;
};

}  // namespace jet
