#include "tests/support/TdsWire.h"

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace kavro::fake {
namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::uint8_t kEndOfMessage = 0x01;

bool readExactly(int fd, std::uint8_t* to, std::size_t n) {
    while (n > 0) {
        ssize_t got = ::recv(fd, to, n, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        to += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool writeAll(int fd, const std::uint8_t* from, std::size_t n) {
    while (n > 0) {
        ssize_t put = ::send(fd, from, n, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        from += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace

std::optional<TdsMessage> readMessage(int fd) {
    TdsMessage message;
    for (;;) {
        std::uint8_t header[kHeaderSize];
        if (!readExactly(fd, header, kHeaderSize)) return std::nullopt;
        std::size_t length = (std::size_t{header[2]} << 8) | header[3];
        if (length < kHeaderSize) return std::nullopt;
        message.type = header[0];
        std::size_t body = length - kHeaderSize;
        std::size_t at = message.payload.size();
        message.payload.resize(at + body);
        if (body > 0 && !readExactly(fd, message.payload.data() + at, body)) return std::nullopt;
        if (header[1] & kEndOfMessage) return message;
    }
}

bool writeMessage(int fd, PacketType type, const Bytes& payload, std::size_t packetSize, std::uint16_t spid) {
    const std::size_t chunk = packetSize - kHeaderSize;
    std::size_t at = 0;
    std::uint8_t packetId = 1;
    Bytes packet;
    do {
        std::size_t n = std::min(chunk, payload.size() - at);
        bool last = at + n == payload.size();
        std::size_t length = n + kHeaderSize;
        packet.assign({static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(last ? kEndOfMessage : 0),
                       static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length),
                       static_cast<std::uint8_t>(spid >> 8), static_cast<std::uint8_t>(spid), packetId++, 0});
        packet.insert(packet.end(), payload.begin() + static_cast<std::ptrdiff_t>(at),
                      payload.begin() + static_cast<std::ptrdiff_t>(at + n));
        if (!writeAll(fd, packet.data(), packet.size())) return false;
        at += n;
    } while (at < payload.size());
    return true;
}

void ByteWriter::u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::u16be(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v >> 8));
    u8(static_cast<std::uint8_t>(v));
}

void ByteWriter::u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v));
    u16(static_cast<std::uint16_t>(v >> 16));
}

void ByteWriter::u32be(std::uint32_t v) {
    u16be(static_cast<std::uint16_t>(v >> 16));
    u16be(static_cast<std::uint16_t>(v));
}

void ByteWriter::u64(std::uint64_t v) {
    u32(static_cast<std::uint32_t>(v));
    u32(static_cast<std::uint32_t>(v >> 32));
}

void ByteWriter::utf16(const std::u16string& s) {
    for (char16_t c : s) u16(static_cast<std::uint16_t>(c));
}

void ByteWriter::bVarchar(const std::u16string& s) {
    if (s.size() > 0xFF) throw std::length_error("B_VARCHAR longer than 255 characters");
    u8(static_cast<std::uint8_t>(s.size()));
    utf16(s);
}

void ByteWriter::usVarchar(const std::u16string& s) {
    if (s.size() > 0xFFFF) throw std::length_error("US_VARCHAR longer than 65535 characters");
    u16(static_cast<std::uint16_t>(s.size()));
    utf16(s);
}

void ByteWriter::patchU16(std::size_t at, std::uint16_t v) {
    bytes_.at(at) = static_cast<std::uint8_t>(v);
    bytes_.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

void ByteReader::need(std::size_t n) const {
    if (bytes_.size() - pos_ < n) throw TdsFormatError("TDS message ends inside a field");
}

std::uint8_t ByteReader::u8() {
    need(1);
    return bytes_[pos_++];
}

std::uint16_t ByteReader::u16() {
    std::uint16_t lo = u8();
    return static_cast<std::uint16_t>(lo | (u8() << 8));
}

std::uint16_t ByteReader::u16be() {
    std::uint16_t hi = u8();
    return static_cast<std::uint16_t>((hi << 8) | u8());
}

std::uint32_t ByteReader::u32() {
    std::uint32_t lo = u16();
    return lo | (std::uint32_t{u16()} << 16);
}

void ByteReader::skip(std::size_t n) {
    need(n);
    pos_ += n;
}

std::u16string ByteReader::utf16At(std::size_t at, std::size_t chars) const {
    if (at > bytes_.size() || (bytes_.size() - at) / 2 < chars)
        throw TdsFormatError("TDS string lies outside its message");
    std::u16string s(chars, u'\0');
    for (std::size_t i = 0; i < chars; ++i)
        s[i] = static_cast<char16_t>(bytes_[at + 2 * i] | (bytes_[at + 2 * i + 1] << 8));
    return s;
}

Bytes ByteReader::bytesAt(std::size_t at, std::size_t count) const {
    if (at > bytes_.size() || bytes_.size() - at < count) throw TdsFormatError("TDS field lies outside its message");
    return Bytes(bytes_.begin() + static_cast<std::ptrdiff_t>(at),
                 bytes_.begin() + static_cast<std::ptrdiff_t>(at + count));
}

}  // namespace kavro::fake
