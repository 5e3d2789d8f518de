#include "jet/OfficeEncryptionInfo.h"

#include <algorithm>
#include <cstring>

#include "jet/AgileDescriptor.h"
#include "jet/JetError.h"

namespace jet {

namespace {

constexpr uint32_t kFlagCryptoApi = 0x04;
constexpr uint32_t kFlagExternal = 0x10;
constexpr uint32_t kFlagAes = 0x20;
constexpr uint32_t kAgileReserved = 0x40;
constexpr uint32_t kAlgRc4 = 0x6801;
constexpr uint32_t kAlgAes128 = 0x660E;
constexpr uint32_t kAlgAes192 = 0x660F;
constexpr uint32_t kAlgAes256 = 0x6610;
constexpr uint32_t kHashSha1 = 0x8004;
constexpr size_t kVerifierSize = 16;

// Reads little-endian fields from the block, failing as Corrupt at its end.
class Cursor {
public:
    Cursor(std::span<const uint8_t> b, const std::string& file) : b_(b), file_(file) {}
    uint32_t u32(const char* what) {
        auto s = take(4, what);
        return uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | uint32_t(s[3]) << 24;
    }
    uint16_t u16(const char* what) {
        auto s = take(2, what);
        return uint16_t(s[0] | s[1] << 8);
    }
    std::span<const uint8_t> take(size_t n, const char* what) {
        if (n > b_.size() - at_)
            throw JetError(JetErrc::Corrupt, file_,
                           std::string("the encryption header is cut short (") + what + " is missing)");
        auto s = b_.subspan(at_, n);
        at_ += n;
        return s;
    }
    std::span<const uint8_t> rest() {
        auto s = b_.subspan(at_);
        at_ = b_.size();
        return s;
    }

private:
    std::span<const uint8_t> b_;
    size_t at_ = 0;
    const std::string& file_;
};

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

CryptoApiFields readCryptoApi(Cursor& c, bool aes, const std::string& file) {
    CryptoApiFields f;
    uint32_t headerSize = c.u32("the header size");
    if (headerSize < 32 || headerSize > 1024)
        throw JetError(JetErrc::Corrupt, file,
                       "the encryption header has an impossible size of " + std::to_string(headerSize));
    Cursor h(c.take(headerSize, "the header"), file);
    f.flags = h.u32("the flags");
    h.u32("the extra size");
    f.algorithm = h.u32("the algorithm");
    f.hashAlgorithm = h.u32("the hash algorithm");
    f.keyBits = h.u32("the key size");
    f.providerType = h.u32("the provider type");
    h.u32("a reserved field");
    h.u32("a reserved field");
    auto name = h.rest();
    for (size_t i = 0; i + 1 < name.size(); i += 2) {
        char16_t u = char16_t(name[i] | name[i + 1] << 8);
        if (u == 0) break;
        f.provider += u;
    }
    if (f.flags & kFlagExternal)
        throw JetError(JetErrc::Unsupported, file, "the file is encrypted by an external provider, which is not supported");
    if (f.hashAlgorithm != 0 && f.hashAlgorithm != kHashSha1)
        throw JetError(JetErrc::Unsupported, file,
                       "the encryption header names the hash algorithm " + std::to_string(f.hashAlgorithm) +
                           ", which is not supported (only SHA-1)");
    if (aes) {
        if (f.algorithm == 0) f.algorithm = kAlgAes128;
        uint32_t want = f.algorithm == kAlgAes128 ? 128 : f.algorithm == kAlgAes192 ? 192 : f.algorithm == kAlgAes256 ? 256 : 0;
        if (want == 0)
            throw JetError(JetErrc::Unsupported, file,
                           "the encryption header names the algorithm " + std::to_string(f.algorithm) +
                               ", which is not supported with AES flags");
        if (f.keyBits == 0) f.keyBits = want;
        if (f.keyBits != want)
            throw JetError(JetErrc::Corrupt, file,
                           "the encryption header has an AES key of " + std::to_string(f.keyBits) + " bits");
    } else {
        if (f.algorithm != 0 && f.algorithm != kAlgRc4)
            throw JetError(JetErrc::Unsupported, file,
                           "the encryption header names the algorithm " + std::to_string(f.algorithm) +
                               ", which is not supported (only RC4)");
        f.algorithm = kAlgRc4;
        if (f.keyBits == 0) {
            std::u16string base = u" Base ";
            f.keyBits = f.provider.empty() || f.provider.find(base) != std::u16string::npos ? 40 : 128;
        }
        if (f.keyBits < 40 || f.keyBits > 128 || f.keyBits % 8 != 0)
            throw JetError(JetErrc::Corrupt, file,
                           "the encryption header has an RC4 key of " + std::to_string(f.keyBits) + " bits");
    }
    uint32_t saltSize = c.u32("the salt size");
    if (saltSize != 16)
        throw JetError(JetErrc::Corrupt, file,
                       "the encryption verifier has a salt of " + std::to_string(saltSize) + " bytes (16 expected)");
    auto salt = c.take(saltSize, "the salt");
    f.salt.assign(salt.begin(), salt.end());
    auto ev = c.take(kVerifierSize, "the verifier");
    f.encryptedVerifier.assign(ev.begin(), ev.end());
    f.verifierHashSize = c.u32("the verifier hash size");
    if (f.verifierHashSize != 20)
        throw JetError(JetErrc::Corrupt, file,
                       "the encryption verifier has a hash of " + std::to_string(f.verifierHashSize) +
                           " bytes (20 expected)");
    auto evh = c.take(aes ? 32 : 20, "the verifier hash");
    f.encryptedVerifierHash.assign(evh.begin(), evh.end());
    return f;
}

}  // namespace

OfficeEncryptionInfo OfficeEncryptionInfo::read(std::span<const uint8_t> page0, const std::string& file) {
    if (page0.size() < kOfficeInfoEnd) throw JetError(JetErrc::Truncated, file, "page 0 is incomplete");
    size_t length = page0[kOfficeInfoLengthOffset] | page0[kOfficeInfoLengthOffset + 1] << 8;
    if (length == 0)
        throw JetError(JetErrc::Corrupt, file, "the file is marked encrypted but page 0 describes no encryption");
    if (kOfficeInfoOffset + length > page0.size())
        throw JetError(JetErrc::Corrupt, file,
                       "the encryption header's length (" + std::to_string(length) + ") runs past page 0");
    Cursor c(page0.subspan(kOfficeInfoOffset, length), file);
    OfficeEncryptionInfo info;
    info.major = c.u16("the version");
    info.minor = c.u16("the version");
    const std::string version = std::to_string(info.major) + "." + std::to_string(info.minor);
    if (info.major == 4 && info.minor == 4) {
        info.scheme = OfficeScheme::Agile;
        if (c.u32("the reserved field") != kAgileReserved)
            throw JetError(JetErrc::Corrupt, file, "the Agile encryption header has an unexpected reserved value");
        info.agile = parseAgileDescriptor(c.rest(), file);
        return info;
    }
    if (info.minor == 2 && info.major >= 2 && info.major <= 4) {
        uint32_t flags = c.u32("the flags");
        if (!(flags & kFlagCryptoApi))
            throw JetError(JetErrc::Unsupported, file, "the encryption (version " + version + ") is not supported");
        const bool aes = flags & kFlagAes;
        info.scheme = aes ? OfficeScheme::Standard : OfficeScheme::Rc4CryptoApi;
        info.api = readCryptoApi(c, aes, file);
        return info;
    }
    if (info.major == 1 && info.minor == 1)
        throw JetError(JetErrc::Unsupported, file, "Office binary RC4 encryption (version 1.1) is not supported");
    throw JetError(JetErrc::Unsupported, file, "the encryption (version " + version + ") is not supported");
}

void OfficeEncryptionInfo::write(std::span<uint8_t> page0, const std::string& file) const {
    std::vector<uint8_t> out;
    put16(out, major);
    put16(out, minor);
    if (scheme == OfficeScheme::Agile) {
        put32(out, kAgileReserved);
        std::string xml = writeAgileDescriptor(agile);
        out.insert(out.end(), xml.begin(), xml.end());
    } else {
        const uint32_t flags = kFlagCryptoApi | (scheme == OfficeScheme::Standard ? kFlagAes : 0);
        put32(out, flags);
        std::vector<uint8_t> header;
        for (uint32_t v : {flags, 0u, api.algorithm, api.hashAlgorithm, api.keyBits, api.providerType, 0u, 0u})
            put32(header, v);
        for (char16_t u : api.provider) put16(header, uint16_t(u));
        put16(header, 0);
        put32(out, uint32_t(header.size()));
        out.insert(out.end(), header.begin(), header.end());
        put32(out, uint32_t(api.salt.size()));
        out.insert(out.end(), api.salt.begin(), api.salt.end());
        out.insert(out.end(), api.encryptedVerifier.begin(), api.encryptedVerifier.end());
        put32(out, api.verifierHashSize);
        out.insert(out.end(), api.encryptedVerifierHash.begin(), api.encryptedVerifierHash.end());
    }
    if (page0.size() < kOfficeInfoEnd || kOfficeInfoOffset + out.size() > kOfficeInfoEnd)
        throw JetError(JetErrc::Unsupported, file, "the encryption header does not fit on page 0");
    clear(page0);
    page0[kOfficeInfoLengthOffset] = uint8_t(out.size());
    page0[kOfficeInfoLengthOffset + 1] = uint8_t(out.size() >> 8);
    std::memcpy(page0.data() + kOfficeInfoOffset, out.data(), out.size());
}

void OfficeEncryptionInfo::clear(std::span<uint8_t> page0) {
    const size_t end = std::min(page0.size(), kOfficeInfoEnd);
    if (end > kOfficeInfoLengthOffset)
        std::fill(page0.begin() + kOfficeInfoLengthOffset, page0.begin() + end, uint8_t(0));
}

std::string OfficeEncryptionInfo::description() const {
    switch (scheme) {
        case OfficeScheme::Rc4CryptoApi:
            return "RC4 CryptoAPI encryption (" + std::to_string(api.keyBits) + "-bit key, SHA1)";
        case OfficeScheme::Standard:
            return "Standard encryption (AES-" + std::to_string(api.keyBits) + ", SHA1)";
        case OfficeScheme::Agile:
            return "Agile encryption (AES-" + std::to_string(agile.keyData.keyBits) + ", " +
                   std::string(crypto::hashName(agile.password.hash)) + ", " + std::to_string(agile.spinCount) +
                   " spins)";
    }
    return "Office encryption";
}

}  // namespace jet
