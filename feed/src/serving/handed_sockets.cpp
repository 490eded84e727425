/*
 * Takes the listening sockets a service manager hands this process and gives each one a role. Each
 * descriptor from 3 on is probed for its TCP port. Sockets are first matched to roles by
 * configured port, and by handing order only when exactly five came.
 */
#include "serving/handed_sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace pricelet::feed {
namespace {

// Handed descriptors follow stdin, stdout and stderr.
constexpr int kFirstHandedFd = 3;
constexpr int kMostHandedFds = 64;

// The whole text must be a number: empty text, trailing characters ("5x") or a value beyond a long
// give nothing.
std::optional<long> WholeNumber(const char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    const std::string_view view(text);
    long value = 0;
    const auto result = std::from_chars(view.data(), view.data() + view.size(), value);
    if (view.empty() || result.ec != std::errc() || result.ptr != view.data() + view.size()) {
        return std::nullopt;
    }
    return value;
}

// The port `fd` listens on for TCP; nothing when it is no listening TCP socket.
std::optional<int> ListeningTcpPort(int fd) {
    int type = 0, listening = 0;
    socklen_t length = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) {
        return std::nullopt;
    }
    length = sizeof listening;
    // SO_ACCEPTCONN is nonzero only after listen(), so a stream socket that is bound or connected
    // but not listening is refused.
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || !listening) {
        return std::nullopt;
    }
    sockaddr_storage address{};
    length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return std::nullopt;
    }
    if (address.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    }
    return std::nullopt;
}

}  // namespace

std::optional<HandedSockets> TakeHandedSockets(const std::array<int, 5>& ports,
                                               std::string& error) {
    HandedSockets handed;
    handed.fill(-1);
    const auto pid = WholeNumber(std::getenv("LISTEN_PID"));
    const auto count = WholeNumber(std::getenv("LISTEN_FDS"));
    // Cleared before any check, so the variables are gone whether or not the sockets were meant
    // for this process.
    unsetenv("LISTEN_PID");
    unsetenv("LISTEN_FDS");
    unsetenv("LISTEN_FDNAMES");
    // A PID of another process (the variables were inherited) or a count of zero or below leaves
    // every role at -1, with no error.
    if (!pid || !count || *pid != getpid() || *count <= 0) {
        return handed;  // meant for another process, or nothing handed
    }
    if (*count > kMostHandedFds) {
        error = "handed " + std::to_string(*count) + " sockets; the feed serves five";
        return std::nullopt;
    }
    std::vector<int> handedPorts;
    for (int fd = kFirstHandedFd; fd < kFirstHandedFd + *count; ++fd) {
        const auto port = ListeningTcpPort(fd);
        if (!port) {
            error = "handed descriptor " + std::to_string(fd) + " is no listening TCP socket";
            return std::nullopt;
        }
        // Close-on-exec, so a program this process starts does not inherit the listening socket.
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        handedPorts.push_back(*port);
    }
    bool byPort = true;
    // Each socket takes the first free role whose port equals its own, and a second socket on the
    // same port stays unmatched. Example: with ports {18170, 18171, ...} and one socket on 18171
    // at descriptor 3, handed[1] is 3 and every other entry is -1.
    for (std::size_t i = 0; i < handedPorts.size(); ++i) {
        bool matched = false;
        for (std::size_t role = 0; role < ports.size(); ++role) {
            if (ports[role] == handedPorts[i] && handed[role] < 0) {
                handed[role] = kFirstHandedFd + static_cast<int>(i);
                matched = true;
                break;
            }
        }
        byPort = byPort && matched;
    }
    if (byPort) {
        return handed;
    }
    // This replaces any matches made above: descriptor 3 serves role 0, 4 serves role 1, and so on
    // up to 7.
    if (handedPorts.size() == handed.size()) {
        for (std::size_t role = 0; role < handed.size(); ++role) {
            handed[role] = kFirstHandedFd + static_cast<int>(role);
        }
        return handed;
    }
    error = "handed " + std::to_string(handedPorts.size()) +
            " sockets whose ports are not the feed's; hand all five, or only ports it is "
            "configured for";
    return std::nullopt;
}

// Empty text when getsockname fails or the family is neither IPv4 nor IPv6, since the buffer
// starts empty.
std::string SocketAddressText(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    char text[INET6_ADDRSTRLEN] = "";
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return {};
    }
    if (address.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address)->sin_addr, text,
                  sizeof text);
    } else if (address.ss_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr, text,
                  sizeof text);
    }
    return text;
}

}  // namespace pricelet::feed
