// Crypto: the few cryptographic steps encrypted files need, done by
// OpenSSL's libcrypto: hashes, AES without padding, random bytes, constant
// time comparison and wiping of secrets.
//
// Nothing here knows about pages or files; errors from the library come out
// as std::runtime_error naming the step (never the data), for the callers to
// wrap with their file's name.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace jet::crypto {

using Bytes = std::vector<uint8_t>;

enum class HashKind { Sha1, Sha256, Sha384, Sha512 };

size_t hashSize(HashKind kind);
// The name the Office descriptor uses ("SHA1", "SHA512", ...).
std::string_view hashName(HashKind kind);

// The digest of a then b.
Bytes hash(HashKind kind, std::span<const uint8_t> a, std::span<const uint8_t> b = {});

// The password hash stretched `spins` times: H0 = hash(salt, password),
// H(i+1) = hash(i as 4 little-endian bytes, Hi).
Bytes stretchPassword(HashKind kind, std::span<const uint8_t> salt, std::span<const uint8_t> password,
                      uint32_t spins);

// `bytes` cut or padded with `pad` to `length`.
Bytes fitTo(Bytes bytes, size_t length, uint8_t pad);

enum class Chaining { Cbc, Ecb };

// AES with a fixed key (16, 24 or 32 bytes), no padding: every input is a
// whole number of 16-byte blocks. One context is reused for every call.
class Aes {
public:
    Aes(std::span<const uint8_t> key, Chaining chaining);
    ~Aes();
    Aes(const Aes&) = delete;
    Aes& operator=(const Aes&) = delete;

    // In place; `iv` (16 bytes) is ignored for Ecb.
    void encrypt(std::span<uint8_t> data, std::span<const uint8_t> iv) const;
    void decrypt(std::span<uint8_t> data, std::span<const uint8_t> iv) const;

private:
    void run(std::span<uint8_t> data, std::span<const uint8_t> iv, bool encrypt) const;
    struct Contexts;
    std::unique_ptr<Contexts> contexts_;
};

Bytes randomBytes(size_t count);

// Whether a and b hold the same bytes, in time that depends on their size only.
bool sameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b);

// Overwrites a secret before its memory is given back.
void wipe(Bytes& secret);

// A password as Office hashes it: UTF-16LE code units, at most 255 of them.
Bytes passwordBytes(std::string_view utf8);

}  // namespace jet::crypto
