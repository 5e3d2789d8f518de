#include "tests/support/TdsTokens.h"

#include "tests/support/TdsText.h"

#include <charconv>
#include <stdexcept>

namespace kavro::fake {
namespace {

enum Token : std::uint8_t {
    kColMetadata = 0x81,
    kError = 0xAA,
    kInfo = 0xAB,
    kLoginAck = 0xAD,
    kRow = 0xD1,
    kEnvChange = 0xE3,
    kDone = 0xFD,
};

enum EnvChange : std::uint8_t { kDatabase = 1, kLanguage = 2, kPacketSize = 4, kCollation = 7 };

enum DoneStatus : std::uint16_t { kFinal = 0x00, kMore = 0x01, kDoneError = 0x02, kCount = 0x10, kAttention = 0x20 };

enum TypeCode : std::uint8_t { kIntN = 0x26, kBitN = 0x68, kNVarChar = 0xE7 };

constexpr std::uint16_t kSelectCommand = 0xC1;
constexpr std::uint16_t kNVarCharMaxBytes = 8000;
constexpr std::uint16_t kNullableFlag = 0x0001;
const Bytes kCollationBytes = {0x09, 0x04, 0xD0, 0x00, 0x34};  // SQL_Latin1_General_CP1_CI_AS

// Writes a token whose body starts with a two-byte length.
template <typename Body>
void lengthPrefixed(ByteWriter& w, std::uint8_t token, Body body) {
    w.u8(token);
    std::size_t at = w.size();
    w.u16(0);
    body();
    w.patchU16(at, static_cast<std::uint16_t>(w.size() - at - 2));
}

void envChange(ByteWriter& w, std::uint8_t type, const std::string& now, const std::string& before) {
    lengthPrefixed(w, kEnvChange, [&] {
        w.u8(type);
        w.bVarchar(toUtf16(now));
        w.bVarchar(toUtf16(before));
    });
}

void message(ByteWriter& w, std::uint8_t token, const ServerError& e, const std::string& serverName) {
    lengthPrefixed(w, token, [&] {
        w.u32(static_cast<std::uint32_t>(e.number));
        w.u8(e.state);
        w.u8(e.severity);
        w.usVarchar(toUtf16(e.message));
        w.bVarchar(toUtf16(serverName));
        w.bVarchar(u"");
        w.u32(1);  // line number
    });
}

void done(ByteWriter& w, std::uint16_t status, std::uint16_t command, std::uint64_t rowCount) {
    w.u8(kDone);
    w.u16(status);
    w.u16(command);
    w.u64(rowCount);
}

std::int64_t integerCell(const std::string& text, const std::string& column) {
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < INT32_MIN || v > INT32_MAX)
        throw std::invalid_argument("fake TDS reply: '" + text + "' is not an int for column " + column);
    return v;
}

void columnMetadata(ByteWriter& w, const std::vector<Column>& columns) {
    w.u8(kColMetadata);
    w.u16(static_cast<std::uint16_t>(columns.size()));
    for (const Column& c : columns) {
        w.u32(0);  // user type
        w.u16(kNullableFlag);
        switch (c.type) {
            case ColumnType::Int:
                w.u8(kIntN);
                w.u8(4);
                break;
            case ColumnType::Bit:
                w.u8(kBitN);
                w.u8(1);
                break;
            case ColumnType::NVarChar:
                w.u8(kNVarChar);
                w.u16(kNVarCharMaxBytes);
                w.raw(kCollationBytes);
                break;
        }
        w.bVarchar(toUtf16(c.name));
    }
}

void row(ByteWriter& w, const std::vector<Column>& columns, const std::vector<Cell>& cells) {
    if (cells.size() != columns.size())
        throw std::invalid_argument("fake TDS reply: a row's cell count differs from its columns");
    w.u8(kRow);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Column& c = columns[i];
        const Cell& cell = cells[i];
        switch (c.type) {
            case ColumnType::Int:
                if (!cell) {
                    w.u8(0);
                    break;
                }
                w.u8(4);
                w.u32(static_cast<std::uint32_t>(integerCell(*cell, c.name)));
                break;
            case ColumnType::Bit:
                if (!cell) {
                    w.u8(0);
                    break;
                }
                w.u8(1);
                w.u8(integerCell(*cell, c.name) != 0 ? 1 : 0);
                break;
            case ColumnType::NVarChar: {
                if (!cell) {
                    w.u16(0xFFFF);
                    break;
                }
                std::u16string s = toUtf16(*cell);
                if (s.size() * 2 > kNVarCharMaxBytes)
                    throw std::invalid_argument("fake TDS reply: text longer than 4000 characters in column " + c.name);
                w.u16(static_cast<std::uint16_t>(s.size() * 2));
                w.utf16(s);
                break;
            }
        }
    }
}

}  // namespace

