// Sockets bound to 127.0.0.1 for the fakes. Every function raises
// std::system_error when the system refuses.
#pragma once

#include <cstdint>

namespace kavro::fake {

// A TCP socket listening on 127.0.0.1:port (0: any free port); `bound` gets the port.
int listenOnLoopback(std::uint16_t port, std::uint16_t& bound, int backlog = 16);

// A UDP socket bound to 127.0.0.1:port (0: any free port); `bound` gets the port.
int bindUdpOnLoopback(std::uint16_t port, std::uint16_t& bound);

// An eventfd that wakes a poll() when written.
int makeWakeFd();
void wake(int fd);

// A port on 127.0.0.1 where nothing listens (bound once, then released).
std::uint16_t closedLoopbackPort();

// A TCP port on 127.0.0.1 that accepts connections (the kernel completes them)
// but never reads or answers: a server that hangs.
class SilentTcpListener {
public:
    SilentTcpListener();
    ~SilentTcpListener();
    SilentTcpListener(const SilentTcpListener&) = delete;
    SilentTcpListener& operator=(const SilentTcpListener&) = delete;
    std::uint16_t port() const { return port_; }

private:
    std::uint16_t port_ = 0;  // before fd_: the constructor sets both
    int fd_ = -1;
};

}  // namespace kavro::fake
