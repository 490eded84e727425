// Sockets a service manager hands the feed stay the manager's: the feed
// neither changes their queue nor shuts them down when it stops, and a
// client that connects while one feed stops and the next starts is answered
// by one of them, as systemd's socket activation promises across a restart.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "raw_client.h"
#include "running_feed.h"
#include "served_paths.h"

namespace pricelet::feed {
namespace {

using namespace std::chrono_literals;
using testing::MarketListPath;
using testing::RawConnection;
using testing::RunningFeed;
using testing::TestSettings;

// Neither 128 (the feed's own queue) nor the kernel's most (4096): a queue
// only the manager chose.
constexpr int kManagersBacklog = 1000;

// A listening socket as the service manager holds it; the feed gets a copy.
class ManagersSocket {
  public:
    ManagersSocket() : fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(fd, kManagersBacklog) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port = ntohs(address.sin_port);
        }
    }
    ~ManagersSocket() { close(fd); }
    ManagersSocket(const ManagersSocket&) = delete;
    ManagersSocket& operator=(const ManagersSocket&) = delete;

    int Port() const { return port; }
    int HandOver() const { return dup(fd); }

    // What systemd watches for: a shut-down listening socket reports POLLHUP.
    bool HungUp() const {
        pollfd entry{fd, POLLIN, 0};
        return poll(&entry, 1, 0) > 0 && (entry.revents & POLLHUP) != 0;
    }

    bool Listening() const {
        int listening = 0;
        socklen_t length = sizeof listening;
        return getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening;
    }

    // The queue's length as the kernel reports it (ss's Send-Q of a
    // listening socket); nothing when no socket listens on the port.
    std::optional<int> Backlog() const {
        const std::string command = "ss -ltnH 'sport = :" + std::to_string(port) + "'";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        char state[32] = "";
        int received = 0, backlog = 0;
        if (pipe && fscanf(pipe.get(), "%31s %d %d", state, &received, &backlog) == 3) {
            return backlog;
        }
        return std::nullopt;
    }

  private:
    int fd;
    int port = 0;
};

ServerSettings HandedVendorSocket(const ManagersSocket& manager) {
    ServerSettings settings = TestSettings();
    settings.handedSockets[RoleIndex(Role::kVendor)] = manager.HandOver();
    return settings;
}

// How often the threads of this process other than the calling one have
// given up the processor to wait: each wake of a waiting thread adds one.
long WakesOfOtherThreads() {
    long wakes = 0;
    const std::string self = std::to_string(gettid());
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self) {
            continue;
        }
        std::ifstream status(task.path() / "status");
        constexpr std::string_view kKey = "voluntary_ctxt_switches:";
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with(kKey)) {
                wakes += std::stol(line.substr(kKey.size()));
            }
        }
    }
    return wakes;
}

const std::string kMarketListHead =
    "GET " + MarketListPath() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";

TEST(HandedSockets, KeepTheirQueueAndStayListeningAfterTheFeedStops) {
    ManagersSocket manager;
    ASSERT_GT(manager.Port(), 0);
    {
        RunningFeed feed(HandedVendorSocket(manager));
        ASSERT_TRUE(feed.Started()) << feed.Error();
        EXPECT_EQ(feed.Get(Role::kVendor, MarketListPath()).status, 200);
        EXPECT_EQ(manager.Backlog(), kManagersBacklog) << "the feed changed the manager's queue";
    }
    EXPECT_FALSE(manager.HungUp()) << "the feed shut the manager's socket down";
    EXPECT_TRUE(manager.Listening());
    EXPECT_EQ(manager.Backlog(), kManagersBacklog);
    // A client now waits in the queue for the next feed, as after a stop.
    RawConnection waiting(manager.Port());
    EXPECT_TRUE(waiting.Connected());
}

// A service runs for as long as the machine does: between clients it waits
// for one and does nothing else, whether the socket came blocking or not.
TEST(HandedSockets, AFeedWaitsForItsNextClientWithoutWaking) {
    ManagersSocket manager;
    ASSERT_GT(manager.Port(), 0);
    RunningFeed feed(HandedVendorSocket(manager));
    ASSERT_TRUE(feed.Started()) << feed.Error();
    // Its threads have come to wait once a glance finds none woken since the
    // last (a feed that polls never gets there; a bound ends the wait).
    long before = WakesOfOtherThreads();
    for (int glance = 0; glance < 50; ++glance) {
        std::this_thread::sleep_for(100ms);
        const long now = WakesOfOtherThreads();
        if (now == before) {
            break;
        }
        before = now;
    }
    std::this_thread::sleep_for(1s);
    EXPECT_LE(WakesOfOtherThreads() - before, 1) << "the feed's threads woke while idle";
    EXPECT_EQ(feed.Get(Role::kVendor, MarketListPath()).status, 200);
}

TEST(HandedSockets, AClientOfAFeedThatStopsIsAnsweredByItOrByTheNext) {
    ManagersSocket manager;
    ASSERT_GT(manager.Port(), 0);
    RawConnection client(manager.Port());
    ASSERT_TRUE(client.Connected());
    auto stopping = std::make_unique<RunningFeed>(HandedVendorSocket(manager));
    ASSERT_TRUE(stopping->Started()) << stopping->Error();
    // Half of the head is there when the stop comes, the rest after it.
    ASSERT_TRUE(client.Send(kMarketListHead));
    std::thread stop([&stopping] { stopping.reset(); });
    ASSERT_TRUE(client.Send("\r\n"));
    stop.join();
    RunningFeed next(HandedVendorSocket(manager));
    ASSERT_TRUE(next.Started()) << next.Error();
    const std::string answer = client.ReadUntilClosed(10s);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << "got: " << answer.substr(0, 200);
}

}  // namespace
}  // namespace pricelet::feed
