// Fault plans make chosen paths fail in the ways a client must survive, and
// nothing fails unless a plan says so.
#include <gtest/gtest.h>
#include <picojson.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <chrono>
#include <thread>

#include "content/feed_content.h"
#include "market/ticker.h"
#include "raw_client.h"
#include "running_feed.h"
#include "served_paths.h"
#include "text/time_text.h"

namespace pricelet::feed {
namespace {

using testing::RunningFeed;

// Returns the parsed plan, or records a test failure and returns an empty plan so the test can go
// on.
FaultPlan PlanOf(const std::string& text) {
    std::string error;
    auto plan = FaultPlan::Parse(text, error);
    EXPECT_TRUE(plan.has_value()) << error;
    return plan.value_or(FaultPlan{});
}

// The raw answer of one request: headers and body as they came off the wire
// before the connection closed.
std::string RawGet(int port, const std::string& path) {
    // Uses a plain socket because a cut answer has to be seen byte for byte, while the HTTP client
    // only reports it as a failed request.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    // The five-second receive timeout makes read give up instead of blocking if the server neither
    // sends nor closes.
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string received;
    // If the connection fails, the result is an empty string.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request =
            "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        (void)!write(fd, request.data(), request.size());
        char buffer[4096];
        // Reads until the peer closes (read returns 0), an error occurs, or the timeout passes
        // (read returns -1).
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
            received.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    return received;
}

bool IsJson(const std::string& body) {
    picojson::value value;
    // picojson::parse returns an empty error string on success.
    return picojson::parse(value, body).empty();
}

constexpr const char* kTicker = "/v1/bpi/currentprice/USD.json";

TEST(FaultPlanText, ParsesEveryKindAndRejectsTheRest) {
    std::string error;
    const auto plan = FaultPlan::Parse(
        "# comment\n404 /a\n500 /b down for maintenance\ninvalid-json /c*\nslow /d 250\n"
        "cut /e\nmissing-minute 1797414600\nmissing-newest 2\nmoved /f /g.php\nshift-jis /h\n"
        "stale-quote /i* 7200\n",
        error);
    ASSERT_TRUE(plan.has_value()) << error;
    EXPECT_EQ(plan->Text(),
              "404 /a\n500 /b down for maintenance\ninvalid-json /c*\nslow /d 250\ncut /e\n"
              "missing-minute 1797414600\nmissing-newest 2\nmoved /f /g.php\nshift-jis /h\n"
              "stale-quote /i* 7200\n");
    for (const std::string bad :
         {"teapot /a", "404", "404 a", "slow /d", "slow /d -5", "slow /d 60001", "slow /d 1x",
          "missing-minute 1797414601", "missing-minute now", "missing-newest -1", "cut /e extra",
          "moved /f", "shift-jis", "stale-quote /i", "stale-quote /i -1", "stale-quote /i 1h",
          "stale-quote /i 315360001"}) {
        error.clear();
        EXPECT_FALSE(FaultPlan::Parse("404 /ok\n" + bad + "\n", error).has_value()) << bad;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}

TEST(Faults, NoneWithoutAPlan) {
    RunningFeed feed;
    ASSERT_TRUE(feed.Started()) << feed.Error();
    const auto reply = feed.Get(Role::kCoinDesk, kTicker);
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(IsJson(reply.body));
    // The control path does not exist unless asked for.
    EXPECT_EQ(feed.Get(Role::kVendor, "/feed-control/faults").status, 404);
}

TEST(Faults, EachKindDoesWhatItSays) {
    RunningFeed feed;
    ASSERT_TRUE(feed.Started()) << feed.Error();
    // The healthy body is kept so the cut answer's declared and actual lengths can be compared
    // with it.
    const std::string good = feed.Get(Role::kCoinDesk, kTicker).body;

    feed.Server().Faults().Set(PlanOf(std::string("404 ") + kTicker));
    EXPECT_EQ(feed.Get(Role::kCoinDesk, kTicker).status, 404);

    feed.Server().Faults().Set(PlanOf(std::string("500 ") + kTicker + " maintenance until 12:00"));
    auto reply = feed.Get(Role::kCoinDesk, kTicker);
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, "maintenance until 12:00");

    feed.Server().Faults().Set(PlanOf(std::string("invalid-json ") + kTicker));
    reply = feed.Get(Role::kCoinDesk, kTicker);
    EXPECT_EQ(reply.status, 200);
    EXPECT_FALSE(reply.body.empty());
    EXPECT_FALSE(IsJson(reply.body)) << reply.body;

    // A slow rule delays the answer by at least the given 400 milliseconds but leaves it a valid
    // 200 JSON body.
    feed.Server().Faults().Set(PlanOf(std::string("slow ") + kTicker + " 400"));
    const auto start = std::chrono::steady_clock::now();
    reply = feed.Get(Role::kCoinDesk, kTicker);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(IsJson(reply.body));
    EXPECT_GE(waited, std::chrono::milliseconds(400));

    // A cut answer announces the full Content-Length of the healthy body, then sends only part of
    // it and closes.
    feed.Server().Faults().Set(PlanOf(std::string("cut ") + kTicker));
    const std::string raw = RawGet(feed.Server().Port(Role::kCoinDesk), kTicker);
    const auto headerEnd = raw.find("\r\n\r\n");
    ASSERT_NE(headerEnd, std::string::npos) << raw;
    const std::string head = raw.substr(0, headerEnd);
    const std::string body = raw.substr(headerEnd + 4);
    EXPECT_NE(head.find("Content-Length: " + std::to_string(good.size())), std::string::npos)
        << head;
    EXPECT_LT(body.size(), good.size());
    EXPECT_GT(body.size(), 0u);
    // A status of 0 from Get means the client got no usable reply.
    EXPECT_EQ(feed.Get(Role::kCoinDesk, kTicker).status, 0) << "the client sees a broken answer";

    // A market page moved elsewhere, and one served in Shift_JIS: "ドル" is 83 68 83 8B.
    const std::string page = testing::SoftwareFolderPath("cdbpi_btcusd_1501.php");
    // A moved rule answers 302 with the given target in Location.
    feed.Server().Faults().Set(PlanOf("moved " + page + " /software/pricelet/elsewhere.php"));
    reply = feed.Get(Role::kVendor, page);
    EXPECT_EQ(reply.status, 302);
    EXPECT_EQ(reply.headers.find("Location")->second, "/software/pricelet/elsewhere.php");
    // A shift-jis rule serves the page in Shift_JIS and says so in its Content-Type.
    feed.Server().Faults().Set(PlanOf("shift-jis " + page));
    reply = feed.Get(Role::kVendor, page);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.headers.find("Content-Type")->second, "text/html; charset=Shift_JIS");
    EXPECT_NE(reply.body.find("\x83\x68\x83\x8B"), std::string::npos);
    EXPECT_EQ(reply.body.find("\xE3\x83\x89"), std::string::npos) << "no UTF-8 left";

