// An HTTP server on 127.0.0.1 that serves HTML pages and can go away and come
// back on the same port, as a vendor server does when it restarts.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace pricelet::testing {

// Holds the served pages and the request counts under one mutex shared with the handler thread,
// and keeps its port number across Stop and Start.
class PageServer {
  public:
    // A constructed server is already listening, on a port chosen by the system.
    PageServer() { Start(); }
    ~PageServer() { Stop(); }
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    // Replaces any page already at that path; the next request sees it, since the handler reads
    // the map under the same lock.
    void Serve(const std::string& path, const std::string& html) {
        const std::lock_guard<std::mutex> hold(lock);
        pages[path] = html;
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    // Counts every GET to that path, answered or 404; a path never asked gives zero.
    int Requests(const std::string& path) const {
        const std::lock_guard<std::mutex> hold(lock);
        const auto found = requests.find(path);
        return found == requests.end() ? 0 : found->second;
    }

    // Connections are refused until Start().
    void Stop() {
        // A second Stop, or the destructor after one, returns here and does nothing.
        if (!server) {
            return;
        }
        // stop ends listen_after_bind, so the join returns; port keeps its value for the next
        // Start.
        server->stop();
        thread.join();
        server.reset();
    }
    void Start() {
        server = std::make_unique<httplib::Server>();
        // ".*" takes every path, so requests for unknown pages are still counted before their 404.
        server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            const std::lock_guard<std::mutex> hold(lock);
            ++requests[request.path];
            const auto found = pages.find(request.path);
            if (found == pages.end()) {
                response.status = 404;
                return;
            }
            response.set_content(found->second, "text/html; charset=utf-8");
        });
        // The first Start takes any free port; each later one rebinds that same number, and a
        // failed bind sets -1 so the check below throws.
        if (port == 0) {
            port = server->bind_to_any_port("127.0.0.1");
        } else if (!server->bind_to_port("127.0.0.1", port)) {
            port = -1;
        }
        if (port <= 0) {
            throw std::runtime_error("page server: cannot listen on 127.0.0.1");
        }
        thread = std::thread([this] { server->listen_after_bind(); });
        // Waits at most about 5000 one-millisecond sleeps for the listener thread to run, then
        // returns either way.
        for (int i = 0; i < 5000 && !server->is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

  private:
    mutable std::mutex lock;
    std::map<std::string, std::string> pages;
    std::map<std::string, int> requests;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
};

}  // namespace pricelet::testing
