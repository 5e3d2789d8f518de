// OfficeEncryptionInfo: the description of an ACE file's Office encryption
// that page 0 keeps: a 16-bit length at 0x299 and, from 0x29B, a version
// (major, minor) and the scheme's own fields: the binary header and
// verifier of RC4 CryptoAPI and Standard (AES) encryption, or the XML
// descriptor of Agile encryption (AgileDescriptor.h).
//
// read() checks everything a later step relies on (sizes, algorithms, salt
// and verifier lengths, a bounded spin count) and throws JetError naming the
// file: Corrupt for a block that is cut short or contradicts itself,
// Unsupported for a valid scheme or algorithm this engine does not handle.
// write() is its inverse, for files this engine protects.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "jet/Crypto.h"

namespace jet {

enum class OfficeScheme { Rc4CryptoApi, Standard, Agile };

inline constexpr size_t kOfficeInfoLengthOffset = 0x299;
inline constexpr size_t kOfficeInfoOffset = 0x29B;
// Page 0 holds other fields from here on; the block must end before.
inline constexpr size_t kOfficeInfoEnd = 0xE00;
// Spin counts above this are refused: Access writes 100 000, and a file that
// asks for billions would hold an open for hours.
inline constexpr uint32_t kMaxSpinCount = 10'000'000;

// RC4 CryptoAPI and Standard encryption: the binary header and verifier.
struct CryptoApiFields {
    uint32_t flags = 0;
    uint32_t algorithm = 0;      // 0x6801 RC4, 0x660E/F/10 AES-128/192/256
    uint32_t hashAlgorithm = 0;  // 0x8004 SHA-1
    uint32_t keyBits = 0;
    uint32_t providerType = 0;
    std::u16string provider;
    crypto::Bytes salt;                   // 16 bytes
    crypto::Bytes encryptedVerifier;      // 16 bytes
    uint32_t verifierHashSize = 20;       // SHA-1
    crypto::Bytes encryptedVerifierHash;  // 20 bytes (RC4) or 32 (AES)
};

// Agile encryption: the key data (how pages are encrypted) and the password
// key encryptor (how the page key is kept under the password).
struct AgileCipherParams {
    uint32_t saltSize = 16;
    uint32_t blockSize = 16;
    uint32_t keyBits = 256;
    crypto::HashKind hash = crypto::HashKind::Sha512;
    crypto::Bytes salt;
};
struct AgileFields {
    AgileCipherParams keyData;
    AgileCipherParams password;
    uint32_t spinCount = 100000;
    crypto::Bytes encryptedVerifierHashInput;
    crypto::Bytes encryptedVerifierHashValue;
    crypto::Bytes encryptedKeyValue;
};

struct OfficeEncryptionInfo {
    OfficeScheme scheme = OfficeScheme::Agile;
    uint16_t major = 4;
    uint16_t minor = 4;
    CryptoApiFields api;  // RC4 CryptoAPI and Standard
    AgileFields agile;    // Agile

    static OfficeEncryptionInfo read(std::span<const uint8_t> page0, const std::string& file);
    // Stores the block in page 0 (length and fields), clearing the rest of
    // its room; Unsupported when it does not fit.
    void write(std::span<uint8_t> page0, const std::string& file) const;
    // Removes the block from page 0 (length 0, room cleared).
    static void clear(std::span<uint8_t> page0);

    std::string description() const;
};

}  // namespace jet
