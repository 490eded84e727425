/*
 * Runs a FeedServer inside the test process over a SimulatedMarket with a fixed seed, every port 0
 * and the request log off, and lets a test fetch from any role. TestSettings and TestFolders
 * supply the defaults; GetFromLoopback makes one request and fills a Reply either with the answer
 * or with the httplib error.
 */
#pragma once

// A feed started inside the test process on free loopback ports, and a small
// client for it.
#include <httplib.h>

#include <memory>
#include <string>

#include "prices/simulated_market.h"
#include "serving/feed_server.h"

namespace pricelet::feed::testing {

inline WebFolders TestFolders() {
    return WebFolders{PRICELET_FEED_TEST_DATA_DIR, PRICELET_FEED_TEST_NODE_MODULES,
                      "/usr/share/javascript"};
}

inline ServerSettings TestSettings() {
    ServerSettings settings;
    settings.bindAddress = "127.0.0.1";
    // Port 0 for each of the five roles lets the server pick free ports; Get asks
    // server.Port(role) for the one it took.
    settings.ports = {0, 0, 0, 0, 0};
    settings.folders = TestFolders();
    settings.requestLog = false;
    settings.threads = 4;
    return settings;
}

struct Reply {
    int status = 0;  // 0 when the request failed
    std::string body;
    httplib::Headers headers;
    httplib::Error error = httplib::Error::Success;
};

// One GET to 127.0.0.1:`port`, bounded by a 5 s connect and a 10 s read time-out.
inline Reply GetFromLoopback(int port, const std::string& pathAndQuery) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    Reply reply;
    if (auto result = client.Get(pathAndQuery)) {
        reply.status = result->status;
        reply.body = result->body;
        reply.headers = result->headers;
    } else {
        reply.error = result.error();
    }
    return reply;
}

class RunningFeed {
  public:
    explicit RunningFeed(ServerSettings settings = TestSettings(),
                         std::shared_ptr<FeedClock> clock = std::make_shared<SystemFeedClock>(),
                         std::uint64_t seed = 7)
        : market(seed), clock(std::move(clock)), server(std::move(settings), market, *this->clock) {
        // A failed start throws nothing: callers check Started() and read Error().
        started = server.Start(error);
    }

    bool Started() const { return started; }
    const std::string& Error() const { return error; }
    FeedServer& Server() { return server; }
    const PriceSource& Prices() const { return market; }
    const FeedClock& Clock() const { return *clock; }

    Reply Get(Role role, const std::string& pathAndQuery) {
        return GetFromLoopback(server.Port(role), pathAndQuery);
    }

  private:
    SimulatedMarket market;
    std::shared_ptr<FeedClock> clock;
    FeedServer server;
    bool started = false;
    std::string error;
};

}  // namespace pricelet::feed::testing
