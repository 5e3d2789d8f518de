// NewFilePlacement: a new file is written under a temporary name beside its
// destination and moved into place only once complete, never over a file
// that exists (compact, and creating an encrypted file).
#pragma once

#include <string>

namespace jet {

// A name beside `destination` that does not exist yet, hidden (leading dot)
// and marked with `purpose` and this process's id.
std::string temporaryNameBeside(const std::string& destination, const std::string& purpose);

// Throws JetError Io naming `destination` when it exists or cannot be used.
void refuseExisting(const std::string& destination, const std::string& why);

// Moves `temporary` to `destination`, refusing a destination that appeared
// meanwhile (Io, as refuseExisting), and makes the move durable.
void publishNew(const std::string& temporary, const std::string& destination, const std::string& why);

// Removes `path` and its journal, ignoring errors: a failed new file's remains.
void discardNewFile(const std::string& path);

}  // namespace jet
