#include "tests/support/LoopbackSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace kavro::fake {
namespace {

[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

int boundSocket(int type, std::uint16_t port, std::uint16_t& bound) {
    int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) fail("socket");
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        fail("bind to 127.0.0.1");
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    bound = ntohs(addr.sin_port);
    return fd;
}

}  // namespace

int listenOnLoopback(std::uint16_t port, std::uint16_t& bound, int backlog) {
    int fd = boundSocket(SOCK_STREAM, port, bound);
    if (::listen(fd, backlog) != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        fail("listen on 127.0.0.1");
    }
    return fd;
}

int bindUdpOnLoopback(std::uint16_t port, std::uint16_t& bound) {
    return boundSocket(SOCK_DGRAM, port, bound);
}

int makeWakeFd() {
    int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) fail("eventfd");
    return fd;
}

void wake(int fd) {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
}

std::uint16_t closedLoopbackPort() {
    std::uint16_t port = 0;
    ::close(boundSocket(SOCK_STREAM, 0, port));
    return port;
}

SilentTcpListener::SilentTcpListener() : fd_(listenOnLoopback(0, port_)) {}

SilentTcpListener::~SilentTcpListener() {
    ::close(fd_);
}

}  // namespace kavro::fake
