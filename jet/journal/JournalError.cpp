#include "jet/journal/JournalError.h"

#include <cerrno>
#include <cstring>

namespace jet::journal {

JournalError::JournalError(JournalErrc code, const std::string& file, const std::string& detail)
    : std::runtime_error(file + ": " + detail), code_(code), file_(file), detail_(detail) {}

void throwSystemError(int err, const std::string& file, const std::string& what) {
    const bool denied = err == EACCES || err == EPERM || err == EROFS;
    throw JournalError(denied ? JournalErrc::ReadOnly : JournalErrc::Io, file, what + ": " + std::strerror(err));
}

}  // namespace jet::journal
