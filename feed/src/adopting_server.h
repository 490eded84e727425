#pragma once

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace pricelet::feed {

// cpp-httplib binds the sockets it listens on itself; a socket the service
// manager opened and handed over is given to it where its own would be kept,
// and it serves that one as if it had bound it.
class AdoptingServer final : public httplib::Server {
  public:
    // Serves on `fd`, a bound and listening TCP socket, from the next
    // listen_after_bind on; gives its port, or -1 when `fd` has none.
    int Adopt(int fd) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return -1;
        }
        int port = -1;
        if (address.ss_family == AF_INET) {
            port = ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
        } else if (address.ss_family == AF_INET6) {
            port = ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
        }
        // Accepted connections inherit it: headers and body go out in two
        // writes, which Nagle's algorithm would hold apart.
        int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        svr_sock_ = fd;
        return port;
    }
};

}  // namespace pricelet::feed
