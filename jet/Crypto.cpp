#include "jet/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <string>

#include "jet/types/Utf8.h"

namespace jet::crypto {

namespace {

const EVP_MD* digestOf(HashKind kind) {
    switch (kind) {
        case HashKind::Sha1:
            return EVP_sha1();
        case HashKind::Sha256:
            return EVP_sha256();
        case HashKind::Sha384:
            return EVP_sha384();
        case HashKind::Sha512:
            return EVP_sha512();
    }
    return EVP_sha1();
}

[[noreturn]] void fail(const std::string& step) {
    throw std::runtime_error("the cryptographic library failed: " + step);
}

struct DigestContext {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~DigestContext() { EVP_MD_CTX_free(ctx); }
};

void digestInto(EVP_MD_CTX* ctx, const EVP_MD* md, std::span<const uint8_t> a, std::span<const uint8_t> b,
                uint8_t* out) {
    unsigned int len = 0;
    if (!EVP_DigestInit_ex(ctx, md, nullptr) || !EVP_DigestUpdate(ctx, a.data(), a.size()) ||
        !EVP_DigestUpdate(ctx, b.data(), b.size()) || !EVP_DigestFinal_ex(ctx, out, &len))
        fail("hash");
}

}  // namespace

size_t hashSize(HashKind kind) {
    return size_t(EVP_MD_get_size(digestOf(kind)));
}

std::string_view hashName(HashKind kind) {
    switch (kind) {
        case HashKind::Sha1:
            return "SHA1";
        case HashKind::Sha256:
            return "SHA256";
        case HashKind::Sha384:
            return "SHA384";
        case HashKind::Sha512:
            return "SHA512";
    }
    return "SHA1";
}

Bytes hash(HashKind kind, std::span<const uint8_t> a, std::span<const uint8_t> b) {
    DigestContext c;
    if (!c.ctx) fail("hash context");
    Bytes out(hashSize(kind));
    digestInto(c.ctx, digestOf(kind), a, b, out.data());
    return out;
}

Bytes stretchPassword(HashKind kind, std::span<const uint8_t> salt, std::span<const uint8_t> password,
                      uint32_t spins) {
    DigestContext c;
    if (!c.ctx) fail("hash context");
    const EVP_MD* md = digestOf(kind);
    Bytes h(hashSize(kind));
    digestInto(c.ctx, md, salt, password, h.data());
    uint8_t counter[4];
    for (uint32_t i = 0; i < spins; ++i) {
        counter[0] = uint8_t(i);
        counter[1] = uint8_t(i >> 8);
        counter[2] = uint8_t(i >> 16);
        counter[3] = uint8_t(i >> 24);
        digestInto(c.ctx, md, counter, h, h.data());
    }
    return h;
}

Bytes fitTo(Bytes bytes, size_t length, uint8_t pad) {
    bytes.resize(length, pad);
    return bytes;
}

struct Aes::Contexts {
    EVP_CIPHER_CTX* encrypt = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* decrypt = EVP_CIPHER_CTX_new();
    ~Contexts() {
        EVP_CIPHER_CTX_free(encrypt);
        EVP_CIPHER_CTX_free(decrypt);
    }
};

Aes::Aes(std::span<const uint8_t> key, Chaining chaining) : contexts_(std::make_unique<Contexts>()) {
    const bool cbc = chaining == Chaining::Cbc;
    const EVP_CIPHER* cipher = nullptr;
    switch (key.size()) {
        case 16:
            cipher = cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
            break;
        case 24:
            cipher = cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
            break;
        case 32:
            cipher = cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
            break;
        default:
            throw std::runtime_error("an AES key has 16, 24 or 32 bytes, not " + std::to_string(key.size()));
    }
    if (!contexts_->encrypt || !contexts_->decrypt ||
        !EVP_CipherInit_ex(contexts_->encrypt, cipher, nullptr, key.data(), nullptr, 1) ||
        !EVP_CipherInit_ex(contexts_->decrypt, cipher, nullptr, key.data(), nullptr, 0) ||
        !EVP_CIPHER_CTX_set_padding(contexts_->encrypt, 0) || !EVP_CIPHER_CTX_set_padding(contexts_->decrypt, 0))
        fail("AES key setup");
}

Aes::~Aes() = default;

void Aes::encrypt(std::span<uint8_t> data, std::span<const uint8_t> iv) const {
    run(data, iv, true);
}

void Aes::decrypt(std::span<uint8_t> data, std::span<const uint8_t> iv) const {
    run(data, iv, false);
}

void Aes::run(std::span<uint8_t> data, std::span<const uint8_t> iv, bool encrypt) const {
    if (data.size() % 16 != 0) throw std::runtime_error("AES input is not a whole number of blocks");
    if (data.size() > size_t(1) << 30) throw std::runtime_error("AES input too large");
    EVP_CIPHER_CTX* ctx = encrypt ? contexts_->encrypt : contexts_->decrypt;
    if (!iv.empty() && iv.size() != 16) throw std::runtime_error("an AES IV has 16 bytes");
    int out = 0;
    int last = 0;
    if (!EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, iv.empty() ? nullptr : iv.data(), encrypt ? 1 : 0) ||
        !EVP_CipherUpdate(ctx, data.data(), &out, data.data(), int(data.size())) ||
        !EVP_CipherFinal_ex(ctx, data.data() + out, &last))
        fail("AES");
}

Bytes randomBytes(size_t count) {
    Bytes out(count);
    if (count && RAND_bytes(out.data(), int(count)) != 1) fail("random bytes");
    return out;
}

bool sameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

void wipe(Bytes& secret) {
    if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

Bytes passwordBytes(std::string_view utf8) {
    std::u16string units = utf8::toUtf16(utf8);
    if (units.size() > 255) units.resize(255);
    Bytes out;
    out.reserve(units.size() * 2);
    for (char16_t u : units) {
        out.push_back(uint8_t(u));
        out.push_back(uint8_t(u >> 8));
    }
    return out;
}

}  // namespace jet::crypto
