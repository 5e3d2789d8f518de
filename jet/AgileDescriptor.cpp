#include "jet/AgileDescriptor.h"

#include <expat.h>
#include <openssl/evp.h>

#include <charconv>
#include <map>
#include <optional>
#include <string_view>

#include "jet/JetError.h"

namespace jet {

namespace {

constexpr std::string_view kEncryptionNs = "http://schemas.microsoft.com/office/2006/encryption";
constexpr std::string_view kPasswordNs = "http://schemas.microsoft.com/office/2006/keyEncryptor/password";
constexpr std::string_view kCertificateNs = "http://schemas.microsoft.com/office/2006/keyEncryptor/certificate";
constexpr uint32_t kMaxSaltSize = 64;

using Attributes = std::map<std::string, std::string>;

// What the parse collects: the attributes of the elements it needs.
struct Collected {
    int depth = 0;
    bool sawRoot = false;
    bool doctype = false;
    std::optional<Attributes> keyData;
    std::optional<Attributes> passwordKey;
    std::string currentEncryptorUri;
    int encryptors = 0;
    bool certificateEncryptor = false;
    std::string problem;
};

Attributes attributesOf(const XML_Char** atts) {
    Attributes out;
    for (int i = 0; atts[i] && atts[i + 1]; i += 2) out[atts[i]] = atts[i + 1];
    return out;
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** atts) {
    auto& c = *static_cast<Collected*>(data);
    std::string_view n(name);
    ++c.depth;
    if (c.depth == 1) {
        c.sawRoot = true;
        if (n != std::string(kEncryptionNs) + "|encryption") c.problem = "the root element is not <encryption>";
        return;
    }
    if (n == std::string(kEncryptionNs) + "|keyData" && c.depth == 2) {
        if (c.keyData) c.problem = "<keyData> appears twice";
        c.keyData = attributesOf(atts);
    } else if (n == std::string(kEncryptionNs) + "|keyEncryptor") {
        ++c.encryptors;
        Attributes a = attributesOf(atts);
        c.currentEncryptorUri = a.count("uri") ? a["uri"] : "";
        if (c.currentEncryptorUri == kCertificateNs) c.certificateEncryptor = true;
    } else if (n == std::string(kPasswordNs) + "|encryptedKey") {
        if (c.currentEncryptorUri != kPasswordNs) {
            c.problem = "a password key sits in a key encryptor of another kind";
        } else {
            if (c.passwordKey) c.problem = "there are two password key encryptors";
            c.passwordKey = attributesOf(atts);
        }
    }
}

void XMLCALL onEnd(void* data, const XML_Char*) {
    --static_cast<Collected*>(data)->depth;
}

void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<Collected*>(data)->doctype = true;
}

class Reader {
public:
    Reader(const Attributes& a, std::string element, const std::string& file)
        : a_(a), element_(std::move(element)), file_(file) {}

    const std::string& text(const std::string& name) const {
        auto it = a_.find(name);
        if (it == a_.end()) fail(JetErrc::Corrupt, "has no " + name);
        return it->second;
    }

    uint32_t number(const std::string& name, uint32_t min, uint32_t max) const {
        const std::string& s = text(name);
        uint64_t v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec != std::errc() || end != s.data() + s.size() || s.empty())
            fail(JetErrc::Corrupt, "has a " + name + " that is not a number");
        if (v < min || v > max)
            fail(name == "spinCount" ? JetErrc::Unsupported : JetErrc::Corrupt,
                 "has a " + name + " of " + s + " (allowed: " + std::to_string(min) + " to " + std::to_string(max) + ")");
        return uint32_t(v);
    }

    crypto::Bytes base64(const std::string& name) const {
        std::string s;
        for (char ch : text(name))
            if (ch != ' ' && ch != '\n' && ch != '\r' && ch != '\t') s += ch;
        if (s.empty() || s.size() % 4 != 0) fail(JetErrc::Corrupt, "has a " + name + " that is not base64");
        crypto::Bytes out(s.size() / 4 * 3);
        int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(s.data()), int(s.size()));
        if (n < 0) fail(JetErrc::Corrupt, "has a " + name + " that is not base64");
        size_t pad = s.back() == '=' ? (s[s.size() - 2] == '=' ? 2 : 1) : 0;
        out.resize(size_t(n) - pad);
        return out;
    }

    crypto::HashKind hash() const {
        const std::string& s = text("hashAlgorithm");
        for (auto k : {crypto::HashKind::Sha1, crypto::HashKind::Sha256, crypto::HashKind::Sha384,
                       crypto::HashKind::Sha512})
            if (s == crypto::hashName(k)) return k;
        fail(JetErrc::Unsupported, "names the hash algorithm '" + s + "', which is not supported");
    }

    AgileCipherParams cipherParams() const {
        AgileCipherParams p;
        if (text("cipherAlgorithm") != "AES")
            fail(JetErrc::Unsupported,
                 "names the cipher '" + text("cipherAlgorithm") + "', which is not supported (only AES)");
        if (text("cipherChaining") != "ChainingModeCBC")
            fail(JetErrc::Unsupported,
                 "names the chaining '" + text("cipherChaining") + "', which is not supported (only CBC)");
        p.keyBits = number("keyBits", 128, 256);
        if (p.keyBits != 128 && p.keyBits != 192 && p.keyBits != 256)
            fail(JetErrc::Corrupt, "has an AES key of " + std::to_string(p.keyBits) + " bits");
        p.blockSize = number("blockSize", 16, 16);
        p.hash = hash();
        if (number("hashSize", 1, 64) != crypto::hashSize(p.hash))
            fail(JetErrc::Corrupt, "has a hashSize that does not match its hash algorithm");
        p.saltSize = number("saltSize", 1, kMaxSaltSize);
        p.salt = base64("saltValue");
        if (p.salt.size() != p.saltSize)
            fail(JetErrc::Corrupt, "has a salt of " + std::to_string(p.salt.size()) + " bytes where saltSize says " +
                                       std::to_string(p.saltSize));
        return p;
    }

    // A value encrypted in whole blocks, long enough for `plain` bytes.
    crypto::Bytes encrypted(const std::string& name, size_t plain, uint32_t block) const {
        crypto::Bytes b = base64(name);
        size_t want = (plain + block - 1) / block * block;
        if (b.size() != want)
            fail(JetErrc::Corrupt, "has a " + name + " of " + std::to_string(b.size()) + " bytes where " +
                                       std::to_string(want) + " are needed");
        return b;
    }

    [[noreturn]] void fail(JetErrc code, const std::string& what) const {
        throw JetError(code, file_, "the encryption descriptor's <" + element_ + "> " + what);
    }

