#include "mssql/SsrpDiscovery.h"

#include "mssql/TextUtil.h"
#include "mssql/SqlServerError.h"
#include "mssql/SsrpResponse.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kavro::mssql {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kBroadcastEx = 0x02;
constexpr std::uint8_t kUnicastInstance = 0x04;
constexpr std::size_t kMaxInstanceNameBytes = 32;
constexpr std::size_t kMaxDatagram = 65535 + 3;

struct Address {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// getaddrinfo for one host, given up at the deadline: a name lookup that hangs
// is left to finish on its own thread and its result dropped.
std::vector<Address> resolveWithin(const std::string& host, std::uint16_t port, Clock::time_point deadline) {
    struct Lookup {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::vector<Address> addresses;
    };
    auto lookup = std::make_shared<Lookup>();
    auto run = [host, port](const std::shared_ptr<Lookup>& l, int flags) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_DGRAM;
        hints.ai_flags = flags;
        addrinfo* found = nullptr;
        std::vector<Address> addresses;
        if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) == 0) {
            for (addrinfo* a = found; a; a = a->ai_next) {
                Address address;
                std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
                address.length = a->ai_addrlen;
                addresses.push_back(address);
            }
            ::freeaddrinfo(found);
        }
        std::lock_guard lock(l->mutex);
        l->addresses = std::move(addresses);
        l->finished = true;
        l->done.notify_all();
    };
    run(lookup, AI_NUMERICHOST | AI_NUMERICSERV);
    if (!lookup->addresses.empty()) return lookup->addresses;

    auto named = std::make_shared<Lookup>();
    std::thread([run, named] { run(named, AI_NUMERICSERV); }).detach();
    std::unique_lock lock(named->mutex);
    named->done.wait_until(lock, deadline, [&] { return named->finished; });
    return named->addresses;
}

// One UDP socket per address family, created when first needed.
class UdpSockets {
public:
    ~UdpSockets() {
        for (pollfd& p : fds_) ::close(p.fd);
    }

    void sendTo(const Address& to, const std::uint8_t* data, std::size_t size) {
        int fd = socketFor(to.storage.ss_family);
        if (fd >= 0) ::sendto(fd, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to.storage), to.length);
    }

    // Waits for datagrams until the deadline, handing each to `take`; stops
    // early when `take` returns true.
    template <typename Take>
    void receiveUntil(Clock::time_point deadline, Take take) {
        std::vector<std::uint8_t> buffer(kMaxDatagram);
        while (!fds_.empty()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return;
            int ready =
                ::poll(fds_.data(), fds_.size(), static_cast<int>(std::min<long long>(left.count() + 1, 60000)));
            if (ready <= 0) continue;
            for (pollfd& p : fds_) {
                if (!(p.revents & POLLIN)) continue;
                ssize_t n = ::recv(p.fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
                if (n > 0 && take(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)))) return;
            }
        }
    }

private:
    int socketFor(int family) {
        for (std::size_t i = 0; i < families_.size(); ++i) {
            if (families_[i] == family) return fds_[i].fd;
        }
        int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return -1;
        if (family == AF_INET) {
            int yes = 1;  // the product's default target is the broadcast address
            ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes);
        }
        families_.push_back(family);
        fds_.push_back({fd, POLLIN, 0});
        return fd;
    }

    std::vector<int> families_;
    std::vector<pollfd> fds_;
};

}  // namespace

SsrpTarget parseSsrpTarget(std::string_view text) {
    const std::string written(text);
    auto bad = [&](const std::string& why) {
        return SqlServerError({}, "Bad discovery target '" + written + "': " + why);
    };
    text = trimBlanks(text);
    SsrpTarget target;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
        std::size_t close = text.find(']');
        if (close == std::string_view::npos) throw bad("'[' without ']'");
        target.host = std::string(text.substr(1, close - 1));
        std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') throw bad("text after ']'");
            port = rest.substr(1);
            if (port.empty()) throw bad("no port after ':'");
        }
    } else if (std::count(text.begin(), text.end(), ':') == 1) {
        std::size_t colon = text.find(':');
        target.host = std::string(text.substr(0, colon));
        port = text.substr(colon + 1);
        if (port.empty()) throw bad("no port after ':'");
    } else {
        target.host = std::string(text);  // a name, an IPv4 address or a bare IPv6 address
    }
    if (target.host.empty()) throw bad("no host");
    if (!port.empty()) {
        auto number = parsePort(port);
        if (!number) throw bad("the port must be a number from 1 to 65535");
        target.port = *number;
    }
    return target;
}

std::vector<DataSourceRow> discoverSqlServers(const std::vector<std::string>& targets,
                                              std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    std::vector<SsrpTarget> parsed;
    for (const std::string& t : targets) parsed.push_back(parseSsrpTarget(t));

    UdpSockets sockets;
    const std::uint8_t request = kBroadcastEx;
    for (const SsrpTarget& t : parsed) {
        for (const Address& a : resolveWithin(t.host, t.port, deadline)) sockets.sendTo(a, &request, 1);
    }
    std::vector<DataSourceRow> rows;
    sockets.receiveUntil(deadline, [&](std::span<const std::uint8_t> datagram) {
        for (const SsrpInstance& instance : parseSsrpResponse(datagram)) {
            std::string name = instance.dataSourceName();
            bool known = std::any_of(rows.begin(), rows.end(), [&](const DataSourceRow& r) { return r.name == name; });
            if (!known) rows.push_back({std::move(name), 1});
        }
        return false;
    });
    return rows;
}

std::optional<std::uint16_t> lookupInstancePort(const std::string& host, const std::string& instance,
                                                std::uint16_t browserPort, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    if (instance.empty() || instance.size() > kMaxInstanceNameBytes) return std::nullopt;
    std::vector<std::uint8_t> request{kUnicastInstance};
    request.insert(request.end(), instance.begin(), instance.end());
    request.push_back(0);

    UdpSockets sockets;
    for (const Address& a : resolveWithin(host, browserPort, deadline))
        sockets.sendTo(a, request.data(), request.size());
    std::optional<std::uint16_t> port;
    sockets.receiveUntil(deadline, [&](std::span<const std::uint8_t> datagram) {
        for (const SsrpInstance& found : parseSsrpResponse(datagram)) {
            if (equalsIgnoringCase(found.instanceName, instance) && found.tcpPort) port = found.tcpPort;
        }
        return port.has_value();
    });
    return port;
}

}  // namespace kavro::mssql
