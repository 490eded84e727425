#pragma once

// Plain sockets to a feed on loopback, for clients no HTTP library would be:
// slow, idle, flooding, or sending what they like.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>

namespace pricelet::feed::testing {

class RawConnection {
  public:
    explicit RawConnection(int port) : fd(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        // No send may block a test for long, whatever the feed does.
        timeval timeout{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { close(fd); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Connected() const { return connected; }

    // True when all of `bytes` went out.
    bool Send(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Everything that arrives until the feed closes the connection or `limit`
    // has passed; `closed` says which.
    std::string ReadUntilClosed(std::chrono::milliseconds limit, bool* closed = nullptr) {
        const auto end = std::chrono::steady_clock::now() + limit;
        std::string received;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd entry{fd, POLLIN, 0};
            const int ready =
                left.count() <= 0 ? 0 : poll(&entry, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready <= 0) {
                break;
            }
            char buffer[4096];
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                if (closed != nullptr) {
                    *closed = true;
                }
                return received;
            }
            received.append(buffer, static_cast<std::size_t>(n));
        }
        if (closed != nullptr) {
            *closed = false;
        }
        return received;
    }

    // Without waiting: whether the feed has closed its side.
    bool ClosedByFeed() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                return true;
            }
            if (n < 0) {
                return false;
            }
        }
    }

  private:
    int fd;
    bool connected = false;
};

// Memory of process `pid` in KiB as /proc/PID/status gives it ("VmRSS" now,
// "VmHWM" the most it ever had resident), 0 when unknown.
inline long MemoryKiB(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field + ":")) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return 0;
}

}  // namespace pricelet::feed::testing
