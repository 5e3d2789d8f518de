/*
 * Places a finished file at its destination without ever replacing one that exists. A caller
 * checks the destination with refuseExisting, writes under a name from temporaryNameBeside, then
 * calls publishNew, which moves the file with a no-replace rename (or a hard link) and syncs the
 * directory. discardNewFile removes what a failed attempt left, its journal included.
 */
#include "jet/write/NewFilePlacement.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "jet/JetError.h"
#include "jet/journal/JournalFile.h"

namespace jet {

std::string temporaryNameBeside(const std::string& destination, const std::string& purpose) {
    std::filesystem::path dst(destination);
    std::string stem = "." + dst.filename().string() + "." + purpose + "-" + std::to_string(::getpid());
    // Tries the suffixes -0, -1, ... in turn and returns the first name lstat reports as absent;
    // for "/d/db.accdb", purpose "compact" and pid 42 the first candidate is
    // "/d/.db.accdb.compact-42-0".
    for (unsigned n = 0;; ++n) {
        std::filesystem::path candidate = dst.parent_path() / (stem + "-" + std::to_string(n));
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT) return candidate.string();
    }
}

void refuseExisting(const std::string& destination, const std::string& why) {
    struct stat st {};
    if (::lstat(destination.c_str(), &st) == 0)
        throw JetError(JetErrc::Io, destination, "the destination already exists; " + why);
    if (errno != ENOENT)
        throw JetError(JetErrc::Io, destination, std::string("cannot use the destination: ") + std::strerror(errno));
}

void publishNew(const std::string& temporary, const std::string& destination, const std::string& why) {
    int rc = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE);
    // EINVAL or ENOSYS means the no-replace flag itself is unsupported here; any other failure
    // goes straight to the error below.
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: a hard link fails as well on an existing name.
        rc = ::link(temporary.c_str(), destination.c_str());
        // The link leaves the file under both names; unlinking the temporary completes the move.
        if (rc == 0) ::unlink(temporary.c_str());
    }
    if (rc != 0) {
        // EEXIST means a file took the name after it was checked; refuseExisting then throws its
        // own "already exists" message.
        if (errno == EEXIST) refuseExisting(destination, why);
        throw JetError(JetErrc::Io, destination,
                       std::string("cannot move the new file into place: ") + std::strerror(errno));
    }
    // Syncing the directory makes the new name itself durable; an empty parent means the current
    // directory, and a directory that cannot be opened is skipped.
    std::filesystem::path dir = std::filesystem::path(destination).parent_path();
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void discardNewFile(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::filesystem::remove(journal::journalPathFor(path), ignored);
}

}  // namespace jet
