// The pricelet-feed program itself: command line, request log, signals and
// requests that are not HTTP at all.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <regex>
#include <sstream>

#include "child_feed.h"
#include "served_paths.h"

namespace pricelet::feed {
namespace {

using namespace std::chrono_literals;
using testing::ChildFeed;
using testing::FreePortArgs;
using testing::MarketListPath;

// Appends `more` after the entries of `args`, which is taken by value so the caller's vector is
// untouched; e.g. With({"a"}, {"--quiet"}) gives {"a", "--quiet"}.
std::vector<std::string> With(std::vector<std::string> args, std::vector<std::string> more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A regular expression that matches `text` and nothing else.
std::string Exactly(const std::string& text) {
    // Each regex metacharacter is replaced by a backslash and the match itself ($& is the whole
    // match), so "/a.b?c" becomes "/a\.b\?c"; the pattern is static so it is compiled once.
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// Returns the HTTP status, or 0 when no reply came at all, so callers can tell an unreachable
// service from any status the feed sends.
int GetStatus(int port, const std::string& path) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(5);
    auto result = client.Get(path);
    return result ? result->status : 0;
}

// Sends `bytes` over a bare TCP socket, so the feed sees exactly those bytes with no HTTP framing
// added; one read follows and its content is discarded, and the 2 s receive time-out stops that
// read from blocking the test when the feed answers nothing.
void SendRaw(int port, const std::string& bytes) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    timeval timeout{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        (void)!write(fd, bytes.data(), bytes.size());
        char buffer[512];
        (void)!read(fd, buffer, sizeof buffer);
    }
    close(fd);
}

// Checks one found and one missing document, that each leaves a log line on stderr (service,
// method, path, status, a number, a count ending in us), and that SIGTERM ends the feed with code
// 0 and a stopped line on stdout.
TEST(FeedProcess, ServesLogsEachRequestAndStopsOnSigterm) {
    ChildFeed feed(FreePortArgs());
    ASSERT_TRUE(feed.Started());
    ASSERT_TRUE(feed.WaitForLine("pricelet-feed: ready", 10s)) << feed.Stderr();
    const int vendor = feed.Port("vendor");
    ASSERT_GT(vendor, 0);
    EXPECT_EQ(GetStatus(vendor, MarketListPath()), 200);
    EXPECT_EQ(GetStatus(feed.Port("news"), "/no/such/thing"), 404);

    // The log line may be written after the reply reaches the client, so stderr is polled up to
    // 100 times 10 ms apart, about one second, before giving up.
    const auto logged = [&](const std::regex& line) {
        for (int i = 0; i < 100; ++i) {
            if (std::regex_search(feed.Stderr(), line)) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    };
    // Exactly escapes the path, so any regex metacharacter in it is matched literally.
    EXPECT_TRUE(
        logged(std::regex("vendor GET " + Exactly(MarketListPath()) + R"( 200 \d+ \d+us\n)")))
        << feed.Stderr();
    EXPECT_TRUE(logged(std::regex(R"(news GET /no/such/thing 404 \d+ \d+us\n)"))) << feed.Stderr();

    feed.Signal(SIGTERM);
    ASSERT_TRUE(feed.Exited(5s));
    EXPECT_EQ(feed.ExitCode(), 0);
    EXPECT_NE(feed.Stdout().find("pricelet-feed: stopped\n"), std::string::npos);
}

TEST(FeedProcess, QuietKeepsStandardErrorEmpty) {
    ChildFeed feed(With(FreePortArgs(), {"--quiet"}));
    ASSERT_TRUE(feed.WaitForLine("pricelet-feed: ready", 10s)) << feed.Stderr();
    EXPECT_EQ(GetStatus(feed.Port("vendor"), MarketListPath()), 200);
    // SIGINT must stop the feed as cleanly as SIGTERM does, with exit code 0.
    feed.Signal(SIGINT);
    ASSERT_TRUE(feed.Exited(5s));
    EXPECT_EQ(feed.ExitCode(), 0);
    EXPECT_EQ(feed.Stderr(), "");
}

TEST(FeedProcess, MalformedRequestsDoNotHurtIt) {
    ChildFeed feed(FreePortArgs());
    ASSERT_TRUE(feed.WaitForLine("pricelet-feed: ready", 10s)) << feed.Stderr();
    // Each payload goes over its own connection to the mtgox port; the payloads include a request
    // line with no path, an unknown HTTP version, a 20000-character path, a negative
    // Content-Length, percent-encoded control bytes, 9000 NUL bytes and terminal escapes in place
    // of a method.
    const int port = feed.Port("mtgox");
    for (const std::string& junk :
         {std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11),
          std::string("GET\r\n\r\n"), std::string("GET / HTTP/9.9\r\n\r\n"),
          "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n",
          std::string("GET /api/2/BTCUSD/money/ticker HTTP/1.1\r\nHost: x\r\nContent-Length: "
                      "-5\r\n\r\n"),
          std::string("GET /%00%ff%0a HTTP/1.1\r\nHost: x\r\n\r\n"), std::string(9000, '\0'),
          std::string("\x1b[2J\x1b]0;owned\x07 / HTTP/1.1\r\nHost: x\r\n\r\n")}) {
        SendRaw(port, junk);
    }
    // The same port must still answer a well-formed ticker request after all the junk.
    EXPECT_EQ(GetStatus(port, "/api/2/BTCUSD/money/ticker"), 200);
    // A time-out of 0 checks without waiting, so a process that died from any payload fails here.
    EXPECT_FALSE(feed.Exited(0ms));
    // Whatever came in, every log line has the one form: a path with a line
    // feed or other control character in it cannot forge a line of its own,
    // nor can a method that is no method at all.
    std::this_thread::sleep_for(200ms);
    // Read after the pause, so lines for the last payloads have had time to reach stderr.
    const std::string log = feed.Stderr();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find('\x1b'), std::string::npos) << "a terminal escape reached the log";
    // regex_match needs the whole line to fit: service name, a method with no spaces, a path that
    // may be empty, a three-digit status and two numbers; a line break smuggled inside a path
    // would leave a line that fails.
    const std::regex form(R"(mtgox \S+ \S* \d{3} \d+ \d+us)");
    std::istringstream lines(log);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        EXPECT_TRUE(std::regex_match(line, form)) << line;
    }
    // At least three lines are required, so the loop above cannot pass on a nearly empty log.
    EXPECT_GE(count, 3);
}

