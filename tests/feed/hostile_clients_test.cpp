// Clients that are not the program: floods, refused bodies, endless heads,
// idle and slow connections. The feed refuses what it does not take before
// reading it, and keeps answering the program meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "child_feed.h"
#include "raw_client.h"
#include "running_feed.h"
#include "served_paths.h"
#include "serving/request_head.h"

namespace pricelet::feed {
namespace {

using namespace std::chrono_literals;
using testing::ChildFeed;
using testing::FreePortArgs;
using testing::RawConnection;
using testing::RunningFeed;

// Computed once, before any test runs. Every request in this file that names a real document uses
// it, so a refusal cannot come from an unknown target.
const std::string kMarketList = testing::MarketListPath();

// Reads the three digits after "HTTP/1.1 ": for "HTTP/1.1 431 ..." the substring at 9 is "431".
// Text that does not start with a status line, or is shorter than 12 bytes, gives 0. An empty read
// (closed without an answer) then fails the status check instead of throwing.
int Status(const std::string& answer) {
    return answer.starts_with("HTTP/1.1 ") && answer.size() >= 12 ? std::stoi(answer.substr(9, 3))
                                                                  : 0;
}

// Counts status lines anywhere in the bytes, each search restarting one byte past the last match.
// Two answers on one connection mean the feed parsed something after the head as a second request.
int Answers(const std::string& received) {
    int count = 0;
    for (auto at = received.find("HTTP/1.1 "); at != std::string::npos;
         at = received.find("HTTP/1.1 ", at + 1)) {
        ++count;
    }
    return count;
}

// One ScanHead input with the state and head length it must give. The length is 0 whenever the
// head is not complete.
struct HeadCase {
    std::string name;
    std::string bytes;
    HeadState state;
    std::size_t length;
};

TEST(ScanHead, FindsTheBlankLineWithinTheLimits) {
    // The cases read these as 100 bytes and 3 header lines. 101 bytes, or a fourth line, gives
    // kTooLarge whether or not the blank line has arrived.
    const HeadLimits limits{100, 3};
    // Only CRLF CRLF ends a head, and the length runs through it: "GET / HTTP/1.1\r\n" (16) +
    // "Host: a\r\n" (9) + "\r\n" (2) is 27. Bytes after it are not counted, so the case with a
    // body gives 16 + 2 = 18.
    const std::vector<HeadCase> cases{
        {"complete", "GET / HTTP/1.1\r\nHost: a\r\n\r\n", HeadState::kComplete, 27},
        {"body after it is not head", "GET / HTTP/1.1\r\n\r\nx\r\n\r\n\r\n\r\n\r\n",
         HeadState::kComplete, 18},
        {"no blank line yet", "GET / HTTP/1.1\r\nHost: a\r\n", HeadState::kIncomplete, 0},
        {"nothing yet", "", HeadState::kIncomplete, 0},
        {"bare line feeds end no head", "GET / HTTP/1.1\n\n", HeadState::kIncomplete, 0},
        {"three header lines are allowed", "G / HTTP/1.1\r\na: 1\r\nb: 2\r\nc: 3\r\n\r\n",
         HeadState::kComplete, 34},
        {"four are not", "G / HTTP/1.1\r\na: 1\r\nb: 2\r\nc: 3\r\nd: 4\r\n\r\n",
         HeadState::kTooLarge, 0},
        {"four are not, also unfinished", "G / HTTP/1.1\r\na: 1\r\nb: 2\r\nc: 3\r\nd: 4\r\n",
         HeadState::kTooLarge, 0},
        {"too long, unfinished", std::string(101, 'a'), HeadState::kTooLarge, 0},
        {"too long, finished", "GET /" + std::string(100, 'a') + " HTTP/1.1\r\n\r\n",
         HeadState::kTooLarge, 0},
    };
    for (const HeadCase& c : cases) {
        const HeadScan scan = ScanHead(c.bytes, limits);
        EXPECT_EQ(scan.state, c.state) << c.name;
        EXPECT_EQ(scan.length, c.length) << c.name;
    }
}

struct RefusedCase {
    std::string name;
    std::string request;
    int status;
    bool bodyFollows;  // then nothing after the head may be read as a request
};

TEST(HostileClients, BodiesAndOtherMethodsAreRefusedUnread) {
    RunningFeed feed;
    ASSERT_TRUE(feed.Started()) << feed.Error();
    // Appended after each request that carries or announces a body. If the feed read that body and
    // went on parsing, this GET would draw a second answer.
    const std::string smuggled = "GET /smuggled HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string body = "12345";
    // The codes separate the reasons. A method other than GET gets 405 even with a body. A GET
    // with a body or any Transfer-Encoding gets 413. Two Content-Length headers get 400 even when
    // one of them is 0.
    const std::vector<RefusedCase> cases{
        {"POST with a body",
         std::string("POST ") + kMarketList + " HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\n" +
             body,
         405, true},
        {"GET with a body",
         std::string("GET ") + kMarketList + " HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\n" +
             body,
         413, true},
        {"GET in chunks",
         std::string("GET ") + kMarketList +
             " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n12345\r\n0\r\n\r\n",
         413, true},
        {"any transfer coding",
         std::string("GET ") + kMarketList +
             " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n",
         413, true},
        {"a length stated twice",
         std::string("GET ") + kMarketList +
             " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nContent-Length: 5\r\n\r\n" + body,
         400, true},
        {"fault control while it is off",
         "PUT /feed-control/faults HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\n" + body, 405,
         true},
        {"a large upload announced with Expect",
         std::string("POST ") + kMarketList +
             " HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\nExpect: 100-continue\r\n\r\n",
         405, true},
        {"DELETE", std::string("DELETE ") + kMarketList + " HTTP/1.1\r\nHost: x\r\n\r\n", 405,
         false},
        {"OPTIONS", "OPTIONS * HTTP/1.1\r\nHost: x\r\n\r\n", 405, false},
    };
    for (const RefusedCase& c : cases) {
        // Each case uses a fresh connection, because a refused request with a body has to end its
        // connection.
        RawConnection connection(feed.Server().Port(Role::kVendor));
        ASSERT_TRUE(connection.Connected());
        connection.Send(c.request + (c.bodyFollows ? smuggled : ""));
        bool closed = false;
        const std::string received =
            connection.ReadUntilClosed(c.bodyFollows ? 5s : 500ms, &closed);
        EXPECT_EQ(Status(received), c.status) << c.name << "\n" << received;
        if (c.bodyFollows) {
            EXPECT_TRUE(closed) << c.name;
            EXPECT_EQ(Answers(received), 1) << c.name << ": what followed the head was read\n"
                                            << received;
        }
    }
    // A plain GET still works on a fresh connection.
    EXPECT_EQ(feed.Get(Role::kVendor, kMarketList).status, 200);
}

struct HeadOverLimit {
    std::string name;
    std::string head;
};

TEST(HostileClients, HeadsBeyondTheLimitsAreRefused) {
    RunningFeed feed;
    ASSERT_TRUE(feed.Started()) << feed.Error();
    std::string manyLines = std::string("GET ") + kMarketList + " HTTP/1.1\r\n";
    for (int i = 0; i < 200; ++i) {
        manyLines += "X-Line-" + std::to_string(i) + ": x\r\n";
    }
    // Each case breaks a different limit: the number of lines, the length of one line, and a
    // request line that never ends. The last one has to be refused without the feed ever seeing a
    // blank line.
    const std::vector<HeadOverLimit> cases{
        {"200 header lines", manyLines + "\r\n"},
        {"one header line of 20,000 bytes", std::string("GET ") + kMarketList +
                                                " HTTP/1.1\r\nX-Long: " + std::string(20000, 'a') +
                                                "\r\n\r\n"},
        {"a request line of 20,000 bytes without an end", "GET /" + std::string(20000, 'a')},
    };
    for (const HeadOverLimit& c : cases) {
        RawConnection connection(feed.Server().Port(Role::kVendor));
        ASSERT_TRUE(connection.Connected());
        connection.Send(c.head);
        bool closed = false;
        const std::string received = connection.ReadUntilClosed(5s, &closed);
        EXPECT_EQ(Status(received), 431) << c.name << "\n" << received.substr(0, 200);
        EXPECT_TRUE(closed) << c.name;
    }
    // Within the limits the same kind of head is served.
    std::string someLines = std::string("GET ") + kMarketList + " HTTP/1.1\r\nHost: x\r\n";
    // Forty lines of 112 or 113 bytes make about 4,510 bytes. This has to pass, so the limits lie
    // between this head and the ones refused above.
    for (int i = 0; i < 40; ++i) {
        someLines += "X-Line-" + std::to_string(i) + ": " + std::string(100, 'x') + "\r\n";
    }
    RawConnection connection(feed.Server().Port(Role::kVendor));
    // Connection: close makes the feed end the connection after answering, so the read returns
    // with the whole answer instead of waiting out 5 s.
    connection.Send(someLines + "Connection: close\r\n\r\n");
    EXPECT_EQ(Status(connection.ReadUntilClosed(5s)), 200);
}

// Sends `head`, then `piece` again and again until `total` bytes went out or
// the feed stopped taking them, while another thread reads the answer.
struct FloodResult {
    std::string answer;
    // Counts only the pieces sent after the head; the head's own bytes are not included.
    std::size_t sent = 0;
    long peakBeforeKiB = 0;  // the most the feed ever had resident
    // The same high-water mark, read after the connection has ended. The difference between the
    // two is what this flood added.
    long peakAfterKiB = 0;
};

// Sending runs on its own thread and reading on this one. The feed's answer and close can then
// arrive while the sender is still blocked pushing bytes.
FloodResult Flood(ChildFeed& feed, int port, const std::string& head, const std::string& piece,
                  std::size_t total) {
    FloodResult result;
    // VmHWM is the peak resident size and never falls. Reading it before each flood means only a
    // rise during this flood shows.
    result.peakBeforeKiB = testing::MemoryKiB(feed.Pid(), "VmHWM");
    RawConnection connection(port);
    std::atomic<std::size_t> sent{0};
    std::thread sender([&] {
        if (!connection.Send(head)) {
            return;
        }
        // Stops at total or at the first failed Send. Once the feed has closed, a Send fails and
        // the loop ends.
        while (sent.load() < total && connection.Send(piece)) {
            sent += piece.size();
        }
    });
    result.answer = connection.ReadUntilClosed(20s);
    // Joined only after the read has ended, which relies on the failed Send to end the loop
    // without sending the whole total.
    sender.join();
    result.sent = sent.load();
    result.peakAfterKiB = testing::MemoryKiB(feed.Pid(), "VmHWM");
    return result;
}

TEST(HostileClients, FloodsEndEarlyAndCostTheFeedLittleMemory) {
    ChildFeed feed(FreePortArgs());
    ASSERT_TRUE(feed.WaitForLine("pricelet-feed: ready", 10s)) << feed.Stderr();
    const int vendor = feed.Port("vendor");
    constexpr std::size_t kMiB = 1 << 20;
    // A chunked upload of 128 MiB, and 8,000 header lines of 8 KB, each within
    // what a parser takes for one line.
    const std::string chunk = "100000\r\n" + std::string(kMiB, 'u') + "\r\n";
    // "X-Fill: " (8) + 7990 + CRLF (2) is 8,000 bytes per line, so the second case offers 8,000 ×
    // 8,000 = 64,000,000 bytes.
    const std::string headerLine = "X-Fill: " + std::string(7990, 'h') + "\r\n";
    struct Case {
        std::string name;
        std::string head;
        std::string piece;
        std::size_t total;
        int status;
    };
    const std::vector<Case> cases{
        {"chunked upload",
         std::string("POST ") + kMarketList +
             " HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n",
         chunk, 128 * kMiB, 413},
        {"endless header lines", std::string("GET ") + kMarketList + " HTTP/1.1\r\nHost: x\r\n",
         headerLine, 8000 * headerLine.size(), 431},
    };
    for (const Case& c : cases) {
        const FloodResult flood = Flood(feed, vendor, c.head, c.piece, c.total);
        std::printf("[ figures  ] %s: %zu of %zu bytes sent, feed's peak resident %ld -> %ld KiB\n",
                    c.name.c_str(), flood.sent, c.total, flood.peakBeforeKiB, flood.peakAfterKiB);
        EXPECT_EQ(Status(flood.answer), c.status) << c.name << "\n" << flood.answer.substr(0, 300);
        EXPECT_LT(flood.sent, c.total) << c.name << ": the feed read all of it";
        // Far less than what was sent: the feed did not keep it.
        EXPECT_LT(flood.peakAfterKiB - flood.peakBeforeKiB, 32 * 1024) << c.name;
    }
    // After both floods, a fresh plain GET must still be served by the same process.
    EXPECT_EQ(Status([&] {
                  RawConnection connection(vendor);
                  connection.Send(std::string("GET ") + kMarketList +
                                  " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
                  return connection.ReadUntilClosed(5s);
              }()),
              200);
}

// Whole milliseconds, with the fraction dropped.
long long MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

TEST(HostileClients, SlowAndIdleClientsDoNotHoldUpTheProgram) {
    auto args = FreePortArgs();
    // The 16 slow clients alone are twice the 8 given with --threads.
    args.insert(args.end(), {"--threads", "8"});
    ChildFeed feed(args);
    ASSERT_TRUE(feed.WaitForLine("pricelet-feed: ready", 10s)) << feed.Stderr();
    const int vendor = feed.Port("vendor");

    // Sixteen clients that send a head a byte a second, for 20 s at most,
    // then 150 that connect and say nothing: more than the feed keeps open.
    const auto opened = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<RawConnection>> slow, idle;
    for (int i = 0; i < 16; ++i) {
        slow.push_back(std::make_unique<RawConnection>(vendor));
        // The head stops inside a header value, so the trickle below can keep adding bytes to it
        // without the head ever ending.
        slow.back()->Send("GET / HTTP/1.1\r\nX-Slow: ");
    }
    for (int i = 0; i < 150; ++i) {
        idle.push_back(std::make_unique<RawConnection>(vendor));
    }
    std::printf("[ figures  ] 166 connections opened in %lld ms\n", MillisecondsSince(opened));
    const auto allOpen = std::chrono::steady_clock::now();
    // -1 marks a slow client not yet seen closed. Otherwise it holds the milliseconds after
    // allOpen at which the trickle noticed the close, to within its one-second sleep.
    std::vector<long long> slowClosedAt(slow.size(), -1);
    std::thread trickle([&] {
        std::size_t closed = 0;
        // Runs until all 16 are closed or 20 s have passed, whichever comes first.
        while (closed < slow.size() && MillisecondsSince(allOpen) < 20000) {
            for (std::size_t i = 0; i < slow.size(); ++i) {
                // ClosedByFeed is checked first, so a connection the feed has ended is not written
                // to. A Send that fails counts as closed too.
                if (slowClosedAt[i] < 0 && (slow[i]->ClosedByFeed() || !slow[i]->Send("s"))) {
                    slowClosedAt[i] = MillisecondsSince(allOpen);
                    ++closed;
                }
            }
            std::this_thread::sleep_for(1s);
        }
    });

    const auto start = std::chrono::steady_clock::now();
    httplib::Client program("127.0.0.1", vendor);
    // cpp-httplib takes these in seconds. The program's request must be answered within 10 s while
    // all the other clients are still connected.
    program.set_connection_timeout(10);
    program.set_read_timeout(10);
    const auto answer = program.Get(kMarketList);
    std::printf("[ figures  ] a request among 16 slow and 150 idle clients: %lld ms\n",
                MillisecondsSince(start));
    EXPECT_TRUE(answer) << "no answer within 10 s: " << httplib::to_string(answer.error());
    // An empty result counts as status 0, so the check fails without dereferencing it.
    EXPECT_EQ(answer ? answer->status : 0, 200);

    // The feed ends the idle and the slow ones itself, long before they give up.
    long long lastIdleClosedAt = 0;
    std::size_t idleOpen = 0;
    for (auto& connection : idle) {
        bool closed = false;
        // Each read gets only what is left of 15 s since allOpen, clamped at 0, so the whole loop
        // ends near the 15 s mark. For example, at 14,200 ms the next read waits 800 ms.
        connection->ReadUntilClosed(
            std::chrono::milliseconds(std::max(0LL, 15000 - MillisecondsSince(allOpen))), &closed);
        idleOpen += closed ? 0 : 1;
        // Connections are read in turn, so this is when the last close was noticed, which can be
        // later than when the feed closed it.
        lastIdleClosedAt = closed ? MillisecondsSince(allOpen) : lastIdleClosedAt;
    }
    trickle.join();
    // A client never closed stays at -1 and does not raise the maximum; the loop below reports
    // each one of those.
    const long long lastSlowClosedAt = *std::max_element(slowClosedAt.begin(), slowClosedAt.end());
    std::printf(
        "[ figures  ] after all were open, the last idle connection was closed by the "
        "feed after %lld ms, the last slow one after %lld ms\n",
        lastIdleClosedAt, lastSlowClosedAt);
    EXPECT_EQ(idleOpen, 0u) << "idle connections still open after 15 s";
    for (std::size_t i = 0; i < slow.size(); ++i) {
        EXPECT_GE(slowClosedAt[i], 0) << "slow client " << i << " was still open after 20 s";
    }
    // 0ms checks without waiting that the feed process is still running after all of this.
    EXPECT_FALSE(feed.Exited(0ms));
}

}  // namespace
}  // namespace pricelet::feed
