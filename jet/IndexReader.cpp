#include "jet/IndexReader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "jet/JetError.h"

namespace jet {

namespace {

constexpr size_t kRowPointerSize = 4;
constexpr size_t kChildPointerSize = 4;
constexpr int kMaxDepth = 32;

}  // namespace

IndexReader::IndexReader(PageFile& file, const Layout& layout, const TableDef& table, const Index& index)
    : file_(file),
      layout_(layout),
      real_(table.realIndexOf(index)),
      owner_("index '" + index.name + "' of table '" + table.name + "'"),
      leaf_(emptyLeaf()) {}

std::shared_ptr<const IndexPageEntries> IndexReader::emptyLeaf() {
    static const auto empty = std::make_shared<const IndexPageEntries>();
    return empty;
}

namespace {

IndexPageEntries decodeIndexPage(const Page& p, const Layout& layout, const std::string& owner) {
    IndexPageEntries out;
    if (!p.is(PageType::IndexLeaf) && !p.is(PageType::IndexNode))
        p.corrupt(owner + " expects an index page, found page type " + std::to_string(p.typeByte()));
    out.leaf = p.is(PageType::IndexLeaf);
    out.prevPage = p.u32(layout.idxPrevPage);
    out.nextPage = p.u32(layout.idxNextPage);
    out.tailPage = p.u32(layout.idxTailPage);
    const size_t prefix =
        layout.idxPrefixLengthSize == 1 ? p.u8(layout.idxPrefixLength) : p.u16(layout.idxPrefixLength);
    const size_t trailer = kRowPointerSize + (out.leaf ? 0 : kChildPointerSize);
    auto mask = p.bytes(layout.idxEntryMask, layout.idxEntryMaskSize, "entry mask");

    size_t marked = 0;
    for (uint8_t byte : mask) marked += size_t(std::popcount(byte));
    out.entries.reserve(marked);
    if (!out.leaf) out.children.reserve(marked);

    size_t start = layout.idxFirstEntry;
    std::vector<uint8_t> first, bytes;  // `bytes`: each entry in turn, one buffer for all
    for (size_t bit = 0; bit < mask.size() * 8; ++bit) {
        if (!(mask[bit / 8] & (1u << (bit % 8)))) continue;
        size_t end = layout.idxFirstEntry + bit;
        if (end <= start || end > p.size()) p.corrupt(owner + " has an entry ending at " + std::to_string(end));
        auto raw = p.bytes(start, end - start, "index entry");
        if (out.entries.empty()) {
            bytes.assign(raw.begin(), raw.end());
            if (prefix > bytes.size()) p.corrupt(owner + " shares a prefix longer than its first entry");
            first = bytes;
        } else {
            bytes.assign(first.begin(), first.begin() + prefix);
            bytes.insert(bytes.end(), raw.begin(), raw.end());
        }
        if (bytes.size() < trailer) p.corrupt(owner + " has an entry of " + std::to_string(bytes.size()) + " bytes");
        ByteView tail(bytes.data() + bytes.size() - trailer, trailer, p.origin());
        IndexEntry e;
        e.row = RowId::fromPointer(tail.u32be(0));
        if (!out.leaf) out.children.push_back(tail.u32be(kRowPointerSize));
        e.key.assign(bytes.begin(), bytes.end() - trailer);
        out.entries.push_back(std::move(e));
        start = end;
    }
    return out;
}

bool keyBefore(const IndexEntry& e, const std::vector<uint8_t>& key) {
    return std::lexicographical_compare(e.key.begin(), e.key.end(), key.begin(), key.end());
}

}  // namespace

IndexPageEntries readIndexPage(PageFile& file, const Layout& layout, uint32_t number, const std::string& owner) {
    return decodeIndexPage(file.page(number), layout, owner);
}

std::shared_ptr<const IndexPageEntries> IndexReader::readPage(uint32_t number) {
    ++pagesRead_;
    Page page = file_.page(number);
    auto it = decoded_.find(number);
    // The held Page keeps its bytes from changing in place: a writer copies
    // them first, so the same bytes mean the same entries.
    if (it != decoded_.end() && it->second.page.data() == page.data()) return it->second.entries;
    if (decoded_.size() >= kDecodedPages) decoded_.clear();
    auto entries = std::make_shared<const IndexPageEntries>(decodeIndexPage(page, layout_, owner_));
    decoded_[number] = {std::move(page), entries};
    return entries;
}

uint32_t IndexReader::leafFor(const std::vector<uint8_t>* key) {
    uint32_t page = real_.rootPage;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        const auto node = readPage(page);
        const IndexPageEntries& pe = *node;
        if (pe.leaf) return page;
        if (pe.entries.empty()) {
            if (pe.tailPage == 0)
                throwCorrupt(file_.path(), owner_ + " has an empty node page " + std::to_string(page));
            page = pe.tailPage;
            continue;
        }
        size_t pick = 0;
        if (key) {
            // Each node entry carries the last key of its child: take the first child that can hold `key`.
            pick = static_cast<size_t>(
                std::partition_point(pe.entries.begin(), pe.entries.end(),
                                     [&](const IndexEntry& e) { return keyBefore(e, *key); }) -
                pe.entries.begin());
            if (pick == pe.entries.size()) {
                if (pe.tailPage != 0) {
                    page = pe.tailPage;
                    continue;
                }
                pick = pe.entries.size() - 1;
            }
        }
        page = pe.children[pick];
    }
    throwCorrupt(file_.path(), owner_ + " is deeper than " + std::to_string(kMaxDepth) + " levels (a loop?)");
}

