// JournalError: the one exception type of the page journal and file locks.
//
// Every failure names the file it happened on and says what went wrong, so
// the message can be shown as it stands ("/x/data.mdb: database file
// /x/data.mdb is locked by another writer"). code() lets callers react to a
// kind of failure without parsing text.
#pragma once

#include <stdexcept>
#include <string>

namespace jet::journal {

enum class JournalErrc {
    Io,            // the operating system refused a read, write, sync or open
    Locked,        // another process or handle holds a conflicting lock
    ReadOnly,      // the file or its folder cannot be written
    FileTooLarge,  // a commit would grow the file past its size limit
    BadPage,       // a page number or page image the caller passed is invalid
    BadUse,        // an operation was called in a state that does not allow it
};

class JournalError : public std::runtime_error {
public:
    JournalError(JournalErrc code, const std::string& file, const std::string& detail);

    JournalErrc code() const noexcept { return code_; }
    const std::string& file() const noexcept { return file_; }
    const std::string& detail() const noexcept { return detail_; }

private:
    JournalErrc code_;
    std::string file_;
    std::string detail_;
};

// Throws JournalError(Io, or ReadOnly for EACCES/EPERM/EROFS) with `what`
// and the text of `err` (an errno value).
[[noreturn]] void throwSystemError(int err, const std::string& file, const std::string& what);

}  // namespace jet::journal
