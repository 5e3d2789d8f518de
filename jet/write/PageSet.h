// PageSet: the pages one usage map lists, as a write keeps them, together
// with what changed since the map was last written.
//
// A small commit on a large table changes a handful of the thousands of
// pages its maps list; the change log lets the map be patched bit by bit
// instead of encoded whole. Invariant: while !wholeChanged(), the map on
// disk lists exactly (pages() - added()) + removed(), and added() and
// removed() are disjoint from each other. A new or cleared set is
// wholeChanged(): nothing is known of its map until markWritten() (which a
// set read from its map calls at once).
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>

namespace jet {

class PageSet {
public:
    using const_iterator = std::set<uint32_t>::const_iterator;
    using const_reverse_iterator = std::set<uint32_t>::const_reverse_iterator;

    PageSet() = default;
    explicit PageSet(std::set<uint32_t> pages) : pages_(std::move(pages)) {}

    // True when the page was not there before.
    bool insert(uint32_t page);
    // True when the page was there.
    bool erase(uint32_t page);
    // Removes `page` and returns the iterator after it.
    const_iterator erase(const_iterator at);
    void clear();

    bool contains(uint32_t page) const { return pages_.count(page) != 0; }
    size_t count(uint32_t page) const { return pages_.count(page); }
    bool empty() const { return pages_.empty(); }
    size_t size() const { return pages_.size(); }
    const_iterator begin() const { return pages_.begin(); }
    const_iterator end() const { return pages_.end(); }
    const_reverse_iterator rbegin() const { return pages_.rbegin(); }
    const_reverse_iterator rend() const { return pages_.rend(); }
    const std::set<uint32_t>& pages() const { return pages_; }

    // What changed since the map was last written; meaningful only while
    // !wholeChanged().
    const std::set<uint32_t>& added() const { return added_; }
    const std::set<uint32_t>& removed() const { return removed_; }
    // The map must be written from pages() alone: the set was replaced, or
    // changed in more places than are worth patching one by one.
    bool wholeChanged() const { return whole_; }
    bool unchanged() const { return !whole_ && added_.empty() && removed_.empty(); }

    // The map now lists exactly pages(): the change log starts again.
    void markWritten();

private:
    // Past this many logged changes the map is written whole anyway.
    static constexpr size_t kMostChangesLogged = 256;
    void logged();

    std::set<uint32_t> pages_;
    std::set<uint32_t> added_;
    std::set<uint32_t> removed_;
    bool whole_ = true;
};

}  // namespace jet
