// Byte-level pieces of the TDS 7.x protocol for the fake server: packet framing,
// a little-endian writer for token streams and a bounds-checked reader.
//
// Only what a server needs: it reads whole client messages (one or more
// packets up to the end-of-message bit) and writes replies split into packets
// of the negotiated size. Token encodings follow TDS 7.2 and later (8-byte
// DONE row counts, 4-byte user types, ALL_HEADERS in SQL batches).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavro::fake {

using Bytes = std::vector<std::uint8_t>;

// Packet types of the TDS header.
enum class PacketType : std::uint8_t {
    SqlBatch = 0x01,
    Rpc = 0x03,
    TabularResult = 0x04,
    Attention = 0x06,
    TransactionManager = 0x0E,
    Login7 = 0x10,
    PreLogin = 0x12,
};

// One client message: the type of its packets and their payloads joined.
struct TdsMessage {
    std::uint8_t type = 0;
    Bytes payload;
};

// Raised by ByteReader when a message ends before a field it announces.
struct TdsFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads packets from a connected socket until one carries the end-of-message
// status; nullopt when the peer closed or the socket failed.
std::optional<TdsMessage> readMessage(int fd);

// Writes payload as packets of at most packetSize bytes (header included), the
// last one marked end-of-message. False when the socket failed.
bool writeMessage(int fd, PacketType type, const Bytes& payload, std::size_t packetSize, std::uint16_t spid);

// Appends little-endian integers and UTF-16LE strings.
class ByteWriter {
public:
    void u8(std::uint8_t v) { bytes_.push_back(v); }
    void u16(std::uint16_t v);
    void u16be(std::uint16_t v);
    void u32(std::uint32_t v);
    void u32be(std::uint32_t v);
    void u64(std::uint64_t v);
    void raw(const Bytes& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    void utf16(const std::u16string& s);
    // B_VARCHAR: one byte of length in characters, then the characters.
    void bVarchar(const std::u16string& s);
    // US_VARCHAR: two bytes of length in characters, then the characters.
    void usVarchar(const std::u16string& s);
    std::size_t size() const { return bytes_.size(); }
    void patchU16(std::size_t at, std::uint16_t v);
    const Bytes& bytes() const { return bytes_; }
    Bytes take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

// Reads fields of a message; every read past the end raises TdsFormatError.
class ByteReader {
public:
    explicit ByteReader(const Bytes& b) : bytes_(b) {}
    std::uint8_t u8();
    std::uint16_t u16();
    std::uint16_t u16be();
    std::uint32_t u32();
    void skip(std::size_t n);
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return bytes_.size() - pos_; }
    // UTF-16LE text of `chars` characters at byte offset `at` of the message.
    std::u16string utf16At(std::size_t at, std::size_t chars) const;
    Bytes bytesAt(std::size_t at, std::size_t count) const;

private:
    void need(std::size_t n) const;
    const Bytes& bytes_;
    std::size_t pos_ = 0;
};

}  // namespace kavro::fake