    // Other paths are untouched by all of this.
    EXPECT_EQ(feed.Get(Role::kCoinDesk, "/v1/bpi/currentprice/EUR.json").status, 200);
}

// A stale quote is the price of the moment under an old time, in the member
// each service kept its time in, as the program reads it.
TEST(Faults, AStaleQuoteStampsEachTickerWithAnOldTime) {
    RunningFeed feed;
    ASSERT_TRUE(feed.Started()) << feed.Error();
    struct Case {
        Role role;
        const char* path;
        pricelet::TickerService service;
    };
    const Case cases[] = {
        {Role::kMtGox, "/api/2/BTCUSD/money/ticker", pricelet::TickerService::kMtGox},
        {Role::kBtcChina, "/data/ticker?market=btccny", pricelet::TickerService::kBtcChina},
        {Role::kCoinDesk, kTicker, pricelet::TickerService::kCoinDesk},
    };
    // Gives the quote's age in seconds, as the feed's clock now minus the time each service's own
    // member reports, or nothing if the reply is not 200, not JSON, or has no price.
    const auto age = [&](const Case& c) -> std::optional<std::int64_t> {
        const auto reply = feed.Get(c.role, c.path);
        picojson::value document;
        if (reply.status != 200 || !picojson::parse(document, reply.body).empty() ||
            !ReadTickerPrice(c.service, document)) {
            return std::nullopt;
        }
        const auto quoted = ReadTickerQuoteTime(c.service, document);
        if (!quoted) {
            return std::nullopt;
        }
        return feed.Clock().NowMicros() / 1000000 - *quoted;
    };
    for (const Case& c : cases) {
        const auto fresh = age(c);
        ASSERT_TRUE(fresh.has_value()) << c.path;
        // Without a plan, each quote is at most five seconds old.
        EXPECT_LE(*fresh, 5) << c.path;
    }
    feed.Server().Faults().Set(
        PlanOf("stale-quote /api/* 7200\nstale-quote /data/* 7200\nstale-quote /v1/bpi/* 7200\n"));
    for (const Case& c : cases) {
        const auto stale = age(c);
        ASSERT_TRUE(stale.has_value()) << c.path;
        // The 7200 to 7205 window leaves room for a few seconds of running clock between the
        // answer and the check.
        EXPECT_GE(*stale, 7200) << c.path;
        EXPECT_LE(*stale, 7205) << c.path;
    }
}

TEST(Faults, ASlowAnswerDoesNotHoldUpAStop) {
    RunningFeed feed;
    ASSERT_TRUE(feed.Started()) << feed.Error();
    // The answer is held back for 60000 ms, a full minute, while a client waits on it in its own
    // thread.
    feed.Server().Faults().Set(PlanOf(std::string("slow ") + kTicker + " 60000"));
    std::thread client([&] { feed.Get(Role::kCoinDesk, kTicker); });
    // The pause gives the request time to reach the server and start its delay before Stop is
    // called.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    feed.Server().Stop();
    const auto stopping = std::chrono::steady_clock::now() - start;
    client.join();
    // Far below the minute the answer was held back for.
    EXPECT_LT(stopping, std::chrono::seconds(20));
}

// The exact EUR rule comes first, so EUR gets 500 even though the wildcard also matches it; USD
// matches only the wildcard and gets 404, and the MtGox path matches neither.
TEST(Faults, PrefixRulesAndFirstMatchWins) {
    RunningFeed feed;
    ASSERT_TRUE(feed.Started()) << feed.Error();
    feed.Server().Faults().Set(PlanOf("500 /v1/bpi/currentprice/EUR.json\n404 /v1/bpi/*\n"));
    EXPECT_EQ(feed.Get(Role::kCoinDesk, "/v1/bpi/currentprice/EUR.json").status, 500);
    EXPECT_EQ(feed.Get(Role::kCoinDesk, kTicker).status, 404);
    EXPECT_EQ(feed.Get(Role::kMtGox, "/api/2/BTCUSD/money/ticker").status, 200);
}

TEST(Faults, MissingMinutesTakeBothDocumentsAway) {
    RunningFeed feed;
    ASSERT_TRUE(feed.Started()) << feed.Error();
    // The current minute's key in seconds; earlier minutes are addressed as steps of 60 seconds
    // back from it.
    const std::int64_t now = MinuteStart(feed.Clock().NowMicros() / 1000000);
    const auto rate = [](std::int64_t minute) {
        return std::string(FeedContent::kRatePrefix) + std::to_string(minute) + ".js";
    };
    const auto news = [](std::int64_t minute) {
        return std::string(FeedContent::kNewsPrefix) + std::to_string(minute) + ".js";
    };
    // Taking one minute away removes both its rate and news documents, while the next minute
    // stays.
    feed.Server().Faults().Set(PlanOf("missing-minute " + std::to_string(now - 120)));
    EXPECT_EQ(feed.Get(Role::kNews, rate(now - 120)).status, 404);
    EXPECT_EQ(feed.Get(Role::kNews, news(now - 120)).status, 404);
    EXPECT_EQ(feed.Get(Role::kNews, rate(now - 60)).status, 200);

    // The current and the previous minute are missing, two minutes ago exists:
    // a client that walks back finds the third.
    feed.Server().Faults().Set(PlanOf("missing-newest 2"));
    // missing-newest 2 removes the current minute and the one before it, so the minute 120 seconds
    // back is the newest one left.
    EXPECT_EQ(feed.Get(Role::kNews, rate(now)).status, 404);
    EXPECT_EQ(feed.Get(Role::kNews, news(now - 60)).status, 404);
    EXPECT_EQ(feed.Get(Role::kNews, rate(now - 120)).status, 200);
    EXPECT_EQ(feed.Get(Role::kNews, news(now - 120)).status, 200);
}

TEST(Faults, ControlPathReplacesThePlanWhileServing) {
    auto settings = testing::TestSettings();
    // The control route exists only when faultControl is set; NoneWithoutAPlan shows 404
    // otherwise.
    settings.faultControl = true;
    RunningFeed feed(settings);
    ASSERT_TRUE(feed.Started()) << feed.Error();
    httplib::Client control("127.0.0.1", feed.Server().Port(Role::kVendor));
    // Every control request carries this feed's token as a bearer token.
    control.set_bearer_token_auth(feed.Server().ControlToken().c_str());

    auto put =
        control.Put("/feed-control/faults", std::string("404 ") + kTicker + "\n", "text/plain");
    ASSERT_TRUE(put);
    EXPECT_EQ(put->status, 200);
    EXPECT_EQ(feed.Get(Role::kCoinDesk, kTicker).status, 404);
    // A GET on the control path returns the plan text now in force.
    EXPECT_EQ(control.Get("/feed-control/faults")->body, std::string("404 ") + kTicker + "\n");

    // A plan that does not parse is refused and the old one stays.
    auto bad = control.Put("/feed-control/faults", "explode /x\n", "text/plain");
    ASSERT_TRUE(bad);
    // The refusal names the failing line, and the 404 below proves the old plan is still in force.
    EXPECT_EQ(bad->status, 400);
    EXPECT_NE(bad->body.find("line 1"), std::string::npos);
    EXPECT_EQ(feed.Get(Role::kCoinDesk, kTicker).status, 404);

    // DELETE clears the plan, so the ticker answers 200 again.
    auto cleared = control.Delete("/feed-control/faults");
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->status, 200);
    EXPECT_EQ(feed.Get(Role::kCoinDesk, kTicker).status, 200);
}

