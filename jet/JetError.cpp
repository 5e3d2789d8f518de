#include "jet/JetError.h"

#include "jet/journal/JournalError.h"

namespace jet {

JetError::JetError(JetErrc code, const std::string& file, const std::string& detail)
    : std::runtime_error(file.empty() ? detail : file + ": " + detail), code_(code), file_(file), detail_(detail) {}

void throwCorrupt(const std::string& file, const std::string& detail) {
    throw JetError(JetErrc::Corrupt, file, detail);
}

void rethrowAsJetError(const journal::JournalError& e) {
    JetErrc code = JetErrc::Io;
    switch (e.code()) {
        case journal::JournalErrc::FileTooLarge:
            code = JetErrc::FileFull;
            break;
        case journal::JournalErrc::ReadOnly:
            code = JetErrc::ReadOnly;
            break;
        case journal::JournalErrc::Locked:
            code = JetErrc::Busy;
            break;
        default:
            break;
    }
    throw JetError(code, e.file(), e.detail());
}

}  // namespace jet
