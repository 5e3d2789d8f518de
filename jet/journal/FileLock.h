// FileLock: advisory locks that let readers and one writer share a database
// file, between threads and processes alike.
//
// The locks are fcntl open-file-description locks (F_OFD_SETLK) on three
// bytes far past the end of any Jet file, so they never touch the data and
// two handles opened separately in one process exclude each other as two
// processes do. The lock dies with the open file: a killed process holds
// nothing.
//
// Modes, from weakest to strongest:
//   Shared     readers; any number at once.
//   Reserved   the one writer preparing a transaction; readers go on.
//              Implies Shared.
//   Exclusive  the writer is putting pages into the file; no reader holds a
//              lock, and new readers wait. Implies Reserved.
// A writer waiting for Exclusive holds the "pending" byte, so a stream of new
// readers cannot starve it.
//
// Waits poll until the handle's time-out and then throw
// JournalError(Locked) naming the file, never hang. Going from Shared to
// Reserved does not wait at all: a reader that waited there could deadlock
// with a writer waiting for it to leave, so it fails at once and the caller
// starts its write transaction from no lock (lock(Reserved) from None waits).
//
// A FileLock does not own the descriptor; it must stay open while locks are
// held. One FileLock is used by one thread at a time.
#pragma once

#include <chrono>
#include <string>

namespace jet::journal {

enum class LockMode { None, Shared, Reserved, Exclusive };

const char* lockModeName(LockMode mode);

class FileLock {
public:
    FileLock(int fd, std::string path, std::chrono::milliseconds timeout);
    ~FileLock();  // releases every lock held

    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    LockMode mode() const noexcept { return mode_; }
    const std::string& path() const noexcept { return path_; }
    std::chrono::milliseconds timeout() const noexcept { return timeout_; }

    // Raises the lock to `target` (no-op when already at or above it),
    // waiting up to the time-out. On failure the mode is unchanged.
    void lock(LockMode target);
    // As lock() but never waits; returns false when another handle's lock
    // is in the way. Other failures still throw.
    bool tryLock(LockMode target);
    // Lowers the lock to `target`; never fails.
    void unlock(LockMode target = LockMode::None) noexcept;

    // True when a handle other than this one holds Reserved or Exclusive,
    // that is, a live writer is working on the file.
    bool writerActiveElsewhere() const;

private:
    // Returns the mode that could not be reached, or None on success.
    LockMode step(LockMode target, std::chrono::steady_clock::time_point deadline);
    bool toShared(std::chrono::steady_clock::time_point deadline);
    bool toReserved(std::chrono::steady_clock::time_point deadline);
    bool toExclusive(std::chrono::steady_clock::time_point deadline);
    bool setByte(long long offset, short type, std::chrono::steady_clock::time_point deadline);
    void clearByte(long long offset) noexcept;
    [[noreturn]] void fail(LockMode blockedAt, LockMode start) const;

    int fd_;
    std::string path_;
    std::chrono::milliseconds timeout_;
    LockMode mode_ = LockMode::None;
};

}  // namespace jet::journal
