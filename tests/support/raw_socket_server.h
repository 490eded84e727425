// A listening TCP socket on 127.0.0.1 with a free port, for servers that
// misbehave in ways a real HTTP server library will not: answering half a body,
// or never answering at all.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace pricelet::testing {

class RawSocketServer {
  public:
    // With no handler the socket listens but never accepts: the kernel completes
    // the connection and the client waits for an answer that never comes.
    explicit RawSocketServer(std::function<void(int connection)> handler = nullptr) {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener, 8) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        port = ntohs(address.sin_port);
        if (handler) {
            worker = std::thread([this, handler] {
                const int connection = accept(listener, nullptr, nullptr);
                if (connection >= 0) {
                    handler(connection);
                    close(connection);
                }
            });
        }
    }
    ~RawSocketServer() {
        shutdown(listener, SHUT_RDWR);  // wakes a worker still waiting in accept
        if (worker.joinable()) {
            worker.join();
        }
        close(listener);
    }
    RawSocketServer(const RawSocketServer&) = delete;
    RawSocketServer& operator=(const RawSocketServer&) = delete;

    int Port() const { return port; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    // Reads until the end of the request head; returns what was read.
    static std::string ReadRequestHead(int connection) {
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            request.append(buffer, static_cast<std::size_t>(got));
        }
        return request;
    }

    static void Send(int connection, const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n =
                ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return;
            }
            sent += static_cast<std::size_t>(n);
        }
    }

  private:
    int listener = -1;
    int port = 0;
    std::thread worker;
};

}  // namespace pricelet::testing
