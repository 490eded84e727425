#include "desktop/feed_start.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>

namespace pricelet {
namespace {

using namespace std::chrono_literals;
using Kind = FeedStartResult::Kind;

// Answers from the `answerFrom`-th question on (0: never).
class CountingProbe final : public PortProbe {
  public:
    explicit CountingProbe(int answerFrom) : answerFrom_(answerFrom) {}
    bool Answers(const std::string& host, int port) override {
        asked.push_back(host + ":" + std::to_string(port));
        return answerFrom_ > 0 && static_cast<int>(asked.size()) >= answerFrom_;
    }
    std::vector<std::string> asked;

  private:
    int answerFrom_;
};

class RecordingLauncher final : public ProcessLauncher {
  public:
    explicit RecordingLauncher(bool starts) : starts_(starts) {}
    bool StartDetached(const std::vector<std::string>& argv) override {
        started.push_back(argv);
        return starts_;
    }
    std::vector<std::vector<std::string>> started;

  private:
    bool starts_;
};

constexpr const char* kProgram = "/home/u/src/pricelet/build/src/pricelet";
constexpr const char* kBeside = "/home/u/src/pricelet/build/src/pricelet-feed";
constexpr const char* kBuildFeed = "/home/u/src/pricelet/build/feed/pricelet-feed";
constexpr const char* kPath = "bin::/usr/local/bin:/usr/bin";

TEST(FeedStart, StartsTheFirstFeedProgramThereIsOnlyWhenNothingAnswersOnLoopback) {
    const struct {
        const char* name;
        std::string vendorBase;
        int answerFrom;  // which probe first answers; 0: none
        std::set<std::string> executables;
        bool launches;
        Kind kind;
        std::string program;  // started, or tried
        int probes;
    } cases[] = {
        {"servers elsewhere",
         "http://vendor.example.com",
         1,
         {kBeside},
         true,
         Kind::kNotLoopback,
         "",
         0},
        {"a look-alike of loopback",
         "http://127.0.0.1.example.com:18170",
         1,
         {kBeside},
         true,
         Kind::kNotLoopback,
         "",
         0},
        {"the service answers",
         "http://127.0.0.1:18170",
         1,
         {kBeside},
         true,
         Kind::kAnswering,
         "",
         1},
        {"installed beside the program",
         "http://127.0.0.1:18170",
         3,
         {kBeside, kBuildFeed},
         true,
         Kind::kStarted,
         kBeside,
         3},
        {"the build's feed, for a copy started at login",
         "http://127.0.0.1:18170",
         2,
         {kBuildFeed, "/usr/bin/pricelet-feed"},
         true,
         Kind::kStarted,
         kBuildFeed,
         2},
        {"on PATH, relative folders skipped",
         "http://localhost:18170",
         2,
         {"bin/pricelet-feed", "/usr/bin/pricelet-feed"},
         true,
         Kind::kStarted,
         "/usr/bin/pricelet-feed",
         2},
        {"no feed anywhere", "http://127.0.0.1:18170", 0, {}, true, Kind::kNoProgram, "", 1},
        {"cannot be started",
         "http://127.0.0.1:18170",
         0,
         {kBuildFeed},
         false,
         Kind::kStartFailed,
         kBuildFeed,
         1},
        {"started but never answers",
         "http://[::1]:18170",
         0,
         {kBeside},
         true,
         Kind::kStartedSilent,
         kBeside,
         21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingProbe probe(c.answerFrom);
        RecordingLauncher launcher(c.launches);
        std::chrono::milliseconds slept(0);
        FeedStarter starter(
            probe, launcher, [&](const std::string& path) { return c.executables.contains(path); },
            [&](std::chrono::milliseconds ms) { slept += ms; });
        Endpoints endpoints = Endpoints::FromBuild();
        endpoints.vendorBase = c.vendorBase;
        const FeedStartResult result =
            starter.StartIfNoneAnswers(endpoints, kProgram, kBuildFeed, kPath, 2s);
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.program, c.program);
        EXPECT_EQ(static_cast<int>(probe.asked.size()), c.probes);
        if (c.program.empty()) {
            EXPECT_TRUE(launcher.started.empty());
        } else {
            ASSERT_EQ(launcher.started.size(), 1u);
            // Its own choice of prices, and no request log in the session's.
            EXPECT_EQ(launcher.started[0],
                      (std::vector<std::string>{c.program, "--source", "auto", "--quiet"}));
        }
        // Bounded: a feed that never answers is waited for `patience` only.
        EXPECT_LE(slept, 2s);
    }
}

TEST(FeedStart, HostAndPortOfTheVendorBase) {
    const struct {
        const char* base;
        const char* host;
        int port;
        bool loopback;
    } cases[] = {
        {"http://127.0.0.1:18170", "127.0.0.1", 18170, true},
        {"http://localhost", "localhost", 80, true},
        {"http://[::1]:9/", "::1", 9, true},
        {"http://127.0.0.1:99999", "", 0, false},
        {"http://127.0.0.1:80x", "", 0, false},
        {"http://128.0.0.1:18170", "128.0.0.1", 18170, false},
        {"http://", "", 0, false},
    };
    for (const auto& c : cases) {
        const HostPort at = HostPortOf(c.base);
        EXPECT_EQ(at.host, c.host) << c.base;
        EXPECT_EQ(at.port, c.port) << c.base;
        EXPECT_EQ(at.port != 0 && IsLoopbackHost(at.host), c.loopback) << c.base;
    }
}

TEST(FeedStart, TheTcpProbeSeesAListenerAndNoOtherPort) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);

    TcpPortProbe probe(500ms);
    EXPECT_TRUE(probe.Answers("127.0.0.1", port));
    close(listener);
    EXPECT_FALSE(probe.Answers("127.0.0.1", port));
    EXPECT_FALSE(probe.Answers("no-such-host.invalid", port));
}

}  // namespace
}  // namespace pricelet
