/*
 * Tests FeedStarter, which decides whether to launch a local feed program for the vendor endpoint,
 * along with the helpers it rests on: IsFeedAddress, HostPortOf, IsLoopbackHost and
 * FeedStarter::Candidates. Fakes stand in for everything the starter touches. CountingOwners and
 * PortOwners answer questions about who owns a listener and count them, RecordingLauncher records
 * each argv, one lambda resolves only the listed executables, and another adds up requested sleeps
 * instead of sleeping. Each case then checks the result kind, the program chosen, how many probes
 * were made and the exact command line that was started.
 */
#include "desktop/feed_start.h"

#include "desktop/port_trust.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace pricelet {
namespace {

using namespace std::chrono_literals;
using Kind = FeedStartResult::Kind;

// The uid the starter is built with. A listener of this uid counts as the feed, while root (0) and
// any other uid are told apart by the cases below.
constexpr unsigned kOwnUid = 1000;

// A listener of `holder`'s from the `answerFrom`-th question on (0: never).
class CountingOwners final : public ListenerOwners {
  public:
    // answerFrom counts questions from 1: with 3, the first two questions get no owner and the
    // third and later ones get holder.
    CountingOwners(int answerFrom, unsigned holder) : answerFrom_(answerFrom), holder_(holder) {}
    std::vector<unsigned> OwnersOf(const std::string& address, int port) override {
        asked.push_back(address + ":" + std::to_string(port));
        // asked already includes the current question, so its size is this question's 1-based
        // number.
        if (answerFrom_ > 0 && static_cast<int>(asked.size()) >= answerFrom_) {
            return {holder_};
        }
        return {};
    }
    std::vector<std::string> asked;

  private:
    int answerFrom_;
    unsigned holder_;
};

class RecordingLauncher final : public ProcessLauncher {
  public:
    explicit RecordingLauncher(bool starts) : starts_(starts) {}
    // argv is recorded whether or not the start reports success, so a failed start still shows
    // which program was tried.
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
// PATH with a relative entry and an empty entry before the absolute folders; the "on PATH" case
// expects bin/pricelet-feed found there to be passed over.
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
        // Owner questions asked: 0 when the vendor base is not loopback, 1 when the first probe
        // answers or no program is found, more while waiting for a started feed.
        int probes;
        // Defaults to our own uid; 0 (root) still counts as answering, while 65534 yields kForeign
        // with that uid reported.
        unsigned holder = kOwnUid;  // of the listener that answers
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
        {"the build's feed, for the program run from that build",
         "http://127.0.0.1:18170",
         2,
         {kBuildFeed, "/usr/bin/pricelet-feed"},
         true,
         Kind::kStarted,
         kBuildFeed,
         2},
        {"the system service's socket is root's",
         "http://127.0.0.1:18170",
         1,
         {kBeside},
         true,
         Kind::kAnswering,
         "",
         1,
         0},
        {"another user's program holds the port: nothing is started",
         "http://127.0.0.1:18170",
         1,
         {kBeside},
         true,
         Kind::kForeign,
         "",
         1,
         65534},
        {"on PATH, relative folders skipped; both addresses of localhost asked",
         "http://localhost:18170",
         4,
         {"bin/pricelet-feed", "/usr/bin/pricelet-feed"},
         true,
         Kind::kStarted,
         "/usr/bin/pricelet-feed",
         4},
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
        CountingOwners probe(c.answerFrom, c.holder);
        RecordingLauncher launcher(c.launches);
        std::chrono::milliseconds slept(0);
        FeedStarter starter(
            probe, kOwnUid, launcher,
            [&](const std::string& path) -> std::optional<std::string> {
                if (!c.executables.contains(path)) {
                    return std::nullopt;
                }
                return path;
            },
            [&](std::chrono::milliseconds ms) { slept += ms; });
        // Other endpoints come from the build defaults; only the vendor base varies per case.
        Endpoints endpoints = Endpoints::FromBuild();
        endpoints.vendorBase = c.vendorBase;
        const FeedStartResult result =
            starter.StartIfNoneAnswers(endpoints, kProgram, kBuildFeed, kPath, 2s);
        EXPECT_EQ(result.kind, c.kind);
        // foreignUid is expected to stay 0 for every kind except kForeign.
        EXPECT_EQ(result.foreignUid, c.kind == Kind::kForeign ? c.holder : 0u);
        EXPECT_EQ(result.program, c.program);
        // For "started but never answers", 21 is the single probe made before starting (as "no
        // feed anywhere" shows with 1) plus those made while waiting out the 2 s patience.
        EXPECT_EQ(static_cast<int>(probe.asked.size()), c.probes);
        // An empty expected program means nothing may be launched at all.
        if (c.program.empty()) {
            EXPECT_TRUE(launcher.started.empty());
        } else {
            ASSERT_EQ(launcher.started.size(), 1u);
            // Its own choice of prices, no request log in the session's, and
            // an end of its own once nobody asks it anything.
            EXPECT_EQ(launcher.started[0],
                      (std::vector<std::string>{c.program, "--source", "auto", "--quiet",
                                                "--exit-when-idle", "600"}));
        }
        // Bounded: a feed that never answers is waited for `patience` only.
        EXPECT_LE(slept, 2s);
    }
}

