// PageCipher: how the pages of an encrypted file are turned into what the
// engine reads and back into what the file holds.
//
// Page 0 (the header) is never encrypted and is never passed here. Every
// other page has its own key or IV, made from the file's database key (the
// four bytes at 0x3E of the unmasked header) XORed with the page number; so
// each page is encoded and decoded on its own, whatever order pages are read
// or written in. decode() and encode() work in place and are each other's
// inverse. A cipher holds its key for its lifetime and wipes it on the way
// out; it never hands the key out. Not thread-safe (one per PageFile).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace jet {

class PageCipher {
public:
    virtual ~PageCipher() = default;
    virtual void decode(uint32_t page, std::span<uint8_t> bytes) const = 0;
    virtual void encode(uint32_t page, std::span<uint8_t> bytes) const = 0;
    // What protects the file, for people: "RC4 page encoding (Jet)",
    // "Agile encryption (AES-256, SHA512)", ...
    virtual std::string description() const = 0;
    // Whether opening the file takes a password.
    virtual bool needsPassword() const = 0;
};

// The four key bytes of `page`: the database key XORed with the page number
// (both little-endian).
std::array<uint8_t, 4> pageBlockKey(uint32_t databaseKey, uint32_t page);

// Jet 3 and Jet 4 "encoded" files: RC4 keyed by pageBlockKey().
std::unique_ptr<PageCipher> makeJetRc4Cipher(uint32_t databaseKey);

}  // namespace jet
