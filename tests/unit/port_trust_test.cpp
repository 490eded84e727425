/*
 * Tests the loopback port check: which users own the listeners that would accept a connection to a
 * loopback address and port, which host names reach loopback, and the verdict JudgePort draws from
 * those owners and the current uid. LoopbackGuard applies the verdict to URLs, reports each
 * foreign holder once and may start the program's own feed on a free port. GuardedHttpClient and
 * CurlHttpClient put the guard in front of downloads and of every connection they open. The last
 * tests use real sockets through the kernel's socket diagnostics and /proc tables.
 */
#include "desktop/port_trust.h"

#include <arpa/inet.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <map>

#include "desktop/listener_owners.h"
#include "desktop/loopback_guard.h"
#include "support/http_test_server.h"
#include "support/scoped_env.h"

namespace pricelet {
namespace {

// /proc/net/tcp and tcp6 as a little-endian machine writes them.
constexpr const char* kTcpTable =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
    "timeout inode\n"
    "   0: 0100007F:46FA 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        "
    "0 31114 1 0000000000000000 100 0 0 10 0\n"
    "   1: 00000000:46FB 00000000:0000 0A 00000000:00000000 00:00000000 00000000 65534        "
    "0 31115 1 0000000000000000 100 0 0 10 0\n"
    "   2: 0100007F:46FC 0100007F:9C40 01 00000000:00000000 00:00000000 00000000 65534        "
    "0 31116 1 0000000000000000 100 0 0 10 0\n"
    "   3: 0200007F:46FC 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        "
    "0 31117 1 0000000000000000 100 0 0 10 0\n"
    "   4: garbage\n";
constexpr const char* kTcp6Table =
    "  sl  local_address                         remote_address                        st "
    "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 00000000000000000000000001000000:46FD 00000000000000000000000000000000:0000 0A "
    "00000000:00000000 00:00000000 00000000 65534        0 4001 1 0000000000000000 100 0 0 10 0\n"
    "   1: 00000000000000000000000000000000:46FE 00000000000000000000000000000000:0000 0A "
    "00000000:00000000 00:00000000 00000000  1001        0 4002 1 0000000000000000 100 0 0 10 0\n"
    "   2: 0000000000000000FFFF00000100007F:46FF 00000000000000000000000000000000:0000 0A "
    "00000000:00000000 00:00000000 00000000  1002        0 4003 1 0000000000000000 100 0 0 10 0\n";

// The cases require that a listener on the IPv4 wildcard answers for the loopback address, that a
// bind to one loopback address does not answer for another, that a row which is a connection
// rather than a listener gives no owner, that IPv6 wildcard and IPv4-mapped binds also answer for
// IPv4, and that names are not resolved.
TEST(PortTrust, TheOwnersOfTheListenersThatWouldTakeAConnection) {
    const struct {
        const char* address;
        int port;
        std::vector<unsigned> owners;
    } cases[] = {
        {"127.0.0.1", 18170, {0}},    {"127.0.0.1", 18171, {65534}},  // the IPv4 wildcard takes it
        {"::1", 18171, {}},                                           // but no IPv6
        {"127.0.0.1", 18172, {}},  // a connection there, no listener
        {"127.0.0.2", 18172, {1000}}, {"::1", 18173, {65534}},       {"127.0.0.1", 18173, {}},
        {"127.0.0.1", 18174, {1001}},  // an IPv6 wildcard may take IPv4 too
        {"::1", 18174, {1001}},       {"127.0.0.1", 18175, {1002}},  // an IPv4-mapped address
        {"127.0.0.1", 1, {}},         {"localhost", 18170, {}},      // numbers only
    };
    for (const auto& c : cases) {
        // Each table is parsed on its own and the IPv6 owners are appended after the IPv4 ones, so
        // the expected vectors list owners in that order.
        std::vector<unsigned> owners = ListenerOwnersIn(kTcpTable, c.address, c.port);
        const std::vector<unsigned> v6 = ListenerOwnersIn(kTcp6Table, c.address, c.port);
        owners.insert(owners.end(), v6.begin(), v6.end());
        EXPECT_EQ(owners, c.owners) << c.address << ":" << c.port;
    }
}

TEST(PortTrust, TheLoopbackAddressesOfAHost) {
    const struct {
        const char* host;
        std::vector<std::string> addresses;
    } cases[] = {
        {"127.0.0.1", {"127.0.0.1"}},
        {"127.1", {"127.0.0.1"}},
        {"127.255.0.9", {"127.255.0.9"}},
        {"localhost", {"127.0.0.1", "::1"}},
        {"LocalHost", {"127.0.0.1", "::1"}},
        {"feed.localhost", {"127.0.0.1", "::1"}},
        // A name's closing dot names the same host to the resolver and the web engine.
        {"localhost.", {"127.0.0.1", "::1"}},
        {"feed.localhost.", {"127.0.0.1", "::1"}},
        {"127.0.0.1.", {"127.0.0.1"}},
        {"localhost..", {}},
        {"[::1]", {"::1"}},
        {"::ffff:127.0.0.1", {"127.0.0.1"}},
        {"0.0.0.0", {"127.0.0.1"}},  // reaches this machine's loopback
        {"128.0.0.1", {}},
        {"127.0.0.1.example.com", {}},
        {"vendor.example.com", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoopbackAddressesOf(c.host), c.addresses) << c.host;
        // IsLoopbackHost must agree with LoopbackAddressesOf being non-empty in every case.
        EXPECT_EQ(IsLoopbackHost(c.host), !c.addresses.empty()) << c.host;
    }
}

// A name the hosts file gives loopback is loopback to the web engine, which
// resolves it there; only the hosts file is read, never the network.
TEST(PortTrust, TheHostsFileNamesAnAliasOfLoopback) {
    // The text mixes tab and space separators, a trailing comment, a CRLF ending, a commented-out
    // line and a line with no name; names match regardless of letter case or a closing dot, and a
    // name found on several lines gets each address in file order.
    constexpr const char* kHosts =
        "127.0.0.1\tlocalhost\n"
        "127.0.1.1 machine.example.org machine   # the machine's own name\n"
        "  ::1 ip6-localhost ip6-loopback\r\n"
        "# 127.0.0.1 commented-out\n"
        "192.0.2.7 printer Ticker-Alias.\n"
        "127.0.0.1 ticker-alias\n"
        "garbage\n";
    const struct {
        const char* name;
        std::vector<std::string> addresses;
    } cases[] = {
        {"machine", {"127.0.1.1"}},
        {"machine.example.org", {"127.0.1.1"}},
        {"ip6-loopback", {"::1"}},
        {"ticker-alias", {"192.0.2.7", "127.0.0.1"}},
        {"commented-out", {}},
        {"printer", {"192.0.2.7"}},
        {"garbage", {}},
        {"nowhere", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HostsFileAddressesOf(kHosts, c.name), c.addresses) << c.name;
    }
}

// Listeners by "address:port".
class TableOwners final : public ListenerOwners {
  public:
    // Keys join address and port with a colon, so an IPv6 key reads like "::1:18170", matching how
    // OwnersOf builds its lookup string.
    std::map<std::string, std::vector<unsigned>> listeners;
    int asked = 0;
    std::vector<unsigned> OwnersOf(const std::string& address, int port) override {
        ++asked;
        const auto found = listeners.find(address + ":" + std::to_string(port));
        return found == listeners.end() ? std::vector<unsigned>{} : found->second;
    }
};

// The uid that the verdicts and the guard take as the current user's.
constexpr unsigned kUser = 1000;

// The cases require kTrusted when only root or the current user owns the listener; kForeign with
// that uid for any other owner, even beside the user's own on a shared port or on the IPv6 side of
// localhost; kNobody when no one listens; and kNotLoopback for a host outside loopback, whatever
// the table holds.
TEST(PortTrust, OnlyRootsOrTheUsersOwnListenerIsTrusted) {
    const struct {
        const char* name;
        std::map<std::string, std::vector<unsigned>> listeners;
        const char* host;
        PortHolder holder;
        unsigned foreignUid;
    } cases[] = {
        {"the system service", {{"127.0.0.1:18170", {0}}}, "127.0.0.1", PortHolder::kTrusted, 0},
        {"the user's own feed",
         {{"127.0.0.1:18170", {kUser}}},
         "127.0.0.1",
         PortHolder::kTrusted,
         0},
        {"another user", {{"127.0.0.1:18170", {65534}}}, "127.0.0.1", PortHolder::kForeign, 65534},
        {"another user beside the user's own, sharing the port",
         {{"127.0.0.1:18170", {kUser, 1001}}},
         "127.0.0.1",
         PortHolder::kForeign,
         1001},
        {"another user on the IPv6 half of localhost",
         {{"127.0.0.1:18170", {0}}, {"::1:18170", {1001}}},
         "localhost",
         PortHolder::kForeign,
         1001},
        {"nobody listens", {}, "127.0.0.1", PortHolder::kNobody, 0},
        {"not loopback",
         {{"127.0.0.1:18170", {65534}}},
         "example.com",
         PortHolder::kNotLoopback,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TableOwners owners;
        owners.listeners = c.listeners;
        // Every verdict other than kForeign expects foreignUid 0.
        const PortVerdict verdict = JudgePort(owners, c.host, 18170, kUser);
        EXPECT_EQ(verdict.holder, c.holder);
        EXPECT_EQ(verdict.foreignUid, c.foreignUid);
    }
}

// The message is checked by fragments: the address, the user name with its uid, and fixed phrases
// of the text; with no name, a generic phrase carries the uid instead.
TEST(PortTrust, TheUserIsToldWhoHoldsThePortAndWhatToDo) {
    const std::string named = ForeignListenerMessage({"127.0.0.1:18170", 65534, "nobody"});
    EXPECT_NE(named.find("127.0.0.1:18170"), std::string::npos) << named;
    EXPECT_NE(named.find("「nobody」（UID 65534）"), std::string::npos) << named;
    EXPECT_NE(named.find("通信しません"), std::string::npos) << named;
    EXPECT_NE(named.find("パッケージをインストール"), std::string::npos) << named;
    const std::string unnamed = ForeignListenerMessage({"127.0.0.1:18174", 4321, ""});
    EXPECT_NE(unnamed.find("別のユーザー（UID 4321）"), std::string::npos) << unnamed;
    EXPECT_EQ(UserNameOf(0), "root");
}

// Wires a LoopbackGuard to a TableOwners and records each holder it reports in told and each feed
// start it asks for in starts.
class LoopbackGuardTest : public ::testing::Test {
  protected:
    TableOwners owners;
    std::vector<ForeignListener> told;
    std::vector<std::string> starts;
    bool startBrings = false;  // a started feed listens, as the user's
    // guard is declared after owners, told, starts and startBrings, so those members exist before
    // the guard is built with references and lambdas that use them.
    LoopbackGuard guard{owners, kUser,
                        [this](const ForeignListener& holder) { told.push_back(holder); },
                        [this](const std::string& host, int port) {
                            starts.push_back(host + ":" + std::to_string(port));
                            // A start then shows the current user listening on that port on the
                            // IPv4 loopback, as a feed that came up would.
                            if (startBrings) {
                                owners.listeners["127.0.0.1:" + std::to_string(port)] = {kUser};
                            }
                            return startBrings;
                        }};
};

// The market list, a market page and a ticker each ask before they connect.
TEST_F(LoopbackGuardTest, AnotherUsersPortIsNeitherFetchedNorShownAndTheUserIsToldOnce) {
    // The IPv6 row is keyed on "::1" while URLs write the host in brackets; the guard must report
    // it as "[::1]:18172".
    owners.listeners = {{"127.0.0.1:18170", {65534}},
                        {"127.0.0.1:18171", {0}},
                        {"127.0.0.1:18174", {1001}},
                        {"::1:18172", {65534}}};
    const struct {
        const char* url;
        bool may;
    } cases[] = {
        {"http://127.0.0.1:18170/software/pricelet/market_list.php", false},
        {"http://127.0.0.1:18170/software/pricelet/cdbpi_btcusd_1501.php", false},
        {"http://127.0.0.1:18171/json/recent_quicknews_new_10_ja_jpy_1.js", true},
        {"http://127.0.0.1:18174/v1/bpi/currentprice/USD.json", false},
        {"http://127.0.0.1:18174?x=1", false},  // no path: the port still counts
        {"http://[::1]:18172/data/ticker", false},
        {"http://localhost:18172/data/ticker", false},
        {"https://api.coinbase.com/v2/prices", true},
        {"data:text/html,hello", true},
        {"pricelet-agreement:/agreement.html", true},
    };
    // Ports held by 65534 or 1001 are refused even when the URL has no path; 18171, held by root,
    // passes; localhost leads to the IPv6 holder on 18172; and URLs outside loopback, data: URLs
    // and the program's own scheme pass.
    for (const auto& c : cases) {
        EXPECT_EQ(guard.MayConnect(c.url), c.may) << c.url;
    }
    // Asked again, nothing more is said.
    EXPECT_FALSE(guard.MayConnect("http://127.0.0.1:18170/software/pricelet/market_list.php"));
    // Three holders are reported, in the order first met; the repeated request on 18170 adds none,
    // and neither does the localhost request for 18172 after the bracketed one.
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0].address, "127.0.0.1:18170");
    EXPECT_EQ(told[0].uid, 65534u);
    EXPECT_EQ(told[0].userName, UserNameOf(65534));
    EXPECT_EQ(told[1].address, "127.0.0.1:18174");
    EXPECT_EQ(told[1].uid, 1001u);
    EXPECT_EQ(told[2].address, "[::1]:18172");
    EXPECT_TRUE(starts.empty()) << "a held port is no free one";
}

TEST_F(LoopbackGuardTest, AFreePortMayBringTheProgramsOwnFeedUp) {
    const std::string list = "http://127.0.0.1:18170/software/pricelet/market_list.php";
    // None could be started: the connection is refused as any to a free port.
    EXPECT_TRUE(guard.MayConnect(list));
    EXPECT_EQ(starts, std::vector<std::string>{"127.0.0.1:18170"});
    startBrings = true;
    // The start now makes the current user the listener, so the third call finds it listening and
    // starts nothing.
    EXPECT_TRUE(guard.MayConnect(list));
    EXPECT_EQ(starts.size(), 2u);
    EXPECT_TRUE(guard.MayConnect(list));
    EXPECT_EQ(starts.size(), 2u) << "a listening feed is not started again";
    EXPECT_TRUE(told.empty());
}

// Records each URL it is asked for and answers with fixed content, so the test sees which requests
// got past the guard.
class CountingHttp final : public HttpClient {
  public:
    std::vector<std::string> fetched;
    FetchResult Fetch(const std::string& url, long) override {
        fetched.push_back(url);
        return {"{}", FetchOutcome::kDocument};
    }
    FetchedPage FetchPage(const std::string& url, long) override {
        fetched.push_back(url);
        FetchedPage page;
        page.url = url;
        page.status = 200;
        page.bytes = "<p>";
        page.outcome = FetchOutcome::kDocument;
        return page;
    }
};

// Documents and whole pages (the market page a start at login holds) pass the same gate.
TEST_F(LoopbackGuardTest, ARefusedDownloadIsAnUnreachableServerAndNeverLeaves) {
    // 18171 is held by the current user, so only requests there reach inner; those to 18170 must
    // come back as kUnreachable with empty content.
    owners.listeners = {{"127.0.0.1:18170", {65534}}, {"127.0.0.1:18171", {kUser}}};
    CountingHttp inner;
    GuardedHttpClient http(inner, guard);
    const FetchResult refused = http.Fetch("http://127.0.0.1:18170/x", 1000);
    EXPECT_EQ(refused.outcome, FetchOutcome::kUnreachable);
    EXPECT_EQ(refused.body, "");
    const FetchedPage refusedPage = http.FetchPage("http://127.0.0.1:18170/market.php", 1000);
    EXPECT_EQ(refusedPage.outcome, FetchOutcome::kUnreachable);
    EXPECT_EQ(refusedPage.bytes, "");
    EXPECT_EQ(http.Fetch("http://127.0.0.1:18171/y", 1000).body, "{}");
    EXPECT_EQ(http.FetchPage("http://127.0.0.1:18171/z", 1000).bytes, "<p>");
    // inner saw only the two permitted URLs, in the order asked.
    EXPECT_EQ(inner.fetched,
              (std::vector<std::string>{"http://127.0.0.1:18171/y", "http://127.0.0.1:18171/z"}));
}

// Real servers on loopback: the user's own, which answers some addresses with a
// redirect, and one the owners' table gives to another user. The address a
// download starts from is judged before it leaves; where a redirect or a name
// led is judged on the connection itself, before a request goes out on it.
TEST_F(LoopbackGuardTest, EveryConnectionOfADownloadIsJudgedWhereverANameOrRedirectLed) {
    // A proxy of the machine's would stand between the download and the port.
    testing::ScopedEnv noHttpProxy{"http_proxy", std::nullopt};
    testing::ScopedEnv noAllProxy{"all_proxy", std::nullopt};
    testing::ScopedEnv noAllProxyUpper{"ALL_PROXY", std::nullopt};
    // Atomic because handlers may run on a server thread other than the test's.
    std::atomic<int> foreignAsked{0};
    testing::HttpTestServer foreign;
    // Any request that reaches the foreign server is counted, and the test requires zero at the
    // end.
    foreign.Routes().Get(R"(/.*)", [&](const httplib::Request&, httplib::Response& response) {
        ++foreignAsked;
        response.set_content(R"({"last":"666"})", "application/json");
    });
    foreign.Start();
    testing::HttpTestServer own;
    own.Routes().Get("/ticker", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"last":"123"})", "application/json");
    });
    own.Routes().Get("/to-own", [&](const httplib::Request&, httplib::Response& response) {
        // Following this redirect stays with the current user's own listener.
        response.set_redirect(own.Url("/ticker"));
    });
    own.Routes().Get("/to-foreign", [&](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(foreign.Url("/ticker"));
    });
    own.Routes().Get(
        "/to-foreign-by-name", [&](const httplib::Request&, httplib::Response& response) {
            // Reaches the foreign port through a name rather than a number.
            response.set_redirect("http://localhost:" + std::to_string(foreign.Port()) + "/ticker");
        });
    own.Start();
    const std::string foreignPort = std::to_string(foreign.Port());
    // Only the IPv4 loopback keys are entered, and the cases show that is enough to stop the
    // foreign port when reached by number, by name or after a redirect.
    owners.listeners = {{"127.0.0.1:" + std::to_string(own.Port()), {kUser}},
                        {"127.0.0.1:" + foreignPort, {65534}}};
    // One guard serves both layers: curl gets its ConnectionRule for each connection it opens, and
    // GuardedHttpClient checks the starting URL before curl is asked.
    CurlHttpClient curl(guard.ConnectionRule());
    GuardedHttpClient http(curl, guard);

    const struct {
        std::string url;
        FetchOutcome outcome;
        std::string body;
    } cases[] = {
        {own.Url("/ticker"), FetchOutcome::kDocument, R"({"last":"123"})"},
        {own.Url("/to-own"), FetchOutcome::kDocument, R"({"last":"123"})"},
        {own.Url("/to-foreign"), FetchOutcome::kUnreachable, ""},
        {own.Url("/to-foreign-by-name"), FetchOutcome::kUnreachable, ""},
        // Refused whether or not this machine's resolver knows the name.
        {"http://localhost.:" + foreignPort + "/ticker", FetchOutcome::kUnreachable, ""},
        {"http://LocalHost.:" + foreignPort + "/ticker", FetchOutcome::kUnreachable, ""},
        {foreign.Url("/ticker"), FetchOutcome::kUnreachable, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const FetchResult fetched = http.Fetch(c.url, 3000);
        EXPECT_EQ(fetched.outcome, c.outcome);
        EXPECT_EQ(fetched.body, c.body);
        // The page a start at login holds comes the same way.
        const FetchedPage page = http.FetchPage(c.url, 3000);
        EXPECT_EQ(page.outcome, c.outcome);
        EXPECT_EQ(page.bytes, c.body);
    }
    EXPECT_EQ(foreignAsked.load(), 0) << "another user's server was asked";
    ASSERT_EQ(told.size(), 1u) << "the holder is told of once, however it was reached";
    // The single report names the numeric address even when the request came by name or through a
    // redirect.
    EXPECT_EQ(told[0].address, "127.0.0.1:" + foreignPort);
    EXPECT_EQ(told[0].uid, 65534u);
}

