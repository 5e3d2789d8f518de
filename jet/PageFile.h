// PageFile: a Jet file as an array of fixed-size pages, with a page cache.
//
// Opens the file read-only or for reading and writing (the writer adds the
// write path). page(n) returns a Page that keeps its bytes alive while it is
// held, however the cache evicts meanwhile. Reading a page that lies beyond
// the end of the file is a Corrupt error naming the file and the page; a
// failed read is an Io error. Not thread-safe: one PageFile per thread.
//
// Counts every page it fetches from the file and every page a commit writes
// (see PageCounts.h): the one place where the engine's page traffic shows.
//
// An encrypted file has a PageCipher: every page but page 0 is decoded as it
// is read, so everything above sees plain pages, and diskImage() gives the
// bytes a page is to have in the file, so every page written goes out
// encoded (the journal keeps pages as the file holds them).
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "jet/ByteView.h"
#include "jet/Format.h"
#include "jet/PageCipher.h"
#include "jet/PageCounts.h"

namespace jet {

enum class OpenMode { ReadOnly, ReadWrite };

// One page of the file: a ByteView over bytes it shares ownership of.
class Page : public ByteView {
public:
    Page() = default;
    Page(std::shared_ptr<const std::vector<uint8_t>> bytes, uint32_t number, std::string_view file)
        : ByteView(bytes->data(), bytes->size(), Origin{file, "page", number}),
          bytes_(std::move(bytes)),
          number_(number) {}

    uint32_t number() const noexcept { return number_; }
    uint8_t typeByte() const { return u8(0); }
    bool is(PageType t) const { return size() > 0 && data()[0] == static_cast<uint8_t>(t); }

private:
    std::shared_ptr<const std::vector<uint8_t>> bytes_;
    uint32_t number_ = 0;
};

class PageFile {
public:
    PageFile(const std::string& path, OpenMode mode);
    ~PageFile();
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    const std::string& path() const noexcept { return path_; }
    OpenMode mode() const noexcept { return mode_; }
    uint64_t fileSize() const noexcept { return size_; }

    void setPageSize(uint32_t pageSize);
    uint32_t pageSize() const noexcept { return pageSize_; }
    uint32_t pageCount() const noexcept {
        uint32_t onDisk = pageSize_ ? static_cast<uint32_t>(size_ / pageSize_) : 0;
        return shadowEnd_ > onDisk ? shadowEnd_ : onDisk;
    }

    // Up to `length` bytes from `offset` (fewer at the end of the file).
    std::vector<uint8_t> readAt(uint64_t offset, size_t length) const;

    // Page n; throws Corrupt when n is beyond the end of the file.
    Page page(uint32_t n);

    // Decodes every page read from now on with `cipher` (null: plain file).
    void setCipher(std::shared_ptr<const PageCipher> cipher);
    const PageCipher* cipher() const noexcept { return cipher_.get(); }
    // Page n's image as the file is to hold it: encoded when the file is.
    std::vector<uint8_t> diskImage(uint32_t n, std::span<const uint8_t> image) const;

    void setCacheCapacity(size_t pages);
    // While set, every page asked for (from the cache or the file) is added
    // to `pages`; nullptr stops recording.
    void recordReads(std::set<uint32_t>* pages) { recorder_ = pages; }

    // Pages of an open write transaction shadow the file's: page() returns
    // them and pageCount() includes those beyond the end. mutablePage() gives
    // a writable image of page n (n == pageCount() adds a zeroed page),
    // copying it first when a reader still holds the current bytes, so a
    // Page handed out earlier never changes under its holder.
    std::vector<uint8_t>& mutablePage(uint32_t n);
    // A seam for fault injection in tests: called with the page number before
    // every mutablePage(); what it throws reaches the writer as a failed step.
    void setPageWriteProbe(std::function<void(uint32_t)> probe) { writeProbe_ = std::move(probe); }
    const std::map<uint32_t, std::shared_ptr<std::vector<uint8_t>>>& shadowPages() const { return shadow_; }
    // Whether the transaction's image of page n differs from the file's
    // (a page appended by the transaction always does).
    bool shadowDiffers(uint32_t n) const;
    // Ends the transaction's view: committed keeps the images that differ as
    // cached file pages (the file now holds them); otherwise they are dropped.
    void endShadow(bool committed);

    const PageCounts& counts() const noexcept { return counts_; }
    void resetCounts() { counts_ = {}; }
    // A commit wrote `image` as page n, and saved `journalled` original
    // pages to the journal first.
    void countWrite(uint32_t n, std::span<const uint8_t> image) { ++counts_.writes[size_t(pageKindOf(n, image))]; }
    void countJournal(uint64_t journalled) { counts_.writes[size_t(PageKind::Journal)] += journalled; }
    // Forgets every cached page and re-reads the file's size (another
    // process committed).
    void refresh();

private:
    // Page n as the file holds it, from the cache or read (and counted).
    std::shared_ptr<const std::vector<uint8_t>> filePage(uint32_t n);

    struct Entry {
        std::shared_ptr<const std::vector<uint8_t>> bytes;
        std::list<uint32_t>::iterator lru;
    };

    std::string path_;
    OpenMode mode_;
    int fd_ = -1;
    uint64_t size_ = 0;
    uint32_t pageSize_ = 0;
    size_t capacity_ = 512;
    std::unordered_map<uint32_t, Entry> cache_;
    std::map<uint32_t, std::shared_ptr<std::vector<uint8_t>>> shadow_;
    // The file's bytes of each shadowed page that was in the file.
    std::map<uint32_t, std::shared_ptr<const std::vector<uint8_t>>> originals_;
    PageCounts counts_;
    std::set<uint32_t>* recorder_ = nullptr;
    uint32_t shadowEnd_ = 0;   // pages counted with the shadow ones
    std::list<uint32_t> lru_;  // most recently used first
    std::function<void(uint32_t)> writeProbe_;
    std::shared_ptr<const PageCipher> cipher_;
};

}  // namespace jet
