#include "jet/journal/PosixFile.h"

#include "jet/journal/JournalError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jet::journal {

PosixFile::PosixFile(const std::string& path, int flags, unsigned mode) : path_(path) {
    do {
        fd_ = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) throwSystemError(errno, path, "cannot open");
}

PosixFile::~PosixFile() {
    close();
}

PosixFile::PosixFile(PosixFile&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
    other.fd_ = -1;
}

PosixFile& PosixFile::operator=(PosixFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

void PosixFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

uint64_t PosixFile::size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throwSystemError(errno, path_, "cannot read the file size");
    return static_cast<uint64_t>(st.st_size);
}

unsigned PosixFile::mode() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throwSystemError(errno, path_, "cannot read the file mode");
    return st.st_mode & 07777;
}

size_t PosixFile::readAt(uint64_t offset, void* out, size_t length) const {
    auto* p = static_cast<unsigned char*>(out);
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::pread(fd_, p + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throwSystemError(errno, path_, "read failed at offset " + std::to_string(offset + done));
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

void PosixFile::writeAt(uint64_t offset, const void* data, size_t length) const {
    const auto* p = static_cast<const unsigned char*>(data);
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::pwrite(fd_, p + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throwSystemError(errno, path_, "write failed at offset " + std::to_string(offset + done));
        }
        done += static_cast<size_t>(n);
    }
}

void PosixFile::truncate(uint64_t size) const {
    int rc;
    do {
        rc = ::ftruncate(fd_, static_cast<off_t>(size));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) throwSystemError(errno, path_, "cannot set the file size to " + std::to_string(size));
}

void PosixFile::sync() const {
    // The data and what reading it back needs (the size); the file's times
    // are left to the system, as nothing after a crash depends on them.
    int rc;
    do {
        rc = ::fdatasync(fd_);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) throwSystemError(errno, path_, "cannot flush the file to disk");
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

void removeFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) throwSystemError(errno, path, "cannot remove");
}

void syncParentFolder(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    PosixFile dir(folder, O_RDONLY | O_DIRECTORY);
    int rc;
    do {
        rc = ::fsync(dir.fd());
    } while (rc != 0 && errno == EINTR);
    // Some file systems cannot sync a folder; they report EINVAL and keep
    // their entries durable by other means.
    if (rc != 0 && errno != EINVAL) throwSystemError(errno, folder, "cannot flush the folder to disk");
}

}  // namespace jet::journal