// A loopback listener on an ephemeral port, and its port.
int Listen(int& port) {
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // With sin_port left 0 the bind asks the kernel for a free port, which getsockname reads back
    // into address.
    socklen_t length = sizeof address;
    if (sock < 0 || bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(sock, 4) != 0 ||
        getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return -1;
    }
    // ntohs turns the port from network byte order into the host's.
    port = ntohs(address.sin_port);
    return sock;
}

TEST(PortTrust, TheKernelsTablesNameTheOwnerOfARealListener) {
    int port = 0;
    const int sock = Listen(port);
    ASSERT_GE(sock, 0);
    KernelListenerOwners owners;
    // This process owns the listener, so the kernel's tables must name the current uid alone, and
    // JudgePort gives kTrusted.
    EXPECT_EQ(owners.OwnersOf("127.0.0.1", port), std::vector<unsigned>{getuid()});
    EXPECT_EQ(JudgePort(owners, "127.0.0.1", port, getuid()).holder, PortHolder::kTrusted);
    // Once closed the port has no listener, so the owners are empty and the verdict is kNobody.
    close(sock);
    EXPECT_EQ(owners.OwnersOf("127.0.0.1", port), std::vector<unsigned>{});
    EXPECT_EQ(JudgePort(owners, "127.0.0.1", port, getuid()).holder, PortHolder::kNobody);
}

