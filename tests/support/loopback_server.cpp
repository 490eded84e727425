/*
 * Serves the ServedDocuments over real HTTP on a free loopback port. One catch-all GET route looks
 * up each path through Request and answers with the document's status and body as JSON, or with a
 * plain 404. A thread listens once the socket is bound, and the destructor stops the server before
 * joining that thread.
 */
#include "support/loopback_server.h"

#include <httplib.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

namespace pricelet::testing {

struct LoopbackServer::Impl {
    httplib::Server server;
    std::thread thread;
};

LoopbackServer::LoopbackServer() : impl(std::make_unique<Impl>()) {
    // The route is registered before binding, so no request can reach the server unrouted.
    impl->server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        const std::optional<Document> document = Request(request.path);
        if (!document) {
            response.status = 404;
            response.set_content("not here", "text/plain");
            return;
        }
        response.status = document->status;
        response.set_content(document->body, "application/json; charset=utf-8");
    });
    // A port of zero or below means nothing is bound; throwing here means the listening thread is
    // never started.
    port = impl->server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        throw std::runtime_error("loopback server: no free port on 127.0.0.1");
    }
    impl->thread = std::thread([this] { impl->server.listen_after_bind(); });
    // Bounded wait for the listening thread; a server that never comes up fails
    // the test at its first request instead of hanging it.
    for (int i = 0; i < 5000 && !impl->server.is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

LoopbackServer::~LoopbackServer() {
    // Stop comes first, because listen_after_bind returns only once the server is stopped; joining
    // first would block forever.
    impl->server.stop();
    if (impl->thread.joinable()) {
        impl->thread.join();
    }
}

std::string LoopbackServer::Host() const {
    return "127.0.0.1:" + std::to_string(port);
}

std::string LoopbackServer::Base() const {
    return "http://" + Host();
}

}  // namespace pricelet::testing