struct ControlAnswer {
    // Stays 0 when no reply came or the reply did not start with an HTTP/1.1 status line.
    int status = 0;
    std::string text;
};

// A plan PUT with exactly these headers, as a browser or another program
// might send it.
ControlAnswer SendControl(int port, const httplib::Headers& headers, const std::string& plan) {
    // Builds the request by hand so that exactly the given headers, and no others, reach the
    // server.
    testing::RawConnection connection(port);
    std::string request = "PUT /feed-control/faults HTTP/1.1\r\n";
    for (const auto& [name, value] : headers) {
        request += name + ": " + value + "\r\n";
    }
    request += "Content-Type: text/plain\r\nContent-Length: " + std::to_string(plan.size()) +
               "\r\nConnection: close\r\n\r\n" + plan;
    ControlAnswer answer;
    if (connection.Send(request)) {
        answer.text = connection.ReadUntilClosed(std::chrono::seconds(5));
    }
    // The status is the three characters after "HTTP/1.1 ", from offset 9, so "HTTP/1.1 403
    // Forbidden" gives 403; the size check makes sure those characters are there.
    if (answer.text.starts_with("HTTP/1.1 ") && answer.text.size() >= 12) {
        answer.status = std::stoi(answer.text.substr(9, 3));
    }
    return answer;
}

