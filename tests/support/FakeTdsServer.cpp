#include "tests/support/FakeTdsServer.h"

#include "tests/support/LoopbackSocket.h"
#include "tests/support/TdsText.h"
#include "tests/support/TdsTokens.h"

#include <algorithm>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kavro::fake {
namespace {

constexpr std::uint16_t kSpid = 53;
constexpr std::uint32_t kTds72 = 0x72090002;
constexpr std::uint32_t kTds74 = 0x74000004;
constexpr std::size_t kPreloginPacketSize = 4096;

// The SQL text of a batch: UTF-16LE after the ALL_HEADERS block.
std::u16string batchText(const Bytes& payload) {
    ByteReader r(payload);
    std::uint32_t headers = r.u32();
    if (headers < 4 || headers > payload.size()) throw TdsFormatError("SQL batch with a bad ALL_HEADERS length");
    std::size_t bytes = payload.size() - headers;
    if (bytes % 2 != 0) throw TdsFormatError("SQL batch text of an odd number of bytes");
    return r.utf16At(headers, bytes / 2);
}

}  // namespace

FakeTdsServer::FakeTdsServer() : FakeTdsServer(Options{}) {}

FakeTdsServer::FakeTdsServer(Options options) : options_(std::move(options)) {
    listenFd_ = listenOnLoopback(options_.port, port_);
    wakeFd_ = makeWakeFd();
    lastActivity_ = std::chrono::steady_clock::now();
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

FakeTdsServer::~FakeTdsServer() {
    stop();
}

void FakeTdsServer::stop() {
    stopping_ = true;
    wake(wakeFd_);
    acceptThread_.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        for (int fd : connectionFds_) ::shutdown(fd, SHUT_RDWR);
        threads.swap(connectionThreads_);
    }
    for (std::thread& t : threads) t.join();
    ::close(listenFd_);
    ::close(wakeFd_);
}

void FakeTdsServer::acceptLoop() {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    while (!stopping_) {
        if (::poll(fds, 2, -1) < 0) continue;
        if (stopping_) break;
        if (!(fds[0].revents & POLLIN)) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        touch();
        std::lock_guard lock(mutex_);
        connectionFds_.push_back(fd);
        connectionThreads_.emplace_back([this, fd] { serve(fd); });
    }
}

void FakeTdsServer::touch() {
    std::lock_guard lock(mutex_);
    lastActivity_ = std::chrono::steady_clock::now();
}

bool FakeTdsServer::login(int fd, std::uint32_t& tdsVersion, std::size_t& packetSize) {
    auto prelogin = readMessage(fd);
    if (!prelogin || prelogin->type != static_cast<std::uint8_t>(PacketType::PreLogin)) return false;
    clientEncryption(prelogin->payload);
    if (!writeMessage(fd, PacketType::TabularResult, preloginAnswer(), kPreloginPacketSize, kSpid)) return false;

    auto login7 = readMessage(fd);
    if (!login7 || login7->type != static_cast<std::uint8_t>(PacketType::Login7)) return false;
    touch();
    LoginRecord record = decodeLogin7(login7->payload);
    std::optional<ServerError> refusal;
    {
        std::lock_guard lock(mutex_);
        logins_.push_back(record);
        refusal = loginError_;
    }
    if (!refusal && record.tdsVersion < kTds72)
        refusal = ServerError{4002, 1, 16, "This server speaks TDS 7.2 or later only."};
    if (refusal) {
        writeMessage(fd, PacketType::TabularResult, encodeLoginRefused(*refusal, options_.serverName),
                     kPreloginPacketSize, kSpid);
        return false;
    }
    tdsVersion = std::min(record.tdsVersion, kTds74);
    packetSize = std::clamp<std::size_t>(record.packetSize == 0 ? 4096 : record.packetSize, 512, 32767);
    LoginAnswer answer{tdsVersion, options_.serverName, record.database, static_cast<std::uint32_t>(packetSize)};
    return writeMessage(fd, PacketType::TabularResult, encodeLoginAccepted(answer), kPreloginPacketSize, kSpid);
}

