#include "jet/OfficeCipher.h"

#include <cstring>

#include "jet/JetError.h"
#include "jet/Rc4.h"

namespace jet {

namespace {

using crypto::Bytes;
using crypto::HashKind;

constexpr uint8_t kVerifierInputBlock[8] = {0xfe, 0xa7, 0xd2, 0x76, 0x3b, 0x4b, 0x9e, 0x79};
constexpr uint8_t kVerifierValueBlock[8] = {0xd7, 0xaa, 0x0f, 0x6d, 0x30, 0x61, 0x34, 0x4e};
constexpr uint8_t kKeyValueBlock[8] = {0x14, 0x6e, 0x0b, 0xe7, 0xab, 0xac, 0xd0, 0xd6};
constexpr uint32_t kStandardSpins = 50000;

[[noreturn]] void wrongPassword(const std::string& file) {
    throw JetError(JetErrc::BadPassword, file, "wrong password for " + file);
}

// Holds a secret and wipes it when it goes.
struct Secret {
    Bytes bytes;
    Secret() = default;
    explicit Secret(Bytes b) : bytes(std::move(b)) {}
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    Secret& operator=(Bytes b) {
        crypto::wipe(bytes);
        bytes = std::move(b);
        return *this;
    }
    ~Secret() { crypto::wipe(bytes); }
};

// ---- RC4 CryptoAPI -----------------------------------------------------

Bytes rc4Key(const Bytes& base, std::span<const uint8_t> block, uint32_t keyBits) {
    Bytes key = crypto::fitTo(crypto::hash(HashKind::Sha1, base, block), keyBits / 8, 0);
    // A 40-bit key is used as 128 bits with zeros, as CryptoAPI does.
    if (keyBits == 40) key.resize(16, 0);
    return key;
}

class Rc4CryptoApiCipher final : public PageCipher {
public:
    Rc4CryptoApiCipher(Bytes base, uint32_t keyBits, uint32_t databaseKey, std::string description)
        : base_(std::move(base)), keyBits_(keyBits), databaseKey_(databaseKey), description_(std::move(description)) {}
    void decode(uint32_t page, std::span<uint8_t> bytes) const override { apply(page, bytes); }
    void encode(uint32_t page, std::span<uint8_t> bytes) const override { apply(page, bytes); }
    std::string description() const override { return description_; }
    bool needsPassword() const override { return true; }

private:
    void apply(uint32_t page, std::span<uint8_t> bytes) const {
        auto block = pageBlockKey(databaseKey_, page);
        Secret key(rc4Key(base_.bytes, block, keyBits_));
        Rc4(key.bytes).apply(bytes);
    }
    Secret base_;
    uint32_t keyBits_;
    uint32_t databaseKey_;
    std::string description_;
};

std::unique_ptr<PageCipher> unlockRc4(const OfficeEncryptionInfo& info, uint32_t databaseKey, const Bytes& password,
                                      const std::string& file) {
    const CryptoApiFields& f = info.api;
    Bytes base = crypto::hash(HashKind::Sha1, f.salt, password);
    const uint8_t zero[4] = {0, 0, 0, 0};
    Secret key(rc4Key(base, zero, f.keyBits));
    Rc4 rc4(key.bytes);
    Bytes verifier = f.encryptedVerifier;
    Bytes hash = f.encryptedVerifierHash;
    rc4.apply(verifier);
    rc4.apply(hash);
    Bytes expected = crypto::hash(HashKind::Sha1, verifier);
    if (!crypto::sameBytes(std::span(hash).first(20), expected)) {
        crypto::wipe(base);
        wrongPassword(file);
    }
    return std::make_unique<Rc4CryptoApiCipher>(std::move(base), f.keyBits, databaseKey, info.description());
}

// ---- Standard (AES under the CryptoAPI header) ---------------------------

// The CryptoAPI key derivation: two hashes of the block hash XORed with
// 0x36 and 0x5C paddings, cut to the key size.
Bytes standardKey(const Bytes& stretched, std::span<const uint8_t> block, uint32_t keyBits) {
    Secret h(crypto::hash(HashKind::Sha1, stretched, block));
    Secret x1, x2;
    uint8_t pad[64];
    for (auto [fill, out] : {std::pair<uint8_t, Secret*>{0x36, &x1}, {0x5C, &x2}}) {
        std::memset(pad, fill, sizeof pad);
        for (size_t i = 0; i < h.bytes.size(); ++i) pad[i] ^= h.bytes[i];
        *out = crypto::hash(HashKind::Sha1, pad);
    }
    Bytes key = x1.bytes;
    key.insert(key.end(), x2.bytes.begin(), x2.bytes.end());
    key.resize(keyBits / 8);
    return key;
}

class StandardCipher final : public PageCipher {
public:
    StandardCipher(Bytes stretched, uint32_t keyBits, uint32_t databaseKey, std::string description)
        : stretched_(std::move(stretched)), keyBits_(keyBits), databaseKey_(databaseKey),
          description_(std::move(description)) {}
    void decode(uint32_t page, std::span<uint8_t> bytes) const override { cipherFor(page).decrypt(bytes, {}); }
    void encode(uint32_t page, std::span<uint8_t> bytes) const override { cipherFor(page).encrypt(bytes, {}); }
    std::string description() const override { return description_; }
    bool needsPassword() const override { return true; }

private:
    crypto::Aes cipherFor(uint32_t page) const {
        auto block = pageBlockKey(databaseKey_, page);
        Secret key(standardKey(stretched_.bytes, block, keyBits_));
        return crypto::Aes(key.bytes, crypto::Chaining::Ecb);
    }
    Secret stretched_;
    uint32_t keyBits_;
    uint32_t databaseKey_;
    std::string description_;
};

std::unique_ptr<PageCipher> unlockStandard(const OfficeEncryptionInfo& info, uint32_t databaseKey,
                                           const Bytes& password, const std::string& file) {
    const CryptoApiFields& f = info.api;
    Bytes stretched = crypto::stretchPassword(HashKind::Sha1, f.salt, password, kStandardSpins);
    const uint8_t zero[4] = {0, 0, 0, 0};
    Secret key(standardKey(stretched, zero, f.keyBits));
    crypto::Aes aes(key.bytes, crypto::Chaining::Ecb);
    Bytes verifier = f.encryptedVerifier;
    Bytes hash = f.encryptedVerifierHash;
    aes.decrypt(verifier, {});
    aes.decrypt(hash, {});
    Bytes expected = crypto::hash(HashKind::Sha1, verifier);
    if (!crypto::sameBytes(std::span(hash).first(20), expected)) {
        crypto::wipe(stretched);
        wrongPassword(file);
    }
    return std::make_unique<StandardCipher>(std::move(stretched), f.keyBits, databaseKey, info.description());
}

// ---- Agile ---------------------------------------------------------------

class AgileCipher final : public PageCipher {
public:
    AgileCipher(const Bytes& key, const AgileCipherParams& data, uint32_t databaseKey, std::string description)
        : aes_(key, crypto::Chaining::Cbc), hash_(data.hash), salt_(data.salt), blockSize_(data.blockSize),
          databaseKey_(databaseKey), description_(std::move(description)) {}
    void decode(uint32_t page, std::span<uint8_t> bytes) const override { aes_.decrypt(bytes, iv(page)); }
    void encode(uint32_t page, std::span<uint8_t> bytes) const override { aes_.encrypt(bytes, iv(page)); }
    std::string description() const override { return description_; }
    bool needsPassword() const override { return true; }

private:
    Bytes iv(uint32_t page) const {
        auto block = pageBlockKey(databaseKey_, page);
        return crypto::fitTo(crypto::hash(hash_, salt_, block), blockSize_, 0x36);
    }
    crypto::Aes aes_;
    HashKind hash_;
    Bytes salt_;
    uint32_t blockSize_;
    uint32_t databaseKey_;
    std::string description_;
};

// The key that encrypts one of the password encryptor's values.
Bytes agileKey(const AgileCipherParams& p, const Bytes& stretched, std::span<const uint8_t> block) {
    return crypto::fitTo(crypto::hash(p.hash, stretched, block), p.keyBits / 8, 0x36);
}

Bytes agileDecrypt(const AgileCipherParams& p, const Bytes& stretched, std::span<const uint8_t> block,
                   const Bytes& encrypted) {
    Secret key(agileKey(p, stretched, block));
    Bytes out = encrypted;
    crypto::Aes(key.bytes, crypto::Chaining::Cbc).decrypt(out, crypto::fitTo(p.salt, p.blockSize, 0x36));
    return out;
}

std::unique_ptr<PageCipher> unlockAgile(const OfficeEncryptionInfo& info, uint32_t databaseKey, const Bytes& password,
                                        const std::string& file) {
    const AgileFields& f = info.agile;
    Secret stretched(crypto::stretchPassword(f.password.hash, f.password.salt, password, f.spinCount));
    Bytes input = agileDecrypt(f.password, stretched.bytes, kVerifierInputBlock, f.encryptedVerifierHashInput);
    Bytes value = agileDecrypt(f.password, stretched.bytes, kVerifierValueBlock, f.encryptedVerifierHashValue);
    input.resize(f.password.saltSize);
    Bytes expected = crypto::hash(f.password.hash, input);
    if (!crypto::sameBytes(std::span(value).first(expected.size()), expected)) wrongPassword(file);
    Secret key(agileDecrypt(f.password, stretched.bytes, kKeyValueBlock, f.encryptedKeyValue));
    key.bytes.resize(f.keyData.keyBits / 8);
    return std::make_unique<AgileCipher>(key.bytes, f.keyData, databaseKey, info.description());
}

// ---- new headers ---------------------------------------------------------

Bytes agileEncrypt(const AgileCipherParams& p, const Bytes& stretched, std::span<const uint8_t> block, Bytes plain) {
    Secret key(agileKey(p, stretched, block));
    plain.resize((plain.size() + p.blockSize - 1) / p.blockSize * p.blockSize, 0);
    crypto::Aes(key.bytes, crypto::Chaining::Cbc).encrypt(plain, crypto::fitTo(p.salt, p.blockSize, 0x36));
    return plain;
}

OfficeEncryptionInfo newAgile(const Bytes& password, uint32_t spinCount) {
    OfficeEncryptionInfo info;
    info.scheme = OfficeScheme::Agile;
    info.major = 4;
    info.minor = 4;
    AgileFields& f = info.agile;
    f.keyData.salt = crypto::randomBytes(16);
    f.password.salt = crypto::randomBytes(16);
    f.spinCount = spinCount;
    Secret stretched(crypto::stretchPassword(f.password.hash, f.password.salt, password, spinCount));
    Bytes verifier = crypto::randomBytes(16);
    f.encryptedVerifierHashInput = agileEncrypt(f.password, stretched.bytes, kVerifierInputBlock, verifier);
    f.encryptedVerifierHashValue =
        agileEncrypt(f.password, stretched.bytes, kVerifierValueBlock, crypto::hash(f.password.hash, verifier));
    Secret key(crypto::randomBytes(f.keyData.keyBits / 8));
    f.encryptedKeyValue = agileEncrypt(f.password, stretched.bytes, kKeyValueBlock, key.bytes);
    return info;
}

OfficeEncryptionInfo newCryptoApi(OfficeScheme scheme, const Bytes& password) {
    OfficeEncryptionInfo info;
    info.scheme = scheme;
    info.major = 4;
    info.minor = 2;
    CryptoApiFields& f = info.api;
    const bool aes = scheme == OfficeScheme::Standard;
    f.flags = aes ? 0x24 : 0x04;
    f.algorithm = aes ? 0x660E : 0x6801;
    f.hashAlgorithm = 0x8004;
    f.keyBits = 128;
    f.providerType = aes ? 0x18 : 0x01;
    f.provider = aes ? u"Microsoft Enhanced RSA and AES Cryptographic Provider"
                     : u"Microsoft Enhanced Cryptographic Provider v1.0";
    f.salt = crypto::randomBytes(16);
    f.verifierHashSize = 20;
    Bytes verifier = crypto::randomBytes(16);
    Bytes hash = crypto::hash(HashKind::Sha1, verifier);
    const uint8_t zero[4] = {0, 0, 0, 0};
    if (aes) {
        Secret stretched(crypto::stretchPassword(HashKind::Sha1, f.salt, password, kStandardSpins));
        Secret key(standardKey(stretched.bytes, zero, f.keyBits));
        crypto::Aes cipher(key.bytes, crypto::Chaining::Ecb);
        hash.resize(32, 0);
        cipher.encrypt(verifier, {});
        cipher.encrypt(hash, {});
    } else {
        Secret base(crypto::hash(HashKind::Sha1, f.salt, password));
        Secret key(rc4Key(base.bytes, zero, f.keyBits));
        Rc4 rc4(key.bytes);
        rc4.apply(verifier);
        rc4.apply(hash);
    }
    f.encryptedVerifier = verifier;
    f.encryptedVerifierHash = hash;
    return info;
}

}  // namespace

std::unique_ptr<PageCipher> unlockOfficeEncryption(const OfficeEncryptionInfo& info, uint32_t databaseKey,
                                                   std::string_view password, const std::string& file) {
    Secret pw(crypto::passwordBytes(password));
    try {
        switch (info.scheme) {
            case OfficeScheme::Rc4CryptoApi:
                return unlockRc4(info, databaseKey, pw.bytes, file);
            case OfficeScheme::Standard:
                return unlockStandard(info, databaseKey, pw.bytes, file);
            case OfficeScheme::Agile:
                return unlockAgile(info, databaseKey, pw.bytes, file);
        }
    } catch (const std::runtime_error& e) {
        if (dynamic_cast<const JetError*>(&e)) throw;
        throw JetError(JetErrc::Corrupt, file, std::string("cannot decrypt the file: ") + e.what());
    }
    throw JetError(JetErrc::Unsupported, file, "unknown encryption scheme");
}

OfficeEncryptionInfo newOfficeEncryption(OfficeScheme scheme, std::string_view password, uint32_t spinCount) {
    Secret pw(crypto::passwordBytes(password));
    return scheme == OfficeScheme::Agile ? newAgile(pw.bytes, spinCount) : newCryptoApi(scheme, pw.bytes);
}

}  // namespace jet
