#include "mssql/SsrpResponse.h"

#include "mssql/TextUtil.h"

#include <string_view>

namespace kavro::mssql {
namespace {

constexpr std::uint8_t kServerResponse = 0x05;
constexpr std::size_t kHeaderSize = 3;

bool isUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 4;
        if (extra == 4 || s.size() - i - 1 < extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += extra + 1;
    }
    return true;
}

// The answer's text is in the server's code page; names are ASCII as a rule.
// Bytes that do not form UTF-8 are read as Latin-1 so that no byte is lost.
std::string textOf(std::span<const std::uint8_t> bytes) {
    std::string raw(bytes.begin(), bytes.end());
    if (isUtf8(raw)) return raw;
    std::string latin1;
    for (unsigned char c : raw) {
        if (c < 0x80) {
            latin1 += static_cast<char>(c);
        } else {
            latin1 += static_cast<char>(0xC0 | (c >> 6));
            latin1 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return latin1;
}

}  // namespace

std::string SsrpInstance::dataSourceName() const {
    if (instanceName.empty() || equalsIgnoringCase(instanceName, "MSSQLSERVER")) return serverName;
    return serverName + "\\" + instanceName;
}

std::vector<SsrpInstance> parseSsrpResponse(std::span<const std::uint8_t> datagram) {
    std::vector<SsrpInstance> out;
    if (datagram.size() < kHeaderSize || datagram[0] != kServerResponse) return out;
    std::size_t size = datagram[1] | (std::size_t{datagram[2]} << 8);
    if (size > datagram.size() - kHeaderSize) return out;
    const std::string text = textOf(datagram.subspan(kHeaderSize, size));

    SsrpInstance current;
    bool any = false;
    auto finish = [&] {
        if (any && !current.serverName.empty() && !current.instanceName.empty()) out.push_back(current);
        current = SsrpInstance{};
        any = false;
    };
    std::string_view rest(text);
    while (!rest.empty()) {
        std::size_t keyEnd = rest.find(';');
        std::string_view key = rest.substr(0, keyEnd);
        if (keyEnd == std::string_view::npos) break;  // a key without a value: truncated record
        rest.remove_prefix(keyEnd + 1);
        if (key.empty()) {  // ";;" ends a record
            finish();
            continue;
        }
        std::size_t valueEnd = rest.find(';');
        if (valueEnd == std::string_view::npos) break;
        std::string_view value = rest.substr(0, valueEnd);
        rest.remove_prefix(valueEnd + 1);
        any = true;
        if (equalsIgnoringCase(key, "ServerName"))
            current.serverName = std::string(value);
        else if (equalsIgnoringCase(key, "InstanceName"))
            current.instanceName = std::string(value);
        else if (equalsIgnoringCase(key, "Version"))
            current.version = std::string(value);
        else if (equalsIgnoringCase(key, "IsClustered"))
            current.clustered = equalsIgnoringCase(value, "Yes");
        else if (equalsIgnoringCase(key, "tcp"))
            current.tcpPort = parsePort(value);
    }
    return out;
}

}  // namespace kavro::mssql
