#include "jet/journal/FileLock.h"

#include "jet/journal/JournalError.h"

#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace jet::journal {

namespace {

// Lock bytes live at 1 TiB, past any Jet file (the format stops at 2 GiB).
constexpr long long kLockBase = 1LL << 40;
constexpr long long kPendingByte = kLockBase;
constexpr long long kReservedByte = kLockBase + 1;
constexpr long long kSharedByte = kLockBase + 2;

using Clock = std::chrono::steady_clock;

struct flock lockSpec(long long offset, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = 1;
    fl.l_pid = 0;
    return fl;
}

}  // namespace

const char* lockModeName(LockMode mode) {
    switch (mode) {
        case LockMode::None:
            return "none";
        case LockMode::Shared:
            return "shared";
        case LockMode::Reserved:
            return "reserved";
        case LockMode::Exclusive:
            return "exclusive";
    }
    return "?";
}

FileLock::FileLock(int fd, std::string path, std::chrono::milliseconds timeout)
    : fd_(fd), path_(std::move(path)), timeout_(timeout) {}

FileLock::~FileLock() {
    unlock(LockMode::None);
}

// One attempt, or a poll until `deadline`, to take a byte lock. Returns false
// when another handle holds a conflicting lock past the deadline.
bool FileLock::setByte(long long offset, short type, Clock::time_point deadline) {
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        struct flock fl = lockSpec(offset, type);
        if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return true;
        const int err = errno;
        if (err == EBADF && type == F_WRLCK)
            throw JournalError(JournalErrc::ReadOnly, path_,
                               "the file is open read-only and cannot be locked for writing");
        if (err != EAGAIN && err != EACCES && err != EINTR) throwSystemError(err, path_, "cannot lock the file");
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(10000));
    }
}

void FileLock::clearByte(long long offset) noexcept {
    struct flock fl = lockSpec(offset, F_UNLCK);
    ::fcntl(fd_, F_OFD_SETLK, &fl);
}

bool FileLock::toShared(Clock::time_point deadline) {
    // The pending byte is only passed through: a writer holding it for
    // writing keeps new readers out while it waits for the old ones to leave.
    for (;;) {
        if (!setByte(kPendingByte, F_RDLCK, deadline)) return false;
        const bool got = setByte(kSharedByte, F_RDLCK, Clock::now());
        clearByte(kPendingByte);
        if (got) {
            mode_ = LockMode::Shared;
            return true;
        }
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool FileLock::toReserved(Clock::time_point deadline) {
    if (mode_ == LockMode::Shared) {
        if (!setByte(kReservedByte, F_WRLCK, Clock::now())) return false;
        mode_ = LockMode::Reserved;
        return true;
    }
    if (!setByte(kReservedByte, F_WRLCK, deadline)) return false;
    if (!toShared(deadline)) {
        clearByte(kReservedByte);
        mode_ = LockMode::None;
        return false;
    }
    mode_ = LockMode::Reserved;
    return true;
}

bool FileLock::toExclusive(Clock::time_point deadline) {
    if (!setByte(kPendingByte, F_WRLCK, deadline)) return false;
    if (!setByte(kSharedByte, F_WRLCK, deadline)) {
        clearByte(kPendingByte);
        return false;
    }
    mode_ = LockMode::Exclusive;
    return true;
}

LockMode FileLock::step(LockMode target, Clock::time_point deadline) {
    const LockMode start = mode_;
    if (start >= target) return LockMode::None;
    try {
        if (target == LockMode::Shared) return toShared(deadline) ? LockMode::None : LockMode::Shared;
        if (start < LockMode::Reserved && !toReserved(deadline)) return LockMode::Reserved;
        if (target == LockMode::Exclusive && !toExclusive(deadline)) {
            unlock(start);
            return LockMode::Exclusive;
        }
        return LockMode::None;
    } catch (...) {
        unlock(start);
        throw;
    }
}

void FileLock::lock(LockMode target) {
    const LockMode start = mode_;
    const LockMode blocked = step(target, Clock::now() + timeout_);
    if (blocked != LockMode::None) fail(blocked, start);
}

bool FileLock::tryLock(LockMode target) {
    return step(target, Clock::now()) == LockMode::None;
}

void FileLock::unlock(LockMode target) noexcept {
    if (target >= mode_) return;
    if (target == LockMode::None) {
        clearByte(kSharedByte);
        clearByte(kPendingByte);
        clearByte(kReservedByte);
        mode_ = LockMode::None;
        return;
    }
    if (mode_ == LockMode::Exclusive) {
        // Turning the write lock back into a read lock cannot conflict.
        struct flock fl = lockSpec(kSharedByte, F_RDLCK);
        ::fcntl(fd_, F_OFD_SETLK, &fl);
        clearByte(kPendingByte);
    }
    if (target == LockMode::Shared) clearByte(kReservedByte);
    mode_ = target;
}

bool FileLock::writerActiveElsewhere() const {
    if (mode_ >= LockMode::Reserved) return false;
    struct flock fl = lockSpec(kReservedByte, F_WRLCK);
    if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0) throwSystemError(errno, path_, "cannot test the file's locks");
    return fl.l_type != F_UNLCK;
}

void FileLock::fail(LockMode blockedAt, LockMode start) const {
    const std::string file = "database file " + path_;
    const std::string waited = " (waited " + std::to_string(timeout_.count()) + " ms)";
    if (blockedAt == LockMode::Exclusive)
        throw JournalError(JournalErrc::Locked, path_, file + " is in use by readers" + waited);
    if (blockedAt == LockMode::Reserved && start == LockMode::Shared)
        throw JournalError(JournalErrc::Locked, path_,
                           file + " is locked by another writer (a read lock cannot wait to become a write lock)");
    if (blockedAt == LockMode::Reserved)
        throw JournalError(JournalErrc::Locked, path_, file + " is locked by another writer" + waited);
    throw JournalError(JournalErrc::Locked, path_, file + " is being written by another process" + waited);
}

}  // namespace jet::journal
