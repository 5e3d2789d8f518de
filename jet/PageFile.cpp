/*
 * Reads fixed-size pages of a Jet file with pread and keeps them in an LRU cache. Every page but
 * page 0 is decoded through the cipher, and each fetch is counted by kind. page() serves an open
 * transaction's shadow images ahead of filePage(). mutablePage() builds those images copy-on-write
 * and keeps the file's bytes in originals_ for shadowDiffers(). endShadow() then either moves the
 * images into the cache as the file's pages or drops them. setPageSize() must be called first,
 * since with a page size of 0 every read is Corrupt.
 */
#include "jet/PageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "jet/JetError.h"

namespace jet {

namespace {
std::string systemError(const std::string& action) {
    return action + ": " + std::strerror(errno);
}
}  // namespace

PageFile::PageFile(const std::string& path, OpenMode mode) : path_(path), mode_(mode) {
    fd_ = ::open(path.c_str(), (mode == OpenMode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    // When opening for writing, permission and read-only-filesystem failures are reported as
    // ReadOnly rather than Io.
    if (fd_ < 0 && mode == OpenMode::ReadWrite && (errno == EACCES || errno == EROFS || errno == EPERM))
        throw JetError(JetErrc::ReadOnly, path_, systemError("cannot open the file for writing"));
    if (fd_ < 0) throw JetError(JetErrc::Io, path_, systemError("cannot open the file"));
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        // close() may overwrite errno, so errno is saved and restored before systemError() reads
        // it.
        int saved = errno;
        ::close(fd_);
        errno = saved;
        throw JetError(JetErrc::Io, path_, systemError("cannot read the file's size"));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd_);
        throw JetError(JetErrc::NotJet, path_, "not a regular file");
    }
    // The size is taken once here. Only refresh() and a committing endShadow() change it later.
    size_ = static_cast<uint64_t>(st.st_size);
}

PageFile::~PageFile() {
    if (fd_ >= 0) ::close(fd_);
}

void PageFile::setPageSize(uint32_t pageSize) {
    pageSize_ = pageSize;
    // Cached images were cut to the old page size, so they are discarded.
    cache_.clear();
    lru_.clear();
}

void PageFile::setCipher(std::shared_ptr<const PageCipher> cipher) {
    cipher_ = std::move(cipher);
    cache_.clear();
    lru_.clear();
}

std::vector<uint8_t> PageFile::diskImage(uint32_t n, std::span<const uint8_t> image) const {
    std::vector<uint8_t> out(image.begin(), image.end());
    if (cipher_ && n > 0) cipher_->encode(n, out);
    return out;
}

void PageFile::setCacheCapacity(size_t pages) {
    capacity_ = pages < 4 ? 4 : pages;
}

std::vector<uint8_t> PageFile::readAt(uint64_t offset, size_t length) const {
    // Example: with a 10000-byte file, offset 8192 and length 4096 give a 1808-byte buffer. An
    // offset at or past the end gives an empty buffer.
    std::vector<uint8_t> buf(offset >= size_ ? 0 : std::min<uint64_t>(length, size_ - offset));
    size_t done = 0;
    while (done < buf.size()) {
        ssize_t r = ::pread(fd_, buf.data() + done, buf.size() - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw JetError(JetErrc::Io, path_, systemError("read failed at offset " + std::to_string(offset + done)));
        }
        // The file ended before the expected size, so the buffer is cut to what was actually read.
        if (r == 0) {
            buf.resize(done);
            break;
        }
        done += static_cast<size_t>(r);
    }
    return buf;
}

Page PageFile::page(uint32_t n) {
    if (recorder_) recorder_->insert(n);
    if (!shadow_.empty()) {
        auto sh = shadow_.find(n);
        if (sh != shadow_.end()) return Page(sh->second, n, path_);
    }
    return Page(filePage(n), n, path_);
}

std::shared_ptr<const std::vector<uint8_t>> PageFile::filePage(uint32_t n) {
    auto it = cache_.find(n);
    if (it != cache_.end()) {
        // A hit moves the page to the front of the LRU list. splice keeps the iterator stored in
        // the cache entry valid.
        lru_.splice(lru_.begin(), lru_, it->second.lru);
        return it->second.bytes;
    }
    // Only whole pages count. With a 10000-byte file and 4096-byte pages, page 2 is beyond the
    // end.
    if (pageSize_ == 0 || n >= size_ / pageSize_)
        throwCorrupt(path_, "page " + std::to_string(n) + " is beyond the end of the file (" +
                                std::to_string(pageCount()) + " pages)");
    auto bytes = std::make_shared<std::vector<uint8_t>>(readAt(uint64_t(n) * pageSize_, pageSize_));
    if (bytes->size() != pageSize_)
        throw JetError(JetErrc::Truncated, path_, "page " + std::to_string(n) + " is incomplete");
    // The page is decoded before counting so that pageKindOf() sees plain bytes.
    if (cipher_ && n > 0) cipher_->decode(n, *bytes);
    ++counts_.reads[size_t(pageKindOf(n, *bytes))];
    // Evicts the least recently used page. Holders of a Page over it keep its bytes alive through
    // the shared pointer.
    if (cache_.size() >= capacity_) {
        cache_.erase(lru_.back());
        lru_.pop_back();
    }
    lru_.push_front(n);
    cache_.emplace(n, Entry{bytes, lru_.begin()});
    return bytes;
}

}  // namespace jet

