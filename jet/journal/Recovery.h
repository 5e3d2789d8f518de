// Recovery: rolls a database file back from a hot journal left by a writer
// that died (or failed) while committing.
//
// A journal is hot when it exists and no live writer holds the file's
// Reserved lock. A valid hot journal means the file may be half-written: its
// page images are written back, the file is cut to its original size and
// flushed, and only then is the journal removed (and the folder flushed). An
// invalid journal means the writer died before touching the file, so it is
// simply removed. Either way the file ends as it was before the interrupted
// transaction.
//
// Recovery runs under the lock: the caller holds Reserved (so no one else
// can be recovering or writing) and recovery takes Exclusive while it writes
// pages, so no reader sees the file mid-repair.
#pragma once

#include "jet/journal/FileLock.h"
#include "jet/journal/PosixFile.h"

#include <chrono>
#include <string>

namespace jet::journal {

enum class RecoveryOutcome {
    NoJournal,            // nothing to do
    RolledBack,           // a valid journal was written back
    DiscardedIncomplete,  // an incomplete journal was removed; the file was untouched
};

const char* recoveryOutcomeName(RecoveryOutcome outcome);

// Recovers `database` (open read-write) whose lock is held at Reserved or
// above. Leaves the lock at the mode it found it in.
RecoveryOutcome recoverHotJournal(const PosixFile& database, FileLock& lock);

// Opens `databasePath` read-write, takes Reserved (waiting up to `timeout`),
// recovers and releases. What every open of a database for writing runs.
RecoveryOutcome recover(const std::string& databasePath,
                        std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

}  // namespace jet::journal
