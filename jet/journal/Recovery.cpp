#include "jet/journal/Recovery.h"

#include "jet/journal/JournalError.h"
#include "jet/journal/JournalFile.h"

#include <fcntl.h>

namespace jet::journal {

const char* recoveryOutcomeName(RecoveryOutcome outcome) {
    switch (outcome) {
        case RecoveryOutcome::NoJournal:
            return "no journal";
        case RecoveryOutcome::RolledBack:
            return "rolled back";
        case RecoveryOutcome::DiscardedIncomplete:
            return "discarded an incomplete journal";
    }
    return "?";
}

RecoveryOutcome recoverHotJournal(const PosixFile& database, FileLock& lock) {
    if (lock.mode() < LockMode::Reserved)
        throw JournalError(JournalErrc::BadUse, database.path(), "journal recovery needs the reserved lock");
    const std::string journalPath = journalPathFor(database.path());
    if (!fileExists(journalPath)) return RecoveryOutcome::NoJournal;

    const auto contents = readJournal(journalPath);
    if (!contents) {
        removeFile(journalPath);
        syncParentFolder(journalPath);
        return RecoveryOutcome::DiscardedIncomplete;
    }

    const LockMode held = lock.mode();
    lock.lock(LockMode::Exclusive);
    try {
        for (const auto& rec : contents->records)
            database.writeAt(uint64_t(rec.page) * contents->pageSize, rec.image.data(), rec.image.size());
        database.truncate(contents->originalSize);
        database.sync();
        removeFile(journalPath);
        syncParentFolder(journalPath);
    } catch (const JournalError& e) {
        lock.unlock(held);
        throw JournalError(e.code(), database.path(),
                           "cannot roll back from the journal " + journalPath + ": " + e.detail());
    }
    lock.unlock(held);
    return RecoveryOutcome::RolledBack;
}

RecoveryOutcome recover(const std::string& databasePath, std::chrono::milliseconds timeout) {
    PosixFile database(databasePath, O_RDWR);
    FileLock lock(database.fd(), databasePath, timeout);
    lock.lock(LockMode::Reserved);
    return recoverHotJournal(database, lock);
}

}  // namespace jet::journal
