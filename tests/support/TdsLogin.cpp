#include "tests/support/TdsLogin.h"

#include "tests/support/TdsText.h"

namespace kavro::fake {
namespace {

constexpr std::uint8_t kOptionVersion = 0x00;
constexpr std::uint8_t kOptionEncryption = 0x01;
constexpr std::uint8_t kOptionInstance = 0x02;
constexpr std::uint8_t kOptionThreadId = 0x03;
constexpr std::uint8_t kOptionMars = 0x04;
constexpr std::uint8_t kOptionTerminator = 0xFF;
constexpr std::uint8_t kFlagIntegratedSecurity = 0x80;  // OptionFlags2
constexpr std::size_t kLogin7FixedSize = 94;

struct Field {
    std::uint16_t offset;
    std::uint16_t chars;
};

Field field(const Bytes& payload, std::size_t at) {
    ByteReader r(payload);
    r.skip(at);
    Field f{r.u16(), 0};
    f.chars = r.u16();
    return f;
}

std::string text(const Bytes& payload, Field f) {
    ByteReader r(payload);
    return toUtf8(r.utf16At(f.offset, f.chars));
}

}  // namespace

ClientEncryption clientEncryption(const Bytes& prelogin) {
    ByteReader r(prelogin);
    for (;;) {
        std::uint8_t option = r.u8();
        if (option == kOptionTerminator) return ClientEncryption::NotSupported;
        std::uint16_t offset = r.u16be();
        std::uint16_t length = r.u16be();
        if (option == kOptionEncryption && length >= 1) {
            return static_cast<ClientEncryption>(r.bytesAt(offset, 1)[0] & 0x03);
        }
    }
}

Bytes preloginAnswer() {
    struct Option {
        std::uint8_t token;
        Bytes data;
    };
    const Option options[] = {
        {kOptionVersion, {16, 0, 0x07, 0xD0, 0, 0}},  // 16.0.2000
        {kOptionEncryption, {static_cast<std::uint8_t>(ClientEncryption::NotSupported)}},
        {kOptionInstance, {0}},
        {kOptionThreadId, {}},
        {kOptionMars, {0}},
    };
    ByteWriter w;
    std::uint16_t offset = static_cast<std::uint16_t>(std::size(options) * 5 + 1);
    for (const Option& o : options) {
        w.u8(o.token);
        w.u16be(offset);
        w.u16be(static_cast<std::uint16_t>(o.data.size()));
        offset = static_cast<std::uint16_t>(offset + o.data.size());
    }
    w.u8(kOptionTerminator);
    for (const Option& o : options) w.raw(o.data);
    return w.take();
}

std::uint8_t deobfuscatePasswordByte(std::uint8_t b) {
    std::uint8_t x = b ^ 0xA5;
    return static_cast<std::uint8_t>((x >> 4) | (x << 4));
}

LoginRecord decodeLogin7(const Bytes& payload) {
    if (payload.size() < kLogin7FixedSize) throw TdsFormatError("LOGIN7 record shorter than its fixed part");
    ByteReader r(payload);
    LoginRecord login;
    r.skip(4);  // total length
    login.tdsVersion = r.u32();
    login.packetSize = r.u32();
    r.skip(4 + 4 + 4 + 1);  // client program version, process id, connection id, OptionFlags1
    std::uint8_t optionFlags2 = r.u8();

    login.hostName = text(payload, field(payload, 36));
    login.userName = text(payload, field(payload, 40));
    Field password = field(payload, 44);
    Bytes obfuscated = r.bytesAt(password.offset, std::size_t{password.chars} * 2);
    for (std::uint8_t& b : obfuscated) b = deobfuscatePasswordByte(b);
    std::u16string clear;
    for (std::size_t i = 0; i + 1 < obfuscated.size(); i += 2)
        clear.push_back(static_cast<char16_t>(obfuscated[i] | (obfuscated[i + 1] << 8)));
    login.password = toUtf8(clear);
    login.appName = text(payload, field(payload, 48));
    login.serverName = text(payload, field(payload, 52));
    login.libraryName = text(payload, field(payload, 60));
    login.language = text(payload, field(payload, 64));
    login.database = text(payload, field(payload, 68));
    Field sspi = field(payload, 78);
    login.integratedSecurity = (optionFlags2 & kFlagIntegratedSecurity) != 0 || sspi.chars != 0;
    return login;
}

}  // namespace kavro::fake
