// JetError: the one exception type of the Jet engine.
//
// Every failure names the file it happened on and says what is wrong, so a
// message can be shown as it stands ("/x/data.mdb: Not a valid password.").
// code() lets callers react to a kind of failure without parsing text.
#pragma once

#include <stdexcept>
#include <string>

namespace jet {

namespace journal {
class JournalError;
}

enum class JetErrc {
    Io,            // the operating system refused a read, write or open
    NotJet,        // the file is not a Jet or ACE database
    Truncated,     // the file ends before a structure it needs
    Corrupt,       // a structure inside the file is impossible
    BadPassword,   // the database password does not match
    Encrypted,     // the file uses page encryption, which is not supported
    Unsupported,   // a valid feature this engine does not handle
    NotFound,      // a table, column or index named by the caller is absent
    Constraint,    // a write breaks a rule of the table: unique key, required column, length
    TypeMismatch,  // a value's kind does not fit its column
    FileFull,      // a write would grow the file past its size limit (the format's 2 GB, or a smaller one set at open)
    ReadOnly,      // the file cannot be written (permissions, read-only open, old format)
    Busy,          // another writer holds the file, or a lock could not be had in time
};

class JetError : public std::runtime_error {
public:
    JetError(JetErrc code, const std::string& file, const std::string& detail);

    JetErrc code() const noexcept { return code_; }
    const std::string& file() const noexcept { return file_; }
    const std::string& detail() const noexcept { return detail_; }

private:
    JetErrc code_;
    std::string file_;
    std::string detail_;
};

// Shorthand for the most common failure: a structure of `file` is damaged.
[[noreturn]] void throwCorrupt(const std::string& file, const std::string& detail);

// The page journal's failure as the engine reports it, file and message
// kept: Locked is Busy, ReadOnly stays ReadOnly, FileTooLarge is FileFull,
// anything else is Io.
[[noreturn]] void rethrowAsJetError(const journal::JournalError& e);

}  // namespace jet
