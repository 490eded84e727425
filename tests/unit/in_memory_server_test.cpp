#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "market/http_fetch.h"
#include "support/in_memory_server.h"
#include "support/loopback_server.h"

namespace pricelet {
namespace {

using namespace std::string_literals;

// The engine's tests download from a server in memory: it must answer exactly
// as a real download from a real server serving the same documents does, or
// those tests would hold the engine to answers it never gets.
struct SameAnswerCase {
    const char* what;
    std::string servedPath;  // empty: nothing served
    std::string body;
    int status;
    std::string scheme;
    std::string request;  // what follows the host in the address
};

void PrintTo(const SameAnswerCase& c, std::ostream* out) {
    *out << c.what;
}

class InMemoryServerTest : public ::testing::TestWithParam<SameAnswerCase> {};

TEST_P(InMemoryServerTest, AnswersAsARealDownloadFromARealServer) {
    const SameAnswerCase& c = GetParam();
    testing::LoopbackServer real;
    testing::InMemoryServer inMemory;
    if (!c.servedPath.empty()) {
        real.Serve(c.servedPath, c.body, c.status);
        inMemory.Serve(c.servedPath, c.body, c.status);
    }
    constexpr long kTimeLimitMs = 5000;
    const FetchResult expected =
        HttpGet(c.scheme + "://" + real.Host() + c.request, LimitsWithin(kTimeLimitMs));
    const FetchResult answered =
        inMemory.Get(c.scheme + "://" + inMemory.Host() + c.request, kTimeLimitMs);
    EXPECT_EQ(answered.body, expected.body);
    EXPECT_EQ(answered.outcome, expected.outcome);
    const FetchedPage expectedPage =
        HttpGetPage(c.scheme + "://" + real.Host() + c.request, LimitsWithin(kTimeLimitMs));
    const FetchedPage answeredPage =
        inMemory.GetPage(c.scheme + "://" + inMemory.Host() + c.request, kTimeLimitMs);
    EXPECT_EQ(answeredPage.status, expectedPage.status);
    EXPECT_EQ(answeredPage.bytes, expectedPage.bytes);
    EXPECT_EQ(answeredPage.outcome, expectedPage.outcome);
    EXPECT_EQ(inMemory.RequestLog(), real.RequestLog());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InMemoryServerTest,
    ::testing::Values(
        SameAnswerCase{"document", "/t.json", R"({"ticker":{"last":"5"}})", 200, "http", "/t.json"},
        SameAnswerCase{"query left out of the path", "/data/ticker", "{}", 200, "http",
                       "/data/ticker?market=btccny"},
        SameAnswerCase{"fragment left out", "/m.php", "x", 200, "http", "/m.php#top"},
        SameAnswerCase{"scheme in capitals", "/m.php", "x", 200, "HTTP", "/m.php"},
        SameAnswerCase{"escaped path", "/a b.js", "x", 200, "http", "/a%20b.js"},
        SameAnswerCase{"dot segments", "/json/r.js", "x", 200, "http", "/json/../json/./r.js"},
        SameAnswerCase{"path in other letter case", "/software/x.php", "x", 200, "http",
                       "/SOFTWARE/x.php"},
        SameAnswerCase{"nothing served", "", "", 200, "http", "/missing.js"},
        SameAnswerCase{"404 with a body", "/gone.js", "not here", 404, "http", "/gone.js"},
        SameAnswerCase{"500 with a body", "/busy.js", "<html>busy</html>", 500, "http", "/busy.js"},
        SameAnswerCase{"empty body", "/empty.js", "", 200, "http", "/empty.js"},
        SameAnswerCase{"zero byte and invalid UTF-8", "/odd.js",
                       "a\xFF"
                       "b\0c"s,
                       200, "http", "/odd.js"}),
    [](const auto& info) {
        std::string name;
        for (const char ch : std::string(info.param.what)) {
            name += std::isalnum(static_cast<unsigned char>(ch)) != 0 ? ch : '_';
        }
        return name;
    });

// Only its own address is answered from memory; any other goes to the network,
// so a download the engine must never make still reaches the server it names.
TEST(InMemoryServer, OtherAddressesGoToTheNetwork) {
    testing::LoopbackServer elsewhere;
    elsewhere.Serve("/t.json", "real");
    testing::InMemoryServer inMemory;
    inMemory.Serve("/t.json", "in memory");
    EXPECT_EQ(inMemory.Get(elsewhere.Base() + "/t.json", 5000).body, "real");
    EXPECT_EQ(elsewhere.Requests("/t.json"), 1);
    EXPECT_EQ(inMemory.TotalRequests(), 0);
    EXPECT_EQ(inMemory.Get(inMemory.Base() + "/t.json", 5000).body, "in memory");
    EXPECT_EQ(elsewhere.Requests("/t.json"), 1);
}

}  // namespace
}  // namespace pricelet
