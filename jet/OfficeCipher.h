// OfficeCipher: the page cipher of an ACE file under Office encryption, from
// the encryption header and the password, and new encryption headers for a
// password.
//
// unlockOfficeEncryption() stretches the password once (the spin count is
// paid here, not per page), checks it against the header's verifier in
// constant time and returns the cipher; a wrong or missing password is
// BadPassword "wrong password for FILE". Each page then costs one hash and
// one pass of the cipher:
//   RC4 CryptoAPI  RC4 keyed by SHA1(SHA1(salt, password), page block key)
//   Standard       AES-ECB keyed by the CryptoAPI key derivation of
//                  SHA1(stretched hash, page block key)
//   Agile          AES-CBC under the file's key, IV hash(keyData salt,
//                  page block key)
// where the page block key is pageBlockKey() of PageCipher.h.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "jet/OfficeEncryptionInfo.h"
#include "jet/PageCipher.h"

namespace jet {

std::unique_ptr<PageCipher> unlockOfficeEncryption(const OfficeEncryptionInfo& info, uint32_t databaseKey,
                                                   std::string_view password, const std::string& file);

// A new encryption header for `password` with fresh salts, verifier and (for
// Agile) a fresh random file key: Agile is AES-256 with SHA-512 and
// `spinCount` spins, as Access 2013 and later write it; Standard AES-128,
// RC4 CryptoAPI a 128-bit key.
OfficeEncryptionInfo newOfficeEncryption(OfficeScheme scheme, std::string_view password,
                                         uint32_t spinCount = 100000);

}  // namespace jet