// One refused command line: the arguments given and a fragment the error on stderr must contain.
struct BadCommand {
    std::vector<std::string> args;
    std::string message;
};

TEST(FeedProcess, RefusesBadCommandLines) {
    const std::vector<BadCommand> cases{
        {{"--vendor-port", "70000"}, "port number"},
        {{"--news-port", "x"}, "port number"},
        {{"--seed", "-1"}, "--seed"},
        {{"--newest-version", "one"}, "--newest-version"},
        {{"--threads", "0"}, "--threads"},
        {{"--colour", "red"}, "unknown option --colour"},
        {{"--seed"}, "needs a value"},
        {{"export"}, "export needs the folder"},
        {{"stray"}, "unexpected argument"},
        {{"--faults", "/nonexistent/plan"}, "cannot read the fault plan"},
        {{"--config", "/nonexistent/config"}, "cannot read the config file"},
        {{"--bind", "0.0.0.0", "--fault-control"}, "loopback"},
        {{"--exit-when-idle", "0"}, "--exit-when-idle"},
        {{"--exit-when-idle", "soon"}, "--exit-when-idle"},
    };
    // Each case must exit within 5 s with code 2, kept apart from the code 1 used below for
    // failures met while starting, and name its problem on stderr.
    for (const BadCommand& c : cases) {
        ChildFeed feed(c.args);
        ASSERT_TRUE(feed.Exited(5s)) << c.args.front();
        EXPECT_EQ(feed.ExitCode(), 2) << c.args.front();
        EXPECT_NE(feed.Stderr().find(c.message), std::string::npos) << feed.Stderr();
    }
}

// A feed the desktop program started ends by itself once nobody asks it
// anything: requests keep it, their absence ends it, cleanly.
TEST(FeedProcess, EndsByItselfOnceIdleAndNotWhileAsked) {
    // The feed is asked to stop after 3 s without a request; the loop below sends one every 200 ms
    // for about 6 s, twice that limit, so an exit during it means requests did not keep it
    // running.
    ChildFeed feed(With(FreePortArgs(), {"--quiet", "--exit-when-idle", "3"}));
    ASSERT_TRUE(feed.WaitForLine("pricelet-feed: ready", 10s)) << feed.Stderr();
    const int vendor = feed.Port("vendor");
    const int ticker = feed.Port("coindesk");
    for (int i = 0; i < 30; ++i) {
        // Any service's request counts, answered as it may be.
        EXPECT_NE(GetStatus(i % 2 == 0 ? vendor : ticker, MarketListPath()), 0);
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_FALSE(feed.Exited(0ms)) << "it ended while it was asked";
    // Once requests stop, up to 20 s is allowed for the 3 s idle limit to pass and the feed to
    // exit.
    ASSERT_TRUE(feed.Exited(20s)) << "it never ended";
    EXPECT_EQ(feed.ExitCode(), 0);
    EXPECT_NE(feed.Stdout().find("pricelet-feed: no request for 3 s: stopped\n"), std::string::npos)
        << feed.Stdout();
}

TEST(FeedProcess, APortInUseIsReportedNotIgnored) {
    // This server holds a loopback port, so the feed's attempt to listen on it must fail.
    httplib::Server blocker;
    const int taken = blocker.bind_to_any_port("127.0.0.1");
    ASSERT_GT(taken, 0);
    auto args = FreePortArgs();
    // Index 3 depends on the order in which FreePortArgs lists its options and values.
    args[3] = std::to_string(taken);  // the news port
    ChildFeed feed(args);
    ASSERT_TRUE(feed.Exited(5s));
    // A taken port is a start-up failure, code 1, with a message naming the address, the port and
    // the service.
    EXPECT_EQ(feed.ExitCode(), 1);
    EXPECT_NE(feed.Stderr().find("cannot listen on 127.0.0.1 port " + std::to_string(taken) +
                                 " for the news service"),
              std::string::npos)
        << feed.Stderr();
}

TEST(FeedProcess, MissingWebFilesAreReportedAtStart) {
    // With a node-modules folder that does not exist, the feed must refuse to start and name the
    // full path of a missing script, rather than fail later when a page asks for it.
    ChildFeed feed(With(FreePortArgs(), {"--node-modules", "/nonexistent"}));
    ASSERT_TRUE(feed.Exited(5s));
    EXPECT_EQ(feed.ExitCode(), 1);
    EXPECT_NE(feed.Stderr().find("/nonexistent/jqplot/jquery.jqplot.min.js"), std::string::npos)
        << feed.Stderr();
}

}  // namespace
}  // namespace pricelet::feed
