// PageFile: a Jet file as an array of fixed-size pages, with a page cache.
//
// Opens the file read-only or for reading and writing (the writer adds the
// write path). page(n) returns a Page that keeps its bytes alive while it is
// held, however the cache evicts meanwhile. Reading a page that lies beyond
// the end of the file is a Corrupt error naming the file and the page; a
// failed read is an Io error. Not thread-safe: one PageFile per thread.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "jet/ByteView.h"
#include "jet/Format.h"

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

    void setCacheCapacity(size_t pages);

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
    // Ends the transaction's view: committed keeps the images as cached file
    // pages (the file now holds them); otherwise they are dropped.
    void endShadow(bool committed);
    // Forgets every cached page and re-reads the file's size (another
    // process committed).
    void refresh();

private:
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
    uint32_t shadowEnd_ = 0;   // pages counted with the shadow ones
    std::list<uint32_t> lru_;  // most recently used first
    std::function<void(uint32_t)> writeProbe_;
};

}  // namespace jet