private:
    const Attributes& a_;
    std::string element_;
    const std::string& file_;
};

std::string base64Text(const crypto::Bytes& b) {
    std::string out(4 * ((b.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), b.data(), int(b.size()));
    out.resize(size_t(n));
    return out;
}

std::string paramsText(const AgileCipherParams& p) {
    return "saltSize=\"" + std::to_string(p.saltSize) + "\" blockSize=\"" + std::to_string(p.blockSize) +
           "\" keyBits=\"" + std::to_string(p.keyBits) + "\" hashSize=\"" + std::to_string(crypto::hashSize(p.hash)) +
           "\" cipherAlgorithm=\"AES\" cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"" +
           std::string(crypto::hashName(p.hash)) + "\" saltValue=\"" + base64Text(p.salt) + "\"";
}

}  // namespace

AgileFields parseAgileDescriptor(std::span<const uint8_t> xml, const std::string& file) {
    Collected c;
    XML_Parser parser = XML_ParserCreateNS(nullptr, '|');
    if (!parser) throw JetError(JetErrc::Io, file, "cannot start the XML parser");
    XML_SetUserData(parser, &c);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetStartDoctypeDeclHandler(parser, onDoctype);
    const bool wellFormed =
        XML_Parse(parser, reinterpret_cast<const char*>(xml.data()), int(xml.size()), XML_TRUE) == XML_STATUS_OK;
    std::string error = wellFormed ? "" : XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
    if (c.doctype)
        throw JetError(JetErrc::Corrupt, file, "the encryption descriptor has a document type declaration");
    if (!wellFormed)
        throw JetError(JetErrc::Corrupt, file, "the encryption descriptor is not well-formed XML (" + error + ")");
    if (!c.problem.empty()) throw JetError(JetErrc::Corrupt, file, "the encryption descriptor is damaged: " + c.problem);
    if (!c.keyData) throw JetError(JetErrc::Corrupt, file, "the encryption descriptor has no <keyData>");
    if (!c.passwordKey) {
        if (c.certificateEncryptor)
            throw JetError(JetErrc::Unsupported, file,
                           "the file is encrypted for a certificate; only password encryption is supported");
        throw JetError(JetErrc::Corrupt, file, "the encryption descriptor has no password key encryptor");
    }

    AgileFields f;
    Reader data(*c.keyData, "keyData", file);
    f.keyData = data.cipherParams();
    Reader key(*c.passwordKey, "p:encryptedKey", file);
    f.password = key.cipherParams();
    f.spinCount = key.number("spinCount", 0, kMaxSpinCount);
    f.encryptedVerifierHashInput = key.encrypted("encryptedVerifierHashInput", f.password.saltSize, 16);
    f.encryptedVerifierHashValue =
        key.encrypted("encryptedVerifierHashValue", crypto::hashSize(f.password.hash), 16);
    f.encryptedKeyValue = key.encrypted("encryptedKeyValue", f.keyData.keyBits / 8, 16);
    return f;
}

std::string writeAgileDescriptor(const AgileFields& f) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<encryption xmlns=\"" +
           std::string(kEncryptionNs) + "\" xmlns:p=\"" + std::string(kPasswordNs) + "\"><keyData " +
           paramsText(f.keyData) + "/><keyEncryptors><keyEncryptor uri=\"" + std::string(kPasswordNs) +
           "\"><p:encryptedKey spinCount=\"" + std::to_string(f.spinCount) + "\" " + paramsText(f.password) +
           " encryptedVerifierHashInput=\"" + base64Text(f.encryptedVerifierHashInput) +
           "\" encryptedVerifierHashValue=\"" + base64Text(f.encryptedVerifierHashValue) +
           "\" encryptedKeyValue=\"" + base64Text(f.encryptedKeyValue) +
           "\"/></keyEncryptor></keyEncryptors></encryption>";
}

}  // namespace jet