bool IndexReader::loadLeaf(uint32_t number) {
    if (!visitedLeaves_.insert(number).second)
        throwCorrupt(file_.path(), owner_ + " links back to leaf page " + std::to_string(number));
    auto pe = readPage(number);
    if (!pe->leaf)
        throwCorrupt(file_.path(), owner_ + " links from a leaf to the non-leaf page " + std::to_string(number));
    leaf_ = std::move(pe);
    nextLeaf_ = leaf_->nextPage;
    position_ = 0;
    return true;
}

bool IndexReader::next() {
    if (!started_) {
        started_ = true;
        if (real_.rootPage == 0) return false;
        loadLeaf(leafFor(nullptr));
    } else if (positioned_) {
        positioned_ = false;
    } else {
        ++position_;
    }
    while (position_ >= leaf_->entries.size()) {
        if (nextLeaf_ == 0) return false;
        loadLeaf(nextLeaf_);
    }
    return true;
}

void IndexReader::seek(const std::vector<uint8_t>& bound) {
    visitedLeaves_.clear();
    leaf_ = emptyLeaf();
    nextLeaf_ = 0;
    position_ = 0;
    started_ = positioned_ = true;
    if (real_.rootPage == 0) return;
    loadLeaf(leafFor(&bound));
    const auto& entries = leaf_->entries;
    position_ = static_cast<size_t>(
        std::partition_point(entries.begin(), entries.end(), [&](const IndexEntry& e) { return keyBefore(e, bound); }) -
        entries.begin());
}

void IndexReader::seekEnd() {
    visitedLeaves_.clear();
    leaf_ = emptyLeaf();
    nextLeaf_ = 0;
    position_ = 0;
    started_ = true;
    positioned_ = false;
    if (real_.rootPage == 0) return;
    // Longer than any key and above every key byte: the descent takes the
    // last child (or the tail) at every level.
    const std::vector<uint8_t> beyond(4096, 0xFF);
    loadLeaf(leafFor(&beyond));
    while (nextLeaf_ != 0) loadLeaf(nextLeaf_);
    position_ = leaf_->entries.size();
}

bool IndexReader::previous() {
    while (position_ == 0) {
        if (leaf_->prevPage == 0) return false;
        loadLeaf(leaf_->prevPage);
        position_ = leaf_->entries.size();
    }
    --position_;
    return true;
}

std::vector<RowId> IndexReader::find(const std::vector<uint8_t>& key) {
    std::vector<RowId> rows;
    seek(key);
    while (next() && entry().key == key) rows.push_back(entry().row);
    return rows;
}

}  // namespace jet
