// The two messages of a TDS 7.x login as the fake server sees them: the
// PRELOGIN exchange (the server never offers encryption, so the client goes on
// in plain TCP or gives up when it demands TLS) and the LOGIN7 record, decoded
// with its password de-obfuscated.
#pragma once

#include "tests/support/TdsWire.h"

#include <cstdint>
#include <string>

namespace kavro::fake {

// What a client sent in its LOGIN7 record, as UTF-8.
struct LoginRecord {
    std::uint32_t tdsVersion = 0;  // as the client sent it, e.g. 0x74000004 for 7.4
    std::uint32_t packetSize = 0;
    std::string hostName;
    std::string userName;
    std::string password;  // de-obfuscated
    std::string appName;
    std::string serverName;
    std::string libraryName;
    std::string language;
    std::string database;
    bool integratedSecurity = false;  // fIntSecurity set or an SSPI blob present
};

// Encryption byte the client put in its PRELOGIN.
enum class ClientEncryption : std::uint8_t { Off = 0, On = 1, NotSupported = 2, Required = 3 };

// Reads the client's PRELOGIN; raises TdsFormatError when it is malformed.
ClientEncryption clientEncryption(const Bytes& prelogin);

// The server's PRELOGIN answer: version, encryption not supported, no MARS.
Bytes preloginAnswer();

// Decodes a LOGIN7 record; raises TdsFormatError when it is malformed.
LoginRecord decodeLogin7(const Bytes& payload);

// Undoes the LOGIN7 password obfuscation of one byte (swap the nibbles, XOR 0xA5).
std::uint8_t deobfuscatePasswordByte(std::uint8_t b);

}  // namespace kavro::fake