Bytes encodeLoginAccepted(const LoginAnswer& answer) {
    ByteWriter w;
    const std::string database = answer.database.empty() ? "master" : answer.database;
    envChange(w, kDatabase, database, "master");
    message(w, kInfo, {5701, 2, 0, "Changed database context to '" + database + "'."}, answer.serverName);
    lengthPrefixed(w, kEnvChange, [&] {
        w.u8(kCollation);
        w.u8(static_cast<std::uint8_t>(kCollationBytes.size()));
        w.raw(kCollationBytes);
        w.u8(0);
    });
    envChange(w, kLanguage, "us_english", "");
    message(w, kInfo, {5703, 1, 0, "Changed language setting to us_english."}, answer.serverName);
    lengthPrefixed(w, kLoginAck, [&] {
        w.u8(1);  // SQL_TSQL
        w.u32be(answer.tdsVersion);
        w.bVarchar(u"Microsoft SQL Server");
        w.u32be(0x10000FA0);  // 16.0.4000
    });
    std::string size = std::to_string(answer.packetSize);
    envChange(w, kPacketSize, size, size);
    done(w, kFinal, 0, 0);
    return w.take();
}

Bytes encodeLoginRefused(const ServerError& error, const std::string& serverName) {
    ByteWriter w;
    message(w, kError, error, serverName);
    done(w, kDoneError, 0, 0);
    return w.take();
}

Bytes encodeReply(const Reply& reply, const std::string& serverName) {
    ByteWriter w;
    for (const ResultSet& r : reply.results) {
        columnMetadata(w, r.columns);
        for (const auto& cells : r.rows) row(w, r.columns, cells);
        bool last = &r == &reply.results.back() && !reply.error;
        done(w, static_cast<std::uint16_t>(kCount | (last ? 0 : kMore)), kSelectCommand, r.rows.size());
    }
    if (reply.error) {
        message(w, kError, *reply.error, serverName);
        done(w, kDoneError, 0, 0);
    } else if (reply.results.empty()) {
        done(w, reply.rowCount ? kCount : kFinal, 0, reply.rowCount.value_or(0));
    }
    return w.take();
}

Bytes encodeTransactionReply(std::uint16_t requestType) {
    // ENVCHANGE 8 begins a transaction (its new value the descriptor), 9 and
    // 10 end it (their old value the descriptor).
    constexpr std::uint16_t kBegin = 5, kCommit = 7;
    const Bytes descriptor = {1, 0, 0, 0, 0, 0, 0, 0};
    ByteWriter w;
    lengthPrefixed(w, kEnvChange, [&] {
        const bool begin = requestType == kBegin;
        w.u8(begin ? 8 : requestType == kCommit ? 9 : 10);
        w.u8(begin ? 8 : 0);
        if (begin)
            for (std::uint8_t b : descriptor) w.u8(b);
        w.u8(begin ? 0 : 8);
        if (!begin)
            for (std::uint8_t b : descriptor) w.u8(b);
    });
    done(w, kFinal, 0, 0);
    return w.take();
}

Bytes encodeAttentionAck() {
    ByteWriter w;
    done(w, kAttention, 0, 0);
    return w.take();
}

}  // namespace kavro::fake
