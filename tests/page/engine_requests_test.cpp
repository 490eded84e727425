// What the web engine asks of loopback ports, in process with real servers:
// every request a page makes, also one a redirect leads to, one made by a
// name of loopback the address alone does not tell, and a WebSocket, passes
// the program's loopback guard; another user's port gets no byte.
#include <gtest/gtest.h>
#include <poll.h>

#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "desktop/loopback_guard.h"
#include "support/http_test_server.h"
#include "window/qt/loopback_request_guard.h"

namespace pricelet {
namespace {

constexpr unsigned kUser = 1000;
constexpr unsigned kOtherUser = 65534;

// Listeners by "address:port", as the kernel would tell them.
class TableOwners final : public ListenerOwners {
  public:
    std::map<std::string, std::vector<unsigned>> listeners;
    std::vector<unsigned> OwnersOf(const std::string& address, int port) override {
        const auto found = listeners.find(address + ":" + std::to_string(port));
        return found == listeners.end() ? std::vector<unsigned>{} : found->second;
    }
};

// A port that takes every connection and counts the bytes sent to it; it never
// answers, so whatever reached it shows, however the page's request ends.
class CountingPort {
  public:
    CountingPort() {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener, 16) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        port = ntohs(address.sin_port);
        worker = std::thread([this] { Serve(); });
    }
    ~CountingPort() {
        stopping = true;
        worker.join();
        for (const int connection : connections) {
            close(connection);
        }
        close(listener);
    }
    int port = 0;
    std::atomic<long> received{0};

  private:
    void Serve() {
        while (!stopping) {
            std::vector<pollfd> watched{{listener, POLLIN, 0}};
            for (const int connection : connections) {
                watched.push_back({connection, POLLIN, 0});
            }
            if (poll(watched.data(), watched.size(), 50) <= 0) {
                continue;
            }
            if (watched[0].revents & POLLIN) {
                if (const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                    connection >= 0) {
                    connections.push_back(connection);
                }
            }
            for (std::size_t i = 1; i < watched.size(); ++i) {
                char bytes[4096];
                if (watched[i].revents & POLLIN) {
                    if (const ssize_t got = read(watched[i].fd, bytes, sizeof bytes); got > 0) {
                        received += got;
                    }
                }
            }
        }
    }
    int listener = -1;
    std::vector<int> connections;
    std::atomic<bool> stopping{false};
    std::thread worker;
};

// Each case asks another user's port first, then in the same way the user's
// own: once the user's has its request, the other one would have had its own.
struct RequestCase {
    const char* what;
    const char* script;  // $F: the other user's port, $O: the user's own
};

void PrintTo(const RequestCase& c, std::ostream* out) {
    *out << c.what;
}

class EngineRequests : public ::testing::TestWithParam<RequestCase> {};

TEST_P(EngineRequests, AnotherUsersPortGetsNoByte) {
    const RequestCase& c = GetParam();
    CountingPort foreign;
    CountingPort own;
    testing::HttpTestServer pages;
    std::string script = c.script;
    for (const auto& [mark, port] : {std::pair{"$F", foreign.port}, std::pair{"$O", own.port}}) {
        for (auto at = script.find(mark); at != std::string::npos; at = script.find(mark)) {
            script.replace(at, 2, std::to_string(port));
        }
    }
    pages.Routes().Get("/page.html", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<!DOCTYPE html><html><body><script>" + script + "</script></body></html>",
            "text/html");
    });
    for (const auto& [path, port] :
         {std::pair{"/to-foreign", foreign.port}, std::pair{"/to-own", own.port}}) {
        pages.Routes().Get(path, [port](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("http://127.0.0.1:" + std::to_string(port) + "/picture.png");
        });
    }
    pages.Start();
    TableOwners owners;
    owners.listeners = {{"127.0.0.1:" + std::to_string(pages.Port()), {kUser}},
                        {"127.0.0.1:" + std::to_string(own.port), {kUser}},
                        {"127.0.0.1:" + std::to_string(foreign.port), {kOtherUser}}};
    std::vector<ForeignListener> told;
    LoopbackGuard guard(owners, kUser,
                        [&told](const ForeignListener& holder) { told.push_back(holder); });
    LoopbackRequestGuard requests(guard);
    QWebEngineProfile profile;
    profile.setUrlRequestInterceptor(&requests);
    QWebEnginePage page(&profile);
    page.load(QUrl(QString::fromStdString(pages.Url("/page.html"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return own.received > 0; }, 30000))
        << "the user's own port never had its request";
    // Both went out one after the other; the other user's had its chance.
    QTest::qWait(300);
    EXPECT_EQ(foreign.received.load(), 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineRequests,
    ::testing::Values(RequestCase{"a picture",
                                  "new Image().src = 'http://127.0.0.1:$F/a.png';"
                                  "new Image().src = 'http://127.0.0.1:$O/a.png';"},
                      RequestCase{"a redirect",
                                  "new Image().src = '/to-foreign';"
                                  "new Image().src = '/to-own';"},
                      RequestCase{"a name of loopback",
                                  "new Image().src = 'http://localhost.:$F/a.png';"
                                  "new Image().src = 'http://localhost.:$O/a.png';"},
                      RequestCase{"a WebSocket",
                                  "new WebSocket('ws://127.0.0.1:$F/socket');"
                                  "new WebSocket('ws://127.0.0.1:$O/socket');"},
                      RequestCase{"a WebSocket by name",
                                  "new WebSocket('ws://localhost.:$F/socket');"
                                  "new WebSocket('ws://localhost.:$O/socket');"}),
    [](const ::testing::TestParamInfo<RequestCase>& info) {
        std::string name;
        for (const char ch : std::string(info.param.what)) {
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

}  // namespace
}  // namespace pricelet
