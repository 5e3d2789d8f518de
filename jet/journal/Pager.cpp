#include "jet/journal/Pager.h"

#include "jet/journal/JournalError.h"
#include "jet/journal/JournalFile.h"

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace jet::journal {

namespace {

int openFlags(OpenMode mode) {
    switch (mode) {
        case OpenMode::ReadOnly:
            return O_RDONLY;
        case OpenMode::CreateNew:
            return O_RDWR | O_CREAT | O_EXCL;
        case OpenMode::ReadWrite:
            break;
    }
    return O_RDWR;
}

PosixFile openDatabase(const std::string& path, const PagerOptions& options) {
    if (options.pageSize != 2048 && options.pageSize != 4096)
        throw JournalError(JournalErrc::BadUse, path,
                           "unsupported page size " + std::to_string(options.pageSize) + " (2048 or 4096)");
    if (options.mode == OpenMode::CreateNew && fileExists(journalPathFor(path)))
        throw JournalError(JournalErrc::BadUse, path,
                           "a journal " + journalPathFor(path) +
                               " is left from an earlier file of this name; "
                               "remove it before creating the file");
    try {
        if (options.mode != OpenMode::CreateNew) return PosixFile(path, openFlags(options.mode));
        // A new file is its owner's alone whatever the umask: the database
        // password only masks the data, it does not encrypt it.
        PosixFile created(path, openFlags(options.mode), kNewFileMode);
        if (::fchmod(created.fd(), kNewFileMode) != 0)
            throw JournalError(JournalErrc::Io, path,
                               "cannot set the mode of the new file: " + std::string(std::strerror(errno)));
        return created;
    } catch (const JournalError& e) {
        if (e.code() == JournalErrc::ReadOnly && options.mode != OpenMode::ReadOnly)
            throw JournalError(JournalErrc::ReadOnly, path,
                               "database file " + path + " cannot be opened for writing: " + e.detail());
        throw;
    }
}

std::string pageText(uint32_t n) {
    return "page " + std::to_string(n);
}

}  // namespace

Pager::Pager(const std::string& path, PagerOptions options)
    : options_(options),
      file_(openDatabase(path, options)),
      journalPath_(journalPathFor(path)),
      lock_(file_.fd(), path, options.lockTimeout) {
    // A journal under a live writer (or another opener already recovering)
    // is theirs; every later read lock and transaction checks again.
    if (options_.mode != OpenMode::ReadOnly && fileExists(journalPath_) && lock_.tryLock(LockMode::Reserved)) {
        try {
            recoveryOnOpen_ = recoverHotJournal(file_, lock_);
        } catch (...) {
            lock_.unlock();
            throw;
        }
        lock_.unlock();
    }
}

Pager::~Pager() {
    rollback();
    lock_.unlock();
}

// A journal beside the file with no live writer means a writer died while
// committing: the file may be half-written and must be rolled back before
// anyone reads it. Called with at least the Shared lock held.
void Pager::recoverIfHot() {
    if (!fileExists(journalPath_) || lock_.writerActiveElsewhere()) return;
    if (options_.mode == OpenMode::ReadOnly)
        throw JournalError(JournalErrc::ReadOnly, path(),
                           "database file " + path() +
                               " has a journal left by an interrupted commit, and rolling it "
                               "back needs write access; open it for writing once");
    if (lock_.mode() >= LockMode::Reserved) {
        recoverHotJournal(file_, lock_);
        return;
    }
    // Reserved cannot be waited for under a read lock: step out, wait as a
    // writer, recover, and step back down to reading.
    lock_.unlock();
    lock_.lock(LockMode::Reserved);
    try {
        recoverHotJournal(file_, lock_);
    } catch (...) {
        lock_.unlock();
        throw;
    }
    lock_.unlock(LockMode::Shared);
}

void Pager::beginRead() {
    if (readDepth_ == 0 && !inTransaction_) {
        lock_.lock(LockMode::Shared);
        try {
            recoverIfHot();
        } catch (...) {
            lock_.unlock();
            throw;
        }
    }
    ++readDepth_;
}

void Pager::endRead() noexcept {
    if (readDepth_ == 0) return;
    if (--readDepth_ == 0 && !inTransaction_) lock_.unlock();
}

uint64_t Pager::committedSize() const {
    return inTransaction_ ? sizeAtBegin_ : file_.size();
}

uint32_t Pager::pageCount() const {
    uint64_t pages = committedSize() / options_.pageSize;
    if (!changed_.empty()) pages = std::max<uint64_t>(pages, uint64_t(changed_.rbegin()->first) + 1);
    return static_cast<uint32_t>(pages);
}

void Pager::readPage(uint32_t n, std::span<uint8_t> out) const {
    if (readDepth_ == 0 && !inTransaction_)
        throw JournalError(JournalErrc::BadUse, path(),
                           "reading " + pageText(n) + " needs a read lock or a transaction");
    if (out.size() != options_.pageSize)
        throw JournalError(JournalErrc::BadPage, path(), "buffer for " + pageText(n) + " is not one page long");
    if (auto it = changed_.find(n); it != changed_.end()) {
        std::memcpy(out.data(), it->second.data(), out.size());
        return;
    }
    const uint32_t count = pageCount();
    if (n >= count)
        throw JournalError(JournalErrc::BadPage, path(),
                           pageText(n) + " is past the end of the file (" + std::to_string(count) + " pages)");
    if (file_.readAt(uint64_t(n) * options_.pageSize, out.data(), out.size()) != out.size())
        throw JournalError(JournalErrc::Io, path(), pageText(n) + " could not be read in full");
}

std::vector<uint8_t> Pager::readPage(uint32_t n) const {
    std::vector<uint8_t> page(options_.pageSize);
    readPage(n, page);
    return page;
}

void Pager::requireTransaction(const char* operation) const {
    if (!inTransaction_)
        throw JournalError(JournalErrc::BadUse, path(), std::string(operation) + " needs an open transaction");
}

void Pager::begin() {
    if (inTransaction_) throw JournalError(JournalErrc::BadUse, path(), "a transaction is already open");
    if (options_.mode == OpenMode::ReadOnly)
        throw JournalError(JournalErrc::ReadOnly, path(), "database file " + path() + " is open read-only");
    const LockMode before = lock_.mode();
    lock_.lock(LockMode::Reserved);
    try {
        recoverHotJournal(file_, lock_);
        sizeAtBegin_ = file_.size();
    } catch (...) {
        lock_.unlock(before);
        throw;
    }
    inTransaction_ = true;
}

void Pager::writePage(uint32_t n, std::span<const uint8_t> image) {
    requireTransaction("writing a page");
    if (image.size() != options_.pageSize)
        throw JournalError(JournalErrc::BadPage, path(),
                           "image of " + pageText(n) + " is " + std::to_string(image.size()) + " bytes, not " +
                               std::to_string(options_.pageSize));
    const uint32_t count = pageCount();
    if (n > count)
        throw JournalError(JournalErrc::BadPage, path(),
                           "cannot write " + pageText(n) + ": the file has " + std::to_string(count) +
                               " pages and new pages must follow the last one");
    changed_[n].assign(image.begin(), image.end());
}

uint32_t Pager::appendPage(std::span<const uint8_t> image) {
    requireTransaction("appending a page");
    const uint32_t n = pageCount();
    writePage(n, image);
    return n;
}

void Pager::rollback() noexcept {
    if (inTransaction_) endTransaction();
}

void Pager::endTransaction() noexcept {
    changed_.clear();
    inTransaction_ = false;
    lock_.unlock(readDepth_ > 0 ? LockMode::Shared : LockMode::None);
}

// Writes the buffered pages in page order, runs of neighbours in one call.
void Pager::writeChangedPages() const {
    constexpr size_t kRunPages = 256;
    std::vector<uint8_t> run;
    run.reserve(kRunPages * options_.pageSize);
    uint32_t runStart = 0;
    auto flush = [&] {
        if (!run.empty()) file_.writeAt(uint64_t(runStart) * options_.pageSize, run.data(), run.size());
        run.clear();
    };
    uint32_t next = 0;
    for (const auto& [n, image] : changed_) {
        if (run.empty() || n != next || run.size() >= kRunPages * options_.pageSize) {
            flush();
            runStart = n;
        }
        run.insert(run.end(), image.begin(), image.end());
        next = n + 1;
    }
    flush();
}

void Pager::restoreOriginals(const std::vector<std::pair<uint32_t, const std::vector<uint8_t>*>>& originals) const {
    for (const auto& [n, image] : originals)
        file_.writeAt(uint64_t(n) * options_.pageSize, image->data(), image->size());
    file_.truncate(sizeAtBegin_);
    file_.sync();
}

void Pager::commit(const std::function<void()>& whileLocked) {
    requireTransaction("commit");
    if (changed_.empty()) {
        if (whileLocked) whileLocked();
        endTransaction();
        return;
    }

    const uint64_t newSize = std::max<uint64_t>(sizeAtBegin_, uint64_t(pageCount()) * options_.pageSize);
    if (newSize > options_.maxFileSize) {
        endTransaction();
        throw JournalError(JournalErrc::FileTooLarge, path(),
                           "committing would grow database file " + path() + " to " + std::to_string(newSize) +
                               " bytes, past its limit of " + std::to_string(options_.maxFileSize) +
                               " bytes; nothing was written");
    }

    // 1. The journal: original images of the pages the commit overwrites.
    JournalContents journal;
    journal.pageSize = options_.pageSize;
    journal.originalSize = sizeAtBegin_;
    const uint32_t pagesAtBegin = static_cast<uint32_t>(sizeAtBegin_ / options_.pageSize);
    try {
        for (const auto& [n, image] : changed_) {
            if (n >= pagesAtBegin) break;
            JournalRecord rec{n, std::vector<uint8_t>(options_.pageSize)};
            if (file_.readAt(uint64_t(n) * options_.pageSize, rec.image.data(), rec.image.size()) != rec.image.size())
                throw JournalError(JournalErrc::Io, path(), pageText(n) + " could not be read in full");
            journal.records.push_back(std::move(rec));
        }
        writeJournal(journalPath_, file_.mode(), journal);
    } catch (const JournalError& e) {
        endTransaction();
        throw JournalError(e.code(), path(), "commit failed, nothing was written: " + std::string(e.what()));
    }

    // 2. The pages, under the exclusive lock.
    try {
        lock_.lock(LockMode::Exclusive);
    } catch (const JournalError& e) {
        try {
            removeFile(journalPath_);
            syncParentFolder(journalPath_);
        } catch (const JournalError&) {
            // The journal is valid and the file untouched: rolling it back
            // later restores what is there now.
        }
        endTransaction();
        throw JournalError(e.code(), path(), "commit failed, nothing was written: " + e.detail());
    }
    try {
        writeChangedPages();
        file_.sync();
    } catch (const JournalError& e) {
        std::vector<std::pair<uint32_t, const std::vector<uint8_t>*>> originals;
        for (const auto& rec : journal.records) originals.emplace_back(rec.page, &rec.image);
        try {
            restoreOriginals(originals);
            removeFile(journalPath_);
            syncParentFolder(journalPath_);
        } catch (const JournalError& restoreError) {
            endTransaction();
            throw JournalError(e.code(), path(),
                               "commit failed (" + e.detail() + ") and the file could not be restored (" +
                                   restoreError.detail() + "); the journal " + journalPath_ +
                                   " is kept and will be rolled back on the next open");
        }
        endTransaction();
        throw JournalError(e.code(), path(), "commit failed and was rolled back, the file is unchanged: " + e.detail());
    }

    // 3. The journal goes; from here on the commit stands.
    finishJournal();
    if (whileLocked) whileLocked();
    endTransaction();
}

void Pager::finishJournal() {
    try {
        removeFile(journalPath_);
    } catch (const JournalError& e) {
        // A journal that cannot be removed must at least stop being valid,
        // or the next open would undo this commit.
        try {
            PosixFile journal(journalPath_, O_WRONLY);
            journal.truncate(0);
            journal.sync();
        } catch (const JournalError&) {
            endTransaction();
            throw JournalError(JournalErrc::Io, path(),
                               "the commit was written but its journal " + journalPath_ + " could not be removed (" +
                                   e.detail() + "); the next open will roll the commit back");
        }
    }
    try {
        syncParentFolder(journalPath_);
    } catch (const JournalError& e) {
        endTransaction();
        throw JournalError(e.code(), path(), "the commit was written but may not survive a power loss: " + e.detail());
    }
}

}  // namespace jet::journal