void FakeTdsServer::serve(int fd) {
    try {
        std::uint32_t tdsVersion = 0;
        std::size_t packetSize = 0;
        if (login(fd, tdsVersion, packetSize)) {
            while (auto message = readMessage(fd)) {
                touch();
                Bytes answer;
                if (message->type == static_cast<std::uint8_t>(PacketType::SqlBatch)) {
                    std::u16string text = batchText(message->payload);
                    {
                        std::lock_guard lock(mutex_);
                        batches_.push_back(text);
                    }
                    try {
                        answer = encodeReply(replyFor(text), options_.serverName);
                    } catch (const std::invalid_argument& e) {
                        answer = encodeReply(Reply::failure({50000, 1, 16, e.what()}), options_.serverName);
                    }
                } else if (message->type == static_cast<std::uint8_t>(PacketType::TransactionManager)) {
                    // ALL_HEADERS (its total length first), then the request type.
                    const Bytes& p = message->payload;
                    std::size_t at = p.size() >= 4 ? (p[0] | p[1] << 8 | p[2] << 16 | std::size_t(p[3]) << 24) : 0;
                    const std::uint16_t request = at + 2 <= p.size() ? std::uint16_t(p[at] | p[at + 1] << 8) : 0;
                    {
                        std::lock_guard lock(mutex_);
                        batches_.push_back(request == 5   ? u"BEGIN TRANSACTION"
                                           : request == 7 ? u"COMMIT TRANSACTION"
                                                          : u"ROLLBACK TRANSACTION");
                    }
                    answer = encodeTransactionReply(request);
                } else if (message->type == static_cast<std::uint8_t>(PacketType::Attention)) {
                    answer = encodeAttentionAck();
                } else {
                    answer = encodeReply(Reply::failure({50000, 1, 16, "This server answers SQL batches only."}),
                                         options_.serverName);
                }
                if (!writeMessage(fd, PacketType::TabularResult, answer, packetSize, kSpid)) break;
            }
        }
    } catch (const TdsFormatError&) {
        // A malformed message ends the connection, as a real server would.
    }
    std::lock_guard lock(mutex_);
    connectionFds_.erase(std::remove(connectionFds_.begin(), connectionFds_.end(), fd), connectionFds_.end());
    ::close(fd);
}

Reply FakeTdsServer::replyFor(const std::u16string& batch) const {
    std::lock_guard lock(mutex_);
    for (auto rule = rules_.rbegin(); rule != rules_.rend(); ++rule) {
        if (batch.find(toUtf16(rule->fragment)) != std::u16string::npos) return rule->reply;
    }
    return defaultReply_;
}

void FakeTdsServer::answer(std::string fragment, Reply reply) {
    std::lock_guard lock(mutex_);
    rules_.push_back({std::move(fragment), std::move(reply)});
}

void FakeTdsServer::setDefaultReply(Reply reply) {
    std::lock_guard lock(mutex_);
    defaultReply_ = std::move(reply);
}

void FakeTdsServer::refuseLogins(std::optional<ServerError> error) {
    std::lock_guard lock(mutex_);
    loginError_ = std::move(error);
}

std::vector<LoginRecord> FakeTdsServer::logins() const {
    std::lock_guard lock(mutex_);
    return logins_;
}

std::vector<std::u16string> FakeTdsServer::batchesUtf16() const {
    std::lock_guard lock(mutex_);
    return batches_;
}

std::vector<std::string> FakeTdsServer::batches() const {
    std::vector<std::string> out;
    for (const std::u16string& b : batchesUtf16()) out.push_back(toUtf8(b));
    return out;
}

std::size_t FakeTdsServer::countBatches(const std::string& fragment) const {
    std::u16string needle = toUtf16(fragment);
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(batches_.begin(), batches_.end(), [&](const std::u16string& b) {
        return b.find(needle) != std::u16string::npos;
    }));
}

std::chrono::steady_clock::time_point FakeTdsServer::lastActivity() const {
    std::lock_guard lock(mutex_);
    return lastActivity_;
}

}  // namespace kavro::fake
