#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "content/asset_store.h"
#include "content/feed_content.h"
#include "content/roles.h"
#include "prices/feed_clock.h"
#include "prices/price_source.h"
#include "serving/connection_server.h"
#include "serving/fault_plan.h"
#include "serving/idle_exit.h"
#include "serving/request_gate.h"
#include "serving/request_log.h"

namespace pricelet::feed {

struct ServerSettings {
    std::string bindAddress = "127.0.0.1";
    // The address the pages name when clients reach the feed elsewhere (a
    // cache in front of it on the same ports); empty: the bind address.
    std::string publicAddress;
    std::array<int, 5> ports{};  // by RoleIndex; 0 picks a free port
    // Listening sockets opened by the service manager, by RoleIndex; -1: the
    // feed binds that port itself.
    std::array<int, 5> handedSockets{-1, -1, -1, -1, -1};
    std::uint64_t seed = 1;
    std::string newestVersion = "1.601";
    WebFolders folders;
    bool requestLog = true;
    bool faultControl = false;  // the control path, loopback clients with the token only
    FaultPlan faults;
    int threads = 8;                   // requests worked on at once per service
    const NewsSource* news = nullptr;  // nothing: the simulated news desk
    IdleExit* idle = nullptr;          // hears of every request, when set
};

// The address the pages name: the public one, else the bind address.
const std::string& NamedAddress(const ServerSettings& settings);

// The host the pages name for a bind address: a wildcard bind is reached on
// loopback from this machine.
std::string PublicHost(const std::string& bindAddress);

// Addresses of the five services at these ports.
FeedAddresses AddressesFor(const std::string& bindAddress, const std::array<int, 5>& ports);

// The five services on their ports, each with its own worker threads.
class FeedServer {
  public:
    FeedServer(ServerSettings settings, const PriceSource& prices, const FeedClock& clock);
    ~FeedServer();
    FeedServer(const FeedServer&) = delete;
    FeedServer& operator=(const FeedServer&) = delete;

    // Reads the web files, binds every port and starts serving. On failure
    // nothing keeps running and `error` says why.
    bool Start(std::string& error);
    void Stop();

    int Port(Role role) const { return boundPorts[RoleIndex(role)]; }
    std::string BaseAddress(Role role) const;
    const FeedContent& Content() const { return *content; }
    FaultSwitch& Faults() { return faults; }
    // What a fault control request must send as "Authorization: Bearer <token>";
    // made anew at each start of the server.
    const std::string& ControlToken() const { return controlToken; }

    static constexpr std::string_view kControlPath = "/feed-control/faults";

  private:
    void Configure(Role role, ConnectionServer& server);
    ControlAccess ControlFor(Role role) const;

    ServerSettings settings;
    const PriceSource& prices;
    const FeedClock& clock;
    std::optional<AssetStore> assets;
    std::unique_ptr<FeedContent> content;
    FaultSwitch faults;
    RequestLog log;
    std::array<int, 5> boundPorts{};
    std::string controlToken;
    std::vector<std::unique_ptr<ConnectionServer>> servers;
    std::vector<std::thread> threads;
    std::unique_ptr<std::atomic<bool>[]> finished;
    std::atomic<bool> stopping{false};
};

}  // namespace pricelet::feed
