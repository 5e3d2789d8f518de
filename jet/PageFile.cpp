#include "jet/PageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "jet/JetError.h"

namespace jet {

namespace {
std::string systemError(const std::string& action) { return action + ": " + std::strerror(errno); }
}  // namespace

PageFile::PageFile(const std::string& path, OpenMode mode) : path_(path), mode_(mode) {
    fd_ = ::open(path.c_str(), (mode == OpenMode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd_ < 0) throw JetError(JetErrc::Io, path_, systemError("cannot open the file"));
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        int saved = errno;
        ::close(fd_);
        errno = saved;
        throw JetError(JetErrc::Io, path_, systemError("cannot read the file's size"));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd_);
        throw JetError(JetErrc::NotJet, path_, "not a regular file");
    }
    size_ = static_cast<uint64_t>(st.st_size);
}

PageFile::~PageFile() {
    if (fd_ >= 0) ::close(fd_);
}

void PageFile::setPageSize(uint32_t pageSize) {
    pageSize_ = pageSize;
    cache_.clear();
    lru_.clear();
}

void PageFile::setCacheCapacity(size_t pages) { capacity_ = pages < 4 ? 4 : pages; }

std::vector<uint8_t> PageFile::readAt(uint64_t offset, size_t length) const {
    std::vector<uint8_t> buf(offset >= size_ ? 0 : std::min<uint64_t>(length, size_ - offset));
    size_t done = 0;
    while (done < buf.size()) {
        ssize_t r = ::pread(fd_, buf.data() + done, buf.size() - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw JetError(JetErrc::Io, path_, systemError("read failed at offset " + std::to_string(offset + done)));
        }
        if (r == 0) {
            buf.resize(done);
            break;
        }
        done += static_cast<size_t>(r);
    }
    return buf;
}

Page PageFile::page(uint32_t n) {
    auto it = cache_.find(n);
    if (it != cache_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second.lru);
        return Page(it->second.bytes, n, path_);
    }
    if (pageSize_ == 0 || n >= pageCount())
        throwCorrupt(path_, "page " + std::to_string(n) + " is beyond the end of the file (" +
                                std::to_string(pageCount()) + " pages)");
    auto bytes = std::make_shared<std::vector<uint8_t>>(readAt(uint64_t(n) * pageSize_, pageSize_));
    if (bytes->size() != pageSize_)
        throw JetError(JetErrc::Truncated, path_, "page " + std::to_string(n) + " is incomplete");
    if (cache_.size() >= capacity_) {
        cache_.erase(lru_.back());
        lru_.pop_back();
    }
    lru_.push_front(n);
    cache_.emplace(n, Entry{bytes, lru_.begin()});
    return Page(std::move(bytes), n, path_);
}

}  // namespace jet