// A listener of `family` bound to `bound` (numeric) on an ephemeral port, and
// the port; -1 where the machine has no such address.
int ListenOn(int family, const char* bound, int& port) {
    const int sock = socket(family, SOCK_STREAM, 0);
    // A sockaddr_storage lets one bind and getsockname serve both families, with length set to the
    // family's own struct size.
    sockaddr_storage address{};
    socklen_t length = 0;
    if (family == AF_INET) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        v4->sin_family = AF_INET;
        inet_pton(AF_INET, bound, &v4->sin_addr);
        length = sizeof *v4;
    } else {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        v6->sin6_family = AF_INET6;
        inet_pton(AF_INET6, bound, &v6->sin6_addr);
        length = sizeof *v6;
    }
    if (sock < 0 || bind(sock, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(sock, 4) != 0 ||
        getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The socket is closed before returning -1, so a case the machine cannot bind leaves
        // nothing open.
        if (sock >= 0) {
            close(sock);
        }
        return -1;
    }
    port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                   : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return sock;
}

// The socket diagnostics and the /proc tables name the same owners for every
// kind of listener, asked for either loopback address: an IPv6 wildcard takes
// IPv4 connections too, a listener bound to one loopback address not the other.
TEST(PortTrust, TheKernelsDiagnosticsAndTablesAgree) {
    struct Case {
        int family;
        const char* bound;
        bool takesV4;
        bool takesV6;
    };
    const Case cases[] = {{AF_INET, "127.0.0.1", true, false},
                          {AF_INET, "0.0.0.0", true, false},
                          {AF_INET6, "::1", false, true},
                          {AF_INET6, "::", true, true}};
    for (const Case& c : cases) {
        int port = 0;
        const int sock = ListenOn(c.family, c.bound, port);
        if (sock < 0) {
            ADD_FAILURE() << "cannot listen on " << c.bound;
            continue;
        }
        for (const char* asked : {"127.0.0.1", "::1"}) {
            // Only "::1" is the IPv6 question; the other address asked counts as IPv4.
            const bool takes = std::string(asked) == "::1" ? c.takesV6 : c.takesV4;
            const auto diagnosed = SockDiagListenerOwners(asked, port);
            // An empty result means the diagnostics gave no answer, which ends the test rather
            // than comparing against nothing.
            ASSERT_TRUE(diagnosed) << "the kernel's socket diagnostics did not answer";
            EXPECT_EQ(*diagnosed, takes ? std::vector<unsigned>{getuid()} : std::vector<unsigned>{})
                << c.bound << " asked for " << asked;
            // The /proc reader must give the same vector as the diagnostics for each bind and each
            // address asked.
            EXPECT_EQ(ProcNetListenerOwners(asked, port), *diagnosed)
                << c.bound << " asked for " << asked;
        }
        close(sock);
        // After close the diagnostics must report no owner for that port.
        EXPECT_EQ(SockDiagListenerOwners("127.0.0.1", port), std::vector<unsigned>{});
    }
}

