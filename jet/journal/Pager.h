// Pager: crash-safe, all-or-nothing writing of fixed-size pages of one
// database file, with a rollback journal beside it and advisory locks.
//
// Reading: every read happens under a lock, either a ReadLock (Shared) or an
// open transaction; a reader therefore never sees half a transaction. The
// pager has no cache; callers keep their own.
//
// Writing: begin() takes the Reserved lock (one writer at a time; readers go
// on). writePage()/appendPage() only buffer page images in memory. commit():
//   1. writes the original image of every overwritten page, and the file's
//      original size, to "FILE-journal", flushes it and its folder;
//   2. takes the Exclusive lock, writes the new pages, flushes the file;
//   3. removes the journal, flushes the folder, releases the locks.
// A commit that fails in step 2 (disk full, I/O error) writes the original
// pages back from the journal before it throws, so the file is as it was. A
// commit that fails before step 2 changes nothing. A failed commit ends the
// transaction: its changes are dropped and its locks released. If the file
// cannot even be restored, the journal stays and the next open (or the next
// reader) rolls it back.
//
// Opening a pager, starting a transaction and taking a read lock each roll
// back a hot journal left by a writer that died (see Recovery.h).
//
// Invariants: outside commit() the file holds exactly the pages of the last
// completed commit; pages in the file are numbered 0..pageCount()-1; a
// transaction may overwrite any of them and append new pages only at the end,
// one after another. One Pager is used by one thread at a time; several
// pagers on one file (threads or processes) coordinate through the locks.
#pragma once

#include "jet/journal/FileLock.h"
#include "jet/journal/PosixFile.h"
#include "jet/journal/Recovery.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace jet::journal {

// The Jet format stops at 2 GB (2^31 bytes).
inline constexpr uint64_t kJetMaxFileSize = uint64_t(1) << 31;

enum class OpenMode {
    ReadWrite,  // an existing file
    ReadOnly,   // an existing file; reads only (a hot journal is an error)
    CreateNew,  // a new, empty file of mode kNewFileMode; fails when the file exists
};

// The permission bits of every file the engine creates (and so of its
// journal, which copies them): owner read and write only.
constexpr unsigned kNewFileMode = 0600;

struct PagerOptions {
    uint32_t pageSize = 4096;                     // 2048 (Jet 3) or 4096 (Jet 4)
    uint64_t maxFileSize = kJetMaxFileSize;       // a commit may not grow the file past this
    std::chrono::milliseconds lockTimeout{5000};  // longest wait for any lock
    OpenMode mode = OpenMode::ReadWrite;
};

class Pager {
public:
    // Opens `path` and rolls back a hot journal (unless a live writer holds
    // the file, whose journal is not hot). Throws JournalError
    // (ReadOnly for a file that cannot be opened for writing in ReadWrite
    // mode, Io otherwise, BadUse for an unsupported page size).
    explicit Pager(const std::string& path, PagerOptions options = {});
    ~Pager();  // drops an open transaction and releases every lock

    Pager(const Pager&) = delete;
    Pager& operator=(const Pager&) = delete;

    const std::string& path() const noexcept { return file_.path(); }
    const std::string& journalPath() const noexcept { return journalPath_; }
    uint32_t pageSize() const noexcept { return options_.pageSize; }
    const PagerOptions& options() const noexcept { return options_; }
    LockMode lockMode() const noexcept { return lock_.mode(); }
    // What opening the file found: a journal rolled back, discarded or none.
    RecoveryOutcome recoveryOnOpen() const noexcept { return recoveryOnOpen_; }

    // Shared lock for reading, counted: the lock goes when the last
    // endRead() comes and no transaction is open.
    void beginRead();
    void endRead() noexcept;

    // Pages in the file, plus those appended by the open transaction. A
    // partial page at the end of the file is not counted.
    uint32_t pageCount() const;

    // Page `n` as the caller sees it: the transaction's buffered image if
    // any, else the file's. Needs a read lock or an open transaction.
    void readPage(uint32_t n, std::span<uint8_t> out) const;
    std::vector<uint8_t> readPage(uint32_t n) const;

    // Starts a write transaction: waits for the Reserved lock (held by
    // nothing) or, under a read lock, tries it once and throws Locked.
    void begin();
    bool inTransaction() const noexcept { return inTransaction_; }
    // Buffers a new image of page `n`; n == pageCount() appends a page.
    void writePage(uint32_t n, std::span<const uint8_t> image);
    // Buffers a new page at the end; returns its number.
    uint32_t appendPage(std::span<const uint8_t> image);
    size_t changedPageCount() const noexcept { return changed_.size(); }
    // `whileLocked` runs once the commit stands, before the locks go: what it
    // reads of the file (its size and times, say) no other writer has touched.
    void commit(const std::function<void()>& whileLocked = {});
    void rollback() noexcept;

private:
    void recoverIfHot();
    void endTransaction() noexcept;
    void requireTransaction(const char* operation) const;
    uint64_t committedSize() const;
    void writeChangedPages() const;
    void restoreOriginals(const std::vector<std::pair<uint32_t, const std::vector<uint8_t>*>>& originals) const;
    void finishJournal();

    PagerOptions options_;
    PosixFile file_;
    std::string journalPath_;
    FileLock lock_;
    RecoveryOutcome recoveryOnOpen_ = RecoveryOutcome::NoJournal;
    int readDepth_ = 0;
    bool inTransaction_ = false;
    uint64_t sizeAtBegin_ = 0;
    std::map<uint32_t, std::vector<uint8_t>> changed_;
};

// Holds a Pager's read lock for its lifetime.
class ReadLock {
public:
    explicit ReadLock(Pager& pager) : pager_(pager) { pager_.beginRead(); }
    ~ReadLock() { pager_.endRead(); }
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;

private:
    Pager& pager_;
};

// A write transaction that rolls back unless commit() is called.
class Transaction {
public:
    explicit Transaction(Pager& pager) : pager_(pager) { pager_.begin(); }
    ~Transaction() {
        if (pager_.inTransaction()) pager_.rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit() { pager_.commit(); }

private:
    Pager& pager_;
};

}  // namespace jet::journal
