// A real HTTP server (cpp-httplib) on 127.0.0.1 with a free port, running in its
// own thread for the life of the object. Register routes before Start().
#pragma once

#include <httplib.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace pricelet::testing {

class HttpTestServer {
  public:
    HttpTestServer() = default;
    ~HttpTestServer() {
        server.stop();
        if (worker.joinable()) {
            worker.join();
        }
    }
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    httplib::Server& Routes() { return server; }

    void Start() {
        port = server.bind_to_any_port("127.0.0.1");
        if (port <= 0) {
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        // The socket already listens, so requests made right away wait in its queue.
        worker = std::thread([this] { server.listen_after_bind(); });
    }

    int Port() const { return port; }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

  private:
    httplib::Server server;
    std::thread worker;
    int port = 0;
};

}  // namespace pricelet::testing