namespace jet {

std::vector<uint8_t>& PageFile::mutablePage(uint32_t n) {
    // The probe runs before any shadow change, so a throw leaves the transaction untouched.
    if (writeProbe_) writeProbe_(n);
    auto sh = shadow_.find(n);
    if (sh != shadow_.end()) {
        // Another holder, such as a Page from page(), still shares these bytes. The writer
        // therefore gets a fresh copy, and the holder's view stays as it was.
        if (sh->second.use_count() > 1) sh->second = std::make_shared<std::vector<uint8_t>>(*sh->second);
        return *sh->second;
    }
    std::shared_ptr<std::vector<uint8_t>> image;
    if (n >= pageCount()) {
        // Only the page just past the end may be added. It starts zeroed and raises pageCount()
        // through shadowEnd_.
        if (n != pageCount())
            throwCorrupt(path_, "page " + std::to_string(n) + " would leave a gap after the last page " +
                                    std::to_string(pageCount()));
        image = std::make_shared<std::vector<uint8_t>>(pageSize_, 0);
        shadowEnd_ = n + 1;
    } else {
        std::shared_ptr<const std::vector<uint8_t>> current = filePage(n);
        image = std::make_shared<std::vector<uint8_t>>(*current);
        // The file's bytes are kept so that shadowDiffers() can still compare them after the cache
        // evicts its copy.
        originals_.emplace(n, std::move(current));
    }
    return *shadow_.emplace(n, std::move(image)).first->second;
}

bool PageFile::shadowDiffers(uint32_t n) const {
    auto sh = shadow_.find(n);
    if (sh == shadow_.end()) return false;
    auto orig = originals_.find(n);
    return orig == originals_.end() || *orig->second != *sh->second;
}

void PageFile::endShadow(bool committed) {
    if (committed) {
        // Pages appended by the transaction now count toward the file's size.
        uint64_t end = uint64_t(pageCount()) * pageSize_;
        if (end > size_) size_ = end;
        // Every shadow image, changed or not, replaces any cached copy and becomes the most
        // recently used. Its bytes are moved out before shadow_ is cleared.
        for (auto& [n, bytes] : shadow_) {
            auto it = cache_.find(n);
            if (it != cache_.end()) {
                lru_.erase(it->second.lru);
                cache_.erase(it);
            }
            if (cache_.size() >= capacity_) {
                cache_.erase(lru_.back());
                lru_.pop_back();
            }
            lru_.push_front(n);
            cache_.emplace(n, Entry{std::move(bytes), lru_.begin()});
        }
    }
    shadow_.clear();
    originals_.clear();
    shadowEnd_ = 0;
}

void PageFile::refresh() {
    cache_.clear();
    lru_.clear();
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw JetError(JetErrc::Io, path_, systemError("cannot read the file's size"));
    size_ = static_cast<uint64_t>(st.st_size);
}

}  // namespace jet
