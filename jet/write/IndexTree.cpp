#include "jet/write/IndexTree.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "jet/Bytes.h"
#include "jet/IndexReader.h"
#include "jet/JetError.h"
#include "jet/PageFile.h"

namespace jet {

namespace {

constexpr uint8_t kNodePage = 0x03;
constexpr uint8_t kLeafPage = 0x04;
constexpr int kMaxDepth = 32;

std::string entryOf(const IndexEntry& e) {
    std::string s(e.key.begin(), e.key.end());
    uint32_t p = e.row.pointer();
    s += char(p >> 24);
    s += char(p >> 16);
    s += char(p >> 8);
    s += char(p);
    return s;
}

}  // namespace

IndexTree::IndexTree(PageFile& file, const Layout& layout, uint32_t tdefPage, const std::set<uint32_t>& had,
                     std::function<uint32_t()> allocate, std::string owner)
    : file_(file),
      layout_(layout),
      tdefPage_(tdefPage),
      had_(had),
      allocate_(std::move(allocate)),
      owner_(std::move(owner)) {}

uint32_t IndexTree::take() {
    uint32_t n;
    if (!pool_.empty()) {
        n = *pool_.begin();
        pool_.erase(pool_.begin());
    } else {
        n = allocate_();
    }
    keep(n);
    return n;
}

void IndexTree::keep(uint32_t page) {
    if (had_.count(page))
        dropped_.erase(page);
    else
        added_.insert(page);
}

void IndexTree::drop(uint32_t page) {
    if (had_.count(page))
        dropped_.insert(page);
    else
        added_.erase(page);
}

size_t IndexTree::fillPage(uint32_t page, uint8_t type, const std::vector<std::string>& entries, size_t from,
                           const std::vector<uint32_t>* children) {
    const uint32_t size = file_.pageSize();
    std::vector<uint8_t> img(size, 0);
    img[0] = type;
    img[1] = 0x01;
    put32(&img[4], tdefPage_);
    uint32_t pos = layout_.idxFirstEntry;
    while (from < entries.size()) {
        const std::string& e = entries[from];
        uint32_t length = uint32_t(e.size()) + (children ? 4 : 0);
        if (pos + length > size) break;
        std::memcpy(&img[pos], e.data(), e.size());
        if (children) {
            uint32_t c = (*children)[from];
            uint8_t be[4] = {uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
            std::memcpy(&img[pos + e.size()], be, 4);
        }
        pos += length;
        uint32_t bit = pos - layout_.idxFirstEntry;
        img[layout_.idxEntryMask + bit / 8] |= uint8_t(1u << (bit % 8));
        ++from;
    }
    put16(&img[2], uint16_t(size - pos));
    file_.mutablePage(page) = std::move(img);
    keep(page);
    return from;
}

std::vector<IndexTree::Built> IndexTree::writeLevel(const std::vector<std::string>& entries,
                                                    const std::vector<uint32_t>* children, uint8_t type,
                                                    std::optional<uint32_t> firstPage) {
    std::vector<Built> out;
    size_t i = 0;
    do {
        uint32_t page = out.empty() && firstPage ? *firstPage : take();
        size_t next = fillPage(page, type, entries, i, children);
        if (next == i && i < entries.size())
            throw JetError(JetErrc::Unsupported, file_.path(), owner_ + " has an entry too long for an index page");
        out.push_back({page, next > 0 ? entries[next - 1] : std::string()});
        i = next;
    } while (i < entries.size());
    return out;
}

void IndexTree::link(const std::vector<Built>& level) {
    for (size_t k = 0; k < level.size(); ++k) {
        uint32_t prev = k > 0 ? level[k - 1].page : 0;
        uint32_t next = k + 1 < level.size() ? level[k + 1].page : 0;
        Page current = file_.page(level[k].page);
        if (current.u32(layout_.idxPrevPage) == prev && current.u32(layout_.idxNextPage) == next) continue;
        std::vector<uint8_t>& img = file_.mutablePage(level[k].page);
        put32(&img[layout_.idxPrevPage], prev);
        put32(&img[layout_.idxNextPage], next);
    }
}

uint32_t IndexTree::writeNodes(std::vector<Built> level) {
    while (level.size() > 1) {
        std::vector<std::string> lasts;
        std::vector<uint32_t> children;
        for (const Built& b : level) {
            lasts.push_back(b.last);
            children.push_back(b.page);
        }
        level = writeLevel(lasts, &children, kNodePage, std::nullopt);
        link(level);
    }
    return level.front().page;
}

uint32_t IndexTree::build(const std::vector<std::string>& entries) {
    // Every page starts dropped; those the new tree takes are kept.
    pool_ = had_;
    dropped_ = had_;
    added_.clear();
    std::vector<Built> leaves = writeLevel(entries, nullptr, kLeafPage, std::nullopt);
    link(leaves);
    return writeNodes(std::move(leaves));
}

// 1. Plan: go down from the root only along the paths the changes take,
//    and work out the new entries of each leaf they fall into. Nothing is
//    written yet, so a tree this engine does not patch is left as it was.
bool IndexTree::plan(uint32_t page, const std::vector<Change>& changes, size_t from, size_t to,
                     const std::string* expectedLast, int depth, std::vector<Planned>& out) {
    if (depth > kMaxDepth) return false;
    IndexPageEntries pe = readIndexPage(file_, layout_, page, owner_);
    if (pe.tailPage != 0) return false;
    std::vector<std::string> current;
    for (const IndexEntry& e : pe.entries) current.push_back(entryOf(e));
    // A parent's entry must name its child's last entry, or the routing
    // above is not to be trusted.
    if (expectedLast && (current.empty() || current.back() != *expectedLast)) return false;
    Planned planned;
    planned.page = page;
    planned.leaf = pe.leaf;
    planned.prev = pe.prevPage;
    planned.next = pe.nextPage;
    planned.oldLast = current.empty() ? std::string() : current.back();
    if (pe.leaf) {
        size_t a = 0;
        for (size_t c = from; c < to; ++c) {
            const auto& [entry, add] = changes[c];
            while (a < current.size() && current[a] < entry) planned.entries.push_back(std::move(current[a++]));
            const bool present = a < current.size() && current[a] == entry;
            if (add == present) return false;  // the tree is not what the rows say
            if (add)
                planned.entries.push_back(entry);
            else
                ++a;
        }
        while (a < current.size()) planned.entries.push_back(std::move(current[a++]));
        out.push_back(std::move(planned));
        return true;
    }
    if (current.empty()) return false;
    // Each change goes to the first child whose last entry is not below it
    // (the last child takes what is past every child).
    const size_t self = out.size();
    out.push_back(std::move(planned));
    size_t c = from;
    for (size_t i = 0; i < current.size(); ++i) {
        size_t end = c;
        if (i + 1 == current.size())
            end = to;
        else
            while (end < to && changes[end].first <= current[i]) ++end;
        Child child{pe.children[i], current[i], -1};
        if (end > c) {
            child.planned = int(out.size());
            if (!plan(pe.children[i], changes, c, end, &current[i], depth + 1, out)) return false;
        }
        out[self].children.push_back(std::move(child));
        c = end;
    }
    return true;
}

// 2. Write: each planned page gets its new entries (a leaf that overflows
//    splits onto new pages, one that empties is dropped); a node is laid
//    out again only when what its children are changed. Returns what
//    stands in the page's place in its parent.
std::vector<IndexTree::Built> IndexTree::write(std::vector<Planned>& planned, size_t at) {
    Planned& p = planned[at];
    std::vector<std::string> entries;
    std::vector<uint32_t> children;
    if (p.leaf) {
        entries = std::move(p.entries);
    } else {
        bool same = true;
        for (Child& child : p.children) {
            std::vector<Built> now{{child.page, child.last}};
            if (child.planned >= 0) now = write(planned, size_t(child.planned));
            same = same && now.size() == 1 && now.front().page == child.page && now.front().last == child.last;
            for (Built& b : now) {
                entries.push_back(std::move(b.last));
                children.push_back(b.page);
            }
        }
        if (same) return {{p.page, p.oldLast}};
    }
    Replaced& r = replaced_[p.page];
    r.prev = p.prev;
    r.next = p.next;
    if (entries.empty()) {
        drop(p.page);
        return {};
    }
    std::vector<Built> pieces =
        writeLevel(entries, p.leaf ? nullptr : &children, p.leaf ? kLeafPage : kNodePage, p.page);
    for (const Built& b : pieces) r.pieces.push_back(b.page);
    return pieces;
}

// 3. Links: the pieces of each rewritten page in a row, joined to the pages
//    around them; pages that kept their place and whose neighbour changed
//    are pointed at the new neighbour.
void IndexTree::relink() {
    auto leftOf = [&](uint32_t x) {
        for (auto it = replaced_.find(x); it != replaced_.end(); it = replaced_.find(x)) {
            if (!it->second.pieces.empty()) return it->second.pieces.back();
            x = it->second.prev;
        }
        return x;
    };
    auto rightOf = [&](uint32_t x) {
        for (auto it = replaced_.find(x); it != replaced_.end(); it = replaced_.find(x)) {
            if (!it->second.pieces.empty()) return it->second.pieces.front();
            x = it->second.next;
        }
        return x;
    };
    auto setLinks = [&](uint32_t page, std::optional<uint32_t> prev, std::optional<uint32_t> next) {
        Page current = file_.page(page);
        if ((!prev || current.u32(layout_.idxPrevPage) == *prev) &&
            (!next || current.u32(layout_.idxNextPage) == *next))
            return;
        std::vector<uint8_t>& img = file_.mutablePage(page);
        if (prev) put32(&img[layout_.idxPrevPage], *prev);
        if (next) put32(&img[layout_.idxNextPage], *next);
    };
    for (const auto& [page, r] : replaced_) {
        for (size_t k = 0; k < r.pieces.size(); ++k)
            setLinks(r.pieces[k], k == 0 ? leftOf(r.prev) : r.pieces[k - 1],
                     k + 1 == r.pieces.size() ? rightOf(r.next) : r.pieces[k + 1]);
        // A page that kept its number first keeps its left neighbour's link;
        // one that kept it last keeps its right neighbour's.
        const uint32_t left = leftOf(r.prev), right = rightOf(r.next);
        if (left != 0 && !replaced_.count(left) && rightOf(page) != page) setLinks(left, std::nullopt, rightOf(page));
        if (right != 0 && !replaced_.count(right) && leftOf(page) != page) setLinks(right, leftOf(page), std::nullopt);
    }
}

std::optional<uint32_t> IndexTree::patch(uint32_t root, const std::map<std::string, bool>& changes) {
    std::vector<Change> list(changes.begin(), changes.end());
    std::vector<Planned> planned;
    try {
        if (list.empty()) return root;
        if (!plan(root, list, 0, list.size(), nullptr, 0, planned)) return std::nullopt;
    } catch (const JetError& e) {
        if (e.code() == JetErrc::Corrupt || e.code() == JetErrc::Truncated) return std::nullopt;
        throw;
    }
    // The tree keeps every page it had but those it drops; new pages come
    // from the file, not from dropped ones, so no page is two things at once.
    pool_.clear();
    added_.clear();
    dropped_.clear();
    replaced_.clear();
    std::vector<Built> top = write(planned, 0);
    if (top.empty()) {
        // Every entry is gone: the root stays, an empty leaf.
        replaced_.erase(root);
        top = writeLevel({}, nullptr, kLeafPage, root);
    }
    relink();
    if (top.size() == 1) return top.front().page;
    return writeNodes(std::move(top));
}

void IndexTree::finish() {
    for (uint32_t p : dropped_) {
        std::vector<uint8_t>& img = file_.mutablePage(p);
        std::fill(img.begin(), img.end(), 0);
    }
}

}  // namespace jet