// Another user's listener, as root can make one: a child that becomes nobody.
TEST(PortTrust, AnotherUsersRealListenerIsForeign) {
    constexpr unsigned kNobody = 65534;
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can listen as another user";
    }
    // report carries the child's port to the parent; hold keeps the child, and so its listener,
    // alive until the parent closes its write end.
    int report[2], hold[2];
    ASSERT_EQ(pipe(report), 0);
    ASSERT_EQ(pipe(hold), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        close(hold[1]);
        int port = -1;
        // Supplementary groups, then gid, then uid are dropped in that order, because once the uid
        // is no longer 0 the process can no longer change its groups or gid.
        if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0 || Listen(port) < 0) {
            // A port of -1 tells the parent the child could not become nobody or listen, which
            // fails the EXPECT_GT below.
            port = -1;
        }
        [[maybe_unused]] auto written = write(report[1], &port, sizeof port);
        char ignored;
        // read returns at end of file once the parent closes hold[1].
        [[maybe_unused]] auto got = read(hold[0], &ignored, 1);  // until the parent is done
        // _exit leaves out the exit handlers and test teardown, which belong to the parent's copy
        // of the process.
        _exit(0);
    }
    close(report[1]);
    close(hold[0]);
    int port = -1;
    // Blocks until the child has written its port.
    ASSERT_EQ(read(report[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    KernelListenerOwners owners;
    EXPECT_GT(port, 0);
    EXPECT_EQ(owners.OwnersOf("127.0.0.1", port), std::vector<unsigned>{kNobody});
    // JudgePort is called as uid 0, so nobody's listener must come out kForeign with uid 65534.
    const PortVerdict verdict = JudgePort(owners, "127.0.0.1", port, 0);
    EXPECT_EQ(verdict.holder, PortHolder::kForeign);
    EXPECT_EQ(verdict.foreignUid, kNobody);
    // Closing hold ends the child's read so it exits, and waitpid then reaps it.
    close(hold[1]);
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
}

}  // namespace
}  // namespace pricelet