// A named case: the headers to send and the status the control path must answer.
struct ControlRequest {
    std::string name;
    httplib::Headers headers;
    int status;
};

TEST(Faults, ControlAnswersOnlyTheTokenHolderAskingForTheBoundAddress) {
    auto settings = testing::TestSettings();
    settings.faultControl = true;
    RunningFeed feed(settings);
    ASSERT_TRUE(feed.Started()) << feed.Error();
    const int port = feed.Server().Port(Role::kVendor);
    const std::string token = feed.Server().ControlToken();
    // The token must be 32 lowercase hex characters.
    ASSERT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    const std::string bound = "127.0.0.1:" + std::to_string(port);
    const std::string plan = std::string("404 ") + kTicker + "\n";
    // A missing, wrong or scheme-less token is refused with 401. A correct token is still refused
    // with 403 when an Origin header is present or the Host is anything but the bound address and
    // port, including localhost.
    const std::vector<ControlRequest> cases{
        {"no token", {{"Host", bound}}, 401},
        {"a wrong token",
         {{"Host", bound}, {"Authorization", "Bearer " + std::string(32, '0')}},
         401},
        {"the token without its scheme", {{"Host", bound}, {"Authorization", token}}, 401},
        {"a web page's request",
         {{"Host", bound}, {"Authorization", "Bearer " + token}, {"Origin", "http://a.example"}},
         403},
        {"a page's request with an empty Origin",
         {{"Host", bound}, {"Authorization", "Bearer " + token}, {"Origin", "null"}},
         403},
        {"another host name (DNS rebinding)",
         {{"Host", "rebind.example:" + std::to_string(port)}, {"Authorization", "Bearer " + token}},
         403},
        {"localhost for the bound address",
         {{"Host", "localhost:" + std::to_string(port)}, {"Authorization", "Bearer " + token}},
         403},
        {"the right one", {{"Host", bound}, {"Authorization", "Bearer " + token}}, 200},
    };
    for (const ControlRequest& c : cases) {
        // The plan is cleared before each case, so afterwards a non-empty plan shows exactly which
        // requests were obeyed.
        feed.Server().Faults().Set(FaultPlan{});
        const ControlAnswer answer = SendControl(port, c.headers, plan);
        EXPECT_EQ(answer.status, c.status) << c.name << "\n" << answer.text;
        EXPECT_EQ(feed.Server().Faults().Get().Empty(), c.status != 200) << c.name;
    }

    // Even with the token, a plan comes whole with its length, and not larger
    // than a plan needs to be: refused before it is read.
    const std::string head = "PUT /feed-control/faults HTTP/1.1\r\nHost: " + bound +
                             "\r\nAuthorization: Bearer " + token + "\r\n";
    // Both a chunked body and a declared length of 70000 bytes, more than 64 KiB, must get 413,
    // and the plan must stay empty.
    for (const auto& [name, request] : std::vector<std::pair<std::string, std::string>>{
             {"in chunks", head + "Transfer-Encoding: chunked\r\n\r\n5\r\n404 /\r\n0\r\n\r\n"},
             {"over 64 KiB", head + "Content-Length: 70000\r\n\r\n" + std::string(70000, '#')}}) {
        feed.Server().Faults().Set(FaultPlan{});
        testing::RawConnection connection(port);
        connection.Send(request);
        const std::string answer = connection.ReadUntilClosed(std::chrono::seconds(5));
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 413 ")) << name << "\n" << answer;
        EXPECT_TRUE(feed.Server().Faults().Get().Empty()) << name;
    }

    // A token is made for each feed.
    RunningFeed other(settings);
    ASSERT_TRUE(other.Started()) << other.Error();
    EXPECT_NE(other.Server().ControlToken(), token);
}

}  // namespace
}  // namespace pricelet::feed
