#include "tests/support/FakeSsrpResponder.h"

#include "tests/support/LoopbackSocket.h"

#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kavro::fake {
namespace {

constexpr std::uint8_t kBroadcastEx = 0x02;
constexpr std::uint8_t kUnicastEx = 0x03;
constexpr std::uint8_t kUnicastInstance = 0x04;
constexpr std::uint8_t kServerResponse = 0x05;

}  // namespace

std::string browserRecord(const BrowserInstance& i) {
    std::string r =
        "ServerName;" + i.serverName + ";InstanceName;" + i.instanceName + ";IsClustered;No;Version;" + i.version + ";";
    if (i.tcpPort) r += "tcp;" + std::to_string(*i.tcpPort) + ";";
    return r + ";";
}

Bytes browserResponse(const std::string& data) {
    ByteWriter w;
    w.u8(kServerResponse);
    w.u16(static_cast<std::uint16_t>(data.size()));
    for (char c : data) w.u8(static_cast<std::uint8_t>(c));
    return w.take();
}

FakeSsrpResponder::FakeSsrpResponder(std::vector<BrowserInstance> instances, std::uint16_t port)
    : instances_(std::move(instances)) {
    fd_ = bindUdpOnLoopback(port, port_);
    wakeFd_ = makeWakeFd();
    thread_ = std::thread([this] { run(); });
}

FakeSsrpResponder::~FakeSsrpResponder() {
    stopping_ = true;
    wake(wakeFd_);
    thread_.join();
    ::close(fd_);
    ::close(wakeFd_);
}

void FakeSsrpResponder::addRawDatagram(Bytes datagram) {
    std::lock_guard lock(mutex_);
    extra_.push_back(std::move(datagram));
}

void FakeSsrpResponder::setDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    delay_ = delay;
}

void FakeSsrpResponder::setSilent(bool silent) {
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

std::vector<Bytes> FakeSsrpResponder::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<Bytes> FakeSsrpResponder::answersTo(const Bytes& request) const {
    std::vector<Bytes> out;
    if (request.empty()) return out;
    if (request[0] == kBroadcastEx || request[0] == kUnicastEx) {
        std::string data;
        for (const BrowserInstance& i : instances_) data += browserRecord(i);
        out.push_back(browserResponse(data));
        out.insert(out.end(), extra_.begin(), extra_.end());
    } else if (request[0] == kUnicastInstance) {
        std::string wanted(request.begin() + 1, request.end());
        wanted = wanted.substr(0, wanted.find('\0'));
        for (const BrowserInstance& i : instances_) {
            if (::strcasecmp(i.instanceName.c_str(), wanted.c_str()) == 0)
                out.push_back(browserResponse(browserRecord(i)));
        }
    }
    return out;
}

void FakeSsrpResponder::run() {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    while (!stopping_) {
        if (::poll(fds, 2, -1) < 0 || stopping_) continue;
        if (!(fds[0].revents & POLLIN)) continue;
        Bytes request(65535);
        sockaddr_storage from{};
        socklen_t fromLen = sizeof from;
        ssize_t n = ::recvfrom(fd_, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) continue;
        request.resize(static_cast<std::size_t>(n));
        std::vector<Bytes> answers;
        std::chrono::milliseconds delay;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            if (silent_) continue;
            answers = answersTo(request);
            delay = delay_;
        }
        if (delay.count() > 0) {
            pollfd wait{wakeFd_, POLLIN, 0};
            if (::poll(&wait, 1, static_cast<int>(delay.count())) > 0) break;
        }
        for (const Bytes& a : answers)
            ::sendto(fd_, a.data(), a.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
    }
}

}  // namespace kavro::fake