// Each of the feed's servers finds a dead feed, not only the vendor: a ticker
// or the news asked first brings it up as well.
TEST(FeedStart, EveryServerOfTheFeedIsOneOfItsAddresses) {
    Endpoints endpoints;
    endpoints.vendorBase = "http://127.0.0.1:18170";
    endpoints.newsBase = "http://localhost:18171";
    endpoints.mtGoxHost = "127.0.0.1:18172";
    endpoints.btcChinaHost = "[::1]:18173";
    endpoints.coinDeskHost = "data.example.com:18174";  // a service elsewhere
    const struct {
        const char* host;
        int port;
        bool feeds;
    } cases[] = {
        {"127.0.0.1", 18170, true},  {"localhost", 18170, true}, {"127.0.0.1", 18171, true},
        {"127.0.0.1", 18172, true},  {"[::1]", 18173, true},     {"127.0.0.1", 18174, false},
        {"127.0.0.1", 18175, false}, {"127.0.0.1", 80, false},   {"example.com", 18170, false},
        {"127.0.0.1", 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsFeedAddress(endpoints, c.host, c.port), c.feeds) << c.host << ":" << c.port;
    }
}

// Listeners by port, each one there from the `from`-th question on.
class PortOwners final : public ListenerOwners {
  public:
    // Port to the 1-based question number from which that port has a listener of our uid.
    std::map<int, int> from;
    int asked = 0;
    std::vector<unsigned> OwnersOf(const std::string&, int port) override {
        // The count is shared by all ports, so questions about the vendor's port also bring the
        // ticker's port closer to answering.
        ++asked;
        const auto found = from.find(port);
        return found != from.end() && asked >= found->second ? std::vector<unsigned>{kOwnUid}
                                                             : std::vector<unsigned>{};
    }
};

// The request that started the feed goes out once its own port listens, which
// may come a moment after the vendor's.
TEST(FeedStart, AStartForATickerWaitsForTheTickersPort) {
    PortOwners owners;
    // The vendor port listens from the 3rd question, the ticker's 18174 only from the 6th.
    owners.from = {{18170, 3}, {18174, 6}};
    RecordingLauncher launcher(true);
    FeedStarter starter(
        owners, kOwnUid, launcher, [](const std::string& path) { return path; },
        [](std::chrono::milliseconds) {});
    Endpoints endpoints = Endpoints::FromBuild();
    endpoints.vendorBase = "http://127.0.0.1:18170";
    const FeedStartResult result =
        starter.StartIfNoneAnswers(endpoints, kProgram, kBuildFeed, kPath, 2s, 18174);
    EXPECT_EQ(result.kind, Kind::kStarted);
    EXPECT_EQ(launcher.started.size(), 1u);
    // Fewer than 6 questions would mean the starter returned as soon as the vendor port answered.
    EXPECT_GE(owners.asked, 6) << "answered before the ticker's port listened";
}

TEST(FeedStart, HostAndPortOfTheVendorBase) {
    // Without a port, http gives 80, and IPv6 brackets are stripped from the host. An out-of-range
    // or non-numeric port, or an empty authority, gives an empty host and port 0, while a
    // well-formed non-loopback address still parses.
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
        // Loopback also needs a nonzero port, so the failed parses above count as not loopback.
        EXPECT_EQ(at.port != 0 && IsLoopbackHost(at.host), c.loopback) << c.base;
    }
}

// A feed is started from a build only by a program of that build: a copy
// installed elsewhere, or another user's copy, finds none there.
TEST(FeedStart, TheBuildsFeedOnlyForAProgramOfThatBuild) {
    // The build feed is tried only for programs inside that build folder. build2 and buil show the
    // match is on whole folder names, not on a string prefix.
    const struct {
        const char* program;
        bool triesBuild;
    } cases[] = {
        {kProgram, true},
        {"/home/u/src/pricelet/build/pricelet", true},
        {"/home/u/.local/share/pricelet-project/Pricelet/pricelet", false},
        {"/home/u/src/pricelet/build2/src/pricelet", false},
        {"/home/u/src/pricelet/buil/src/pricelet", false},
        {"/tmp/pricelet", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const auto candidates = FeedStarter::Candidates(c.program, kBuildFeed, "/usr/bin");
        EXPECT_EQ(std::find(candidates.begin(), candidates.end(), kBuildFeed) != candidates.end(),
                  c.triesBuild)
            << c.program;
        // Whatever the program, the last candidate is the PATH folder joined with pricelet-feed.
        EXPECT_EQ(candidates.back(), "/usr/bin/pricelet-feed") << c.program;
    }
}

}  // namespace
}  // namespace pricelet
