// PosixFile: an owned file descriptor and the few POSIX calls the journal
// needs, each retried on EINTR and turned into a JournalError naming the file.
//
// Reads and writes are positional and complete: readAt/writeAt either move
// every byte asked for or throw. Nothing here buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace jet::journal {

class PosixFile {
public:
    PosixFile() = default;
    // Opens `path` with open(2) flags and mode; throws on failure.
    PosixFile(const std::string& path, int flags, unsigned mode = 0644);
    ~PosixFile();

    PosixFile(PosixFile&& other) noexcept;
    PosixFile& operator=(PosixFile&& other) noexcept;
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    bool isOpen() const noexcept { return fd_ >= 0; }
    int fd() const noexcept { return fd_; }
    const std::string& path() const noexcept { return path_; }

    uint64_t size() const;
    unsigned mode() const;  // permission bits of the open file

    // Reads up to `length` bytes at `offset`; returns how many were read
    // (fewer only at end of file).
    size_t readAt(uint64_t offset, void* out, size_t length) const;
    // Writes all `length` bytes at `offset`.
    void writeAt(uint64_t offset, const void* data, size_t length) const;
    void truncate(uint64_t size) const;
    void sync() const;  // fdatasync: the data and the size, not the times
    void close();

private:
    int fd_ = -1;
    std::string path_;
};

// True when `path` names an existing file (any kind).
bool fileExists(const std::string& path);

// Removes `path`; throws unless it was removed or did not exist.
void removeFile(const std::string& path);

// fsync of the folder that holds `path`, making a creation, rename or
// removal of `path` durable.
void syncParentFolder(const std::string& path);

}  // namespace jet::journal
