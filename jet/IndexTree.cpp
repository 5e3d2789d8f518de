#include "jet/IndexTree.h"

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

IndexTree::IndexTree(PageFile& file, const Layout& layout, uint32_t tdefPage, std::set<uint32_t> reusable,
                     std::function<uint32_t()> allocate, std::string owner)
    : file_(file),
      layout_(layout),
      tdefPage_(tdefPage),
      reusable_(std::move(reusable)),
      pool_(reusable_),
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
    used_.insert(n);
    return n;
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
    used_.insert(page);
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

void IndexTree::link(const std::vector<Built>& level, const std::vector<bool>* only) {
    for (size_t k = 0; k < level.size(); ++k) {
        if (only && !(*only)[k]) continue;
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
    std::vector<Built> leaves = writeLevel(entries, nullptr, kLeafPage, std::nullopt);
    link(leaves);
    return writeNodes(std::move(leaves));
}

std::optional<uint32_t> IndexTree::patch(uint32_t root, const std::map<std::string, bool>& changes) {
    // 1. The leaves in key order with their last entries, read off the node
    //    levels, and the node pages themselves.
    std::vector<Built> leaves;
    std::set<uint32_t> nodes;
    std::map<size_t, std::vector<std::string>> rewritten;  // by leaf position: its new entries
    try {
        if (file_.page(root).is(PageType::IndexLeaf)) {
            leaves.push_back({root, std::string()});
        } else {
            std::vector<uint32_t> level{root};
            for (int depth = 0;; ++depth) {
                if (depth > kMaxDepth) return std::nullopt;
                std::vector<Built> below;
                for (uint32_t p : level) {
                    IndexPageEntries pe = readIndexPage(file_, layout_, p, owner_);
                    if (pe.leaf || pe.tailPage != 0 || pe.entries.empty() || !nodes.insert(p).second)
                        return std::nullopt;
                    for (size_t i = 0; i < pe.entries.size(); ++i)
                        below.push_back({pe.children[i], entryOf(pe.entries[i])});
                }
                Page first = file_.page(below.front().page);
                if (first.is(PageType::IndexLeaf)) {
                    leaves = std::move(below);
                    break;
                }
                if (!first.is(PageType::IndexNode)) return std::nullopt;
                level.clear();
                for (const Built& b : below) level.push_back(b.page);
            }
        }

        // 2. Each change goes to the first leaf whose last entry is not
        //    below it (the last leaf takes what is past every leaf).
        std::map<size_t, std::vector<std::pair<std::string, bool>>> byLeaf;
        for (const auto& change : changes) {
            auto at = std::lower_bound(leaves.begin(), leaves.end(), change.first,
                                       [](const Built& b, const std::string& e) { return b.last < e; });
            size_t i = at == leaves.end() ? leaves.size() - 1 : size_t(at - leaves.begin());
            byLeaf[i].push_back(change);
        }

        // 3. The new entries of every leaf a change falls into; a removed
        //    entry that is missing, or an added one already there, means the
        //    tree is not what the rows say.
        for (const auto& [i, list] : byLeaf) {
            IndexPageEntries pe = readIndexPage(file_, layout_, leaves[i].page, owner_);
            if (!pe.leaf) return std::nullopt;
            std::vector<std::string> current;
            for (const IndexEntry& e : pe.entries) current.push_back(entryOf(e));
            // Node entries must name their child's last entry, or the
            // routing above is not to be trusted.
            if (leaves.size() > 1 && (current.empty() || current.back() != leaves[i].last)) return std::nullopt;
            std::vector<std::string> merged;
            size_t a = 0;
            for (const auto& [entry, add] : list) {
                while (a < current.size() && current[a] < entry) merged.push_back(std::move(current[a++]));
                bool present = a < current.size() && current[a] == entry;
                if (add == present) return std::nullopt;
                if (add)
                    merged.push_back(entry);
                else
                    ++a;
            }
            while (a < current.size()) merged.push_back(std::move(current[a++]));
            rewritten[i] = std::move(merged);
        }
    } catch (const JetError& e) {
        if (e.code() == JetErrc::Corrupt || e.code() == JetErrc::Truncated) return std::nullopt;
        throw;
    }

    // 4. Write the changed leaves (a split takes further pages; an emptied
    //    leaf is dropped), relink, and lay the node levels out again on the
    //    old node pages and the dropped leaves.
    pool_ = nodes;
    for (const auto& [i, entries] : rewritten)
        if (entries.empty()) pool_.insert(leaves[i].page);
    std::vector<Built> result;
    constexpr size_t kRewritten = SIZE_MAX;
    std::vector<size_t> from;  // per leaf of the result: its place among the old leaves, or kRewritten
    for (size_t i = 0; i < leaves.size(); ++i) {
        auto it = rewritten.find(i);
        if (it == rewritten.end()) {
            used_.insert(leaves[i].page);
            result.push_back(leaves[i]);
            from.push_back(i);
        } else if (!it->second.empty()) {
            for (Built& b : writeLevel(it->second, nullptr, kLeafPage, leaves[i].page)) {
                result.push_back(std::move(b));
                from.push_back(kRewritten);
            }
        }
    }
    if (result.empty()) {
        pool_.erase(leaves.front().page);
        result = writeLevel({}, nullptr, kLeafPage, leaves.front().page);
        from.assign(result.size(), kRewritten);
    }
    // Only the leaves whose neighbours changed are relinked: the others keep
    // the links they have, unread.
    std::vector<bool> relink(result.size());
    for (size_t k = 0; k < result.size(); ++k) {
        const size_t i = from[k];
        const bool prevKept = k == 0 ? i == 0 : i != kRewritten && from[k - 1] == i - 1;
        const bool nextKept = k + 1 == result.size() ? i == leaves.size() - 1 : i != kRewritten && from[k + 1] == i + 1;
        relink[k] = i == kRewritten || !prevKept || !nextKept;
    }
    link(result, &relink);
    return writeNodes(std::move(result));
}

void IndexTree::finish() {
    for (uint32_t p : reusable_) {
        if (used_.count(p)) continue;
        std::vector<uint8_t>& img = file_.mutablePage(p);
        std::fill(img.begin(), img.end(), 0);
    }
}

}  // namespace jet
