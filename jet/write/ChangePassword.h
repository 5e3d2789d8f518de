// ChangePassword: setting, changing or removing the password of a file.
//
// Jet 4: the header's masked database password is rewritten in one
// crash-safe write transaction (the pages, RC4-encoded or not, stay as they
// are). ACE: the password is the key of the Office encryption, so the whole
// file is rewritten page by page under a new encryption header (Agile
// AES-256/SHA-512 with fresh salts and file key, unless the caller asks for
// another scheme) or, to remove the password, in plain; the new file is
// written beside the old one and renamed over it only once complete and
// flushed, so a failure leaves the old file as it was. The file is held
// under the read lock while it is copied, so no writer commits meanwhile.
//
// The current password is checked first (BadPassword, nothing changed).
// Jet 3 files are refused (Unsupported).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "jet/OfficeEncryptionInfo.h"

namespace jet {

struct PasswordChange {
    std::optional<std::string> current;  // the file's password now (UTF-8)
    std::optional<std::string> next;     // the new one; nullopt or empty removes it
    OfficeScheme scheme = OfficeScheme::Agile;  // ACE only
    uint32_t spinCount = 100000;                // Agile only
};

void changeDatabasePassword(const std::string& path, const PasswordChange& change);

// Gives a plain Jet 4 file RC4 page encoding under a fresh database key, in
// place and not crash-safe: for a new file no one else sees yet (compact's
// copy of an encoded file).
void encodeJetFile(const std::string& path);

}  // namespace jet
