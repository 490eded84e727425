// Whatever bytes a client sends the feed on one connection get an HTTP answer
// or a closed connection, and the feed answers the next client as before. The
// bytes go through a real loopback socket, so that the connection handling is
// the one the feed runs, not a stand-in.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "prices/simulated_market.h"
#include "serving/feed_server.h"

namespace {

using namespace pricelet::feed;

class FeedOnLoopback {
  public:
    FeedOnLoopback() : market(7), server(Settings(), market, clock) {
        std::string error;
        started = server.Start(error);
        if (!started) {
            std::fprintf(stderr, "feed did not start: %s\n", error.c_str());
        }
        FUZZ_CHECK(started);
    }
    int Port() const { return server.Port(Role::kVendor); }
    bool PlanIsEmpty() { return server.Faults().Get().Empty(); }

  private:
    static ServerSettings Settings() {
        ServerSettings settings;
        settings.bindAddress = "127.0.0.1";
        settings.folders = WebFolders{PRICELET_FUZZ_FEED_DATA_DIR, PRICELET_FUZZ_FEED_NODE_MODULES,
                                      "/usr/share/javascript"};
        settings.requestLog = false;
        settings.faultControl = true;  // its refusals are part of what is fuzzed
        settings.threads = 2;
        return settings;
    }

    SimulatedMarket market;
    SystemFeedClock clock;
    FeedServer server;
    bool started = false;
};

// Sends `request`, says it has no more to send, and reads until the feed
// closes; bounded by 10 s whatever the feed does.
std::string RoundTrip(int port, std::string_view request) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    FUZZ_CHECK(fd >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    timeval timeout{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    FUZZ_CHECK(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    std::size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            break;  // the feed closed early, which it may
        }
        sent += static_cast<std::size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    std::string answer;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        FUZZ_CHECK(left.count() > 0);  // the feed neither answered nor closed in time
        pollfd entry{fd, POLLIN, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;  // libFuzzer's alarm for its own time-out
        }
        FUZZ_CHECK(ready > 0);
        char buffer[16384];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FeedOnLoopback feed;
    const std::string answer =
        RoundTrip(feed.Port(), std::string_view(reinterpret_cast<const char*>(data), size));
    FUZZ_CHECK(answer.empty() || answer.starts_with("HTTP/1.1 "));
    // No request without the token changes the fault plan.
    FUZZ_CHECK(feed.PlanIsEmpty());
    const std::string next = RoundTrip(
        feed.Port(), "GET /software/pricelet/market_list.php HTTP/1.1\r\nHost: x\r\n\r\n");
    FUZZ_CHECK(next.starts_with("HTTP/1.1 200 "));
    return 0;
}
