/*
 * Exercises HttpFetch, HttpGet and HttpGetPage against loopback servers. An httplib test server
 * gives well-formed answers, a raw socket server gives cut, silent or refused connections, and an
 * httplib SSL server uses a self-signed certificate. Each test builds its own server, starts it
 * before the first fetch, and checks the returned text, the outcome or the page fields. HttpFetch
 * is expected to give the empty string whenever no usable document arrives. The HttpFetchTest
 * fixture clears the proxy variables around every test, so only the proxy tests, which set them
 * again themselves, see a proxy.
 */
#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <string>

#include "app/failure_guard.h"
#include "market/http_fetch.h"
#include "support/http_test_server.h"
#include "support/raw_socket_server.h"
#include "support/scoped_env.h"
#include "support/self_signed_certificate.h"

namespace pricelet {
namespace {

using namespace std::string_literals;
using testing::HttpTestServer;
using testing::RawSocketServer;
using testing::ScopedEnv;

// These are the three bytes the fetcher puts in place of each byte that is not valid UTF-8, as the
// shift_jis case traces: 89 7E 8D 82 comes back as kFffd, "~", kFffd, kFffd.
const std::string kFffd = "\xEF\xBF\xBD";

// A proxy configured on the test machine must not stand between the tests and
// their loopback servers.
class HttpFetchTest : public ::testing::Test {
  protected:
    // Both spellings are covered for all_proxy and no_proxy, but only the lower case for
    // http_proxy and https_proxy; LoopbackAddressesBypassTheProxy sets HTTP_PROXY itself.
    ScopedEnv httpProxy{"http_proxy", std::nullopt};
    ScopedEnv httpsProxy{"https_proxy", std::nullopt};
    ScopedEnv allProxy{"all_proxy", std::nullopt};
    ScopedEnv allProxyUpper{"ALL_PROXY", std::nullopt};
    ScopedEnv noProxy{"no_proxy", std::nullopt};
    ScopedEnv noProxyUpper{"NO_PROXY", std::nullopt};
};

// One served answer: the status and body the route sends, and the text HttpFetch must return for
// them; `what` names the case.
struct AnswerCase {
    const char* what;
    int status;
    std::string body;
    std::string expected;
};

// gtest finds this overload by argument-dependent lookup when it prints a parameter, so a failing
// case is shown by its name rather than as raw body bytes.
void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << c.what;
}

class HttpFetchAnswerTest : public HttpFetchTest,
                            public ::testing::WithParamInterface<AnswerCase> {};

// Every case is served with a Shift_JIS charset header, so the expectations also show that the
// header plays no part in turning the body into text.
TEST_P(HttpFetchAnswerTest, GivesTheBodyOrNothing) {
    const AnswerCase& c = GetParam();
    HttpTestServer server;
    // The handler captures `c` by reference; this holds because the server is stopped before the
    // test body returns.
    server.Routes().Get("/doc", [&](const httplib::Request&, httplib::Response& response) {
        response.status = c.status;
        response.set_content(c.body, "text/plain; charset=Shift_JIS");
    });
    server.Start();
    EXPECT_EQ(HttpFetch(server.Url("/doc")), c.expected) << c.what;
}

// A 404 gives nothing, while a 500 and a 503 give their body. The "s" literal keeps the zero byte
// inside the string, and the fetch then cuts the text at it, giving "before". Bytes that are not
// UTF-8 come back replaced.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpFetchAnswerTest,
    ::testing::Values(AnswerCase{"document", 200, "{\"last\":\"123.4\"} \xE5\x86\x86",
                                 "{\"last\":\"123.4\"} \xE5\x86\x86"},
                      AnswerCase{"404 with a body", 404, "<html>not found</html>", ""},
                      AnswerCase{"500 with a body", 500, "<html>server broke</html>",
                                 "<html>server broke</html>"},
                      AnswerCase{"503 with a body", 503, "busy", "busy"},
                      AnswerCase{"empty 200", 200, "", ""},
                      AnswerCase{"zero byte in the body", 200, "before\0after"s, "before"},
                      // Shift_JIS for "円高" is 89 7E 8D 82; the charset header is ignored.
                      AnswerCase{"shift_jis", 200, "\x89\x7E\x8D\x82",
                                 kFffd + "~" + kFffd + kFffd}));

// The handler copies the request headers it received, so the test can check them after the fetch
// returns.
TEST_F(HttpFetchTest, SendsTheUserAgentAndAsksForNoCache) {
    HttpTestServer server;
    httplib::Headers seen;
    server.Routes().Get("/doc", [&](const httplib::Request& request, httplib::Response& response) {
        seen = request.headers;
        response.set_content("ok", "text/plain");
    });
    server.Start();
    ASSERT_EQ(HttpFetch(server.Url("/doc")), "ok");
    // An absent header yields "(missing)", which fails the comparison with a readable message
    // instead of dereferencing the map's end.
    auto header = [&](const char* name) {
        const auto found = seen.find(name);
        return found == seen.end() ? std::string("(missing)") : found->second;
    };
    EXPECT_EQ(header("User-Agent"), kHttpUserAgent);
    EXPECT_EQ(header("Cache-Control"), "no-cache");
    EXPECT_EQ(header("Pragma"), "no-cache");
}

// The outcome is judged on the status at the end of the redirect chain: /moved ends at a 200 and
// gives its body, while /gone ends at httplib's 404 and gives nothing.
TEST_F(HttpFetchTest, FollowsRedirectsAndJudgesTheFinalStatus) {
    HttpTestServer server;
    server.Routes().Get("/moved", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/doc");
    });
    server.Routes().Get("/gone", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/nothing-here");
    });
    server.Routes().Get("/doc", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("final", "text/plain");
    });
    server.Start();
    EXPECT_EQ(HttpFetch(server.Url("/moved")), "final");
    EXPECT_EQ(HttpFetch(server.Url("/gone")), "");  // httplib answers 404 for unknown paths
}

// A page held in place of a browser showing it is taken as the browser takes it:
// at the address the redirects led to, with its status, type and bytes.
TEST_F(HttpFetchTest, APageComesWithWhereItEndedAndHowItWasServed) {
    HttpTestServer server;
    server.Routes().Get("/moved", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/page");
    });
    server.Routes().Get("/page", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("\x89\x7E\0x"s, "text/html; charset=Shift_JIS");
    });
    server.Routes().Get("/broken", [](const httplib::Request&, httplib::Response& response) {
        response.status = 500;
        response.set_content("<p>sorry</p>", "text/html");
    });
    server.Start();
    struct Row {
        std::string asked;
        std::string url;
        long status;
        std::string contentType;
        std::string bytes;
    };
    // Unlike HttpFetch, HttpGetPage hands back the raw bytes: the zero byte and the bytes that are
    // not UTF-8 arrive unchanged. A 500 or a 404 is still kDocument, with its status and content
    // type filled in.
    const Row rows[] = {
        {server.Url("/moved"), server.Url("/page"), 200, "text/html; charset=Shift_JIS",
         "\x89\x7E\0x"s},
        {server.Url("/broken"), server.Url("/broken"), 500, "text/html", "<p>sorry</p>"},
        // httplib answers 404 with an empty body for an unknown path.
        {server.Url("/missing"), server.Url("/missing"), 404, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.asked);
        const FetchedPage page = HttpGetPage(row.asked, HttpLimits{});
        EXPECT_EQ(page.outcome, FetchOutcome::kDocument);
        EXPECT_EQ(page.url, row.url);
        EXPECT_EQ(page.status, row.status);
        EXPECT_EQ(page.contentType, row.contentType);
        EXPECT_EQ(page.bytes, row.bytes);
    }
    // Nothing listens on the port once `gone` leaves the block, so connecting there is refused;
    // that must be reported as kUnreachable with no bytes.
    int closedPort = 0;
    {
        const RawSocketServer gone;
        closedPort = gone.Port();
    }
    const FetchedPage refused =
        HttpGetPage("http://127.0.0.1:" + std::to_string(closedPort) + "/page", HttpLimits{});
    EXPECT_EQ(refused.outcome, FetchOutcome::kUnreachable);
    EXPECT_EQ(refused.bytes, "");
}

// Each call must reach the server: the handler counts, so a reused earlier answer would show "1"
// twice.
TEST_F(HttpFetchTest, TwoCallsInARowAreIndependent) {
    HttpTestServer server;
    int calls = 0;
    server.Routes().Get("/count", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::to_string(++calls), "text/plain");
    });
    server.Start();
    EXPECT_EQ(HttpFetch(server.Url("/count")), "1");
    EXPECT_EQ(HttpFetch(server.Url("/count")), "2");
}

struct CutCase {
    const char* what;
    std::string answer;
};

void PrintTo(const CutCase& c, std::ostream* out) {
    *out << c.what;
}

class HttpFetchCutTest : public HttpFetchTest, public ::testing::WithParamInterface<CutCase> {};

// The handler reads the request, sends `answer` and does nothing more; a partial answer must give
// nothing rather than the bytes that did arrive.
TEST_P(HttpFetchCutTest, ConnectionDroppedInTheBodyGivesNothing) {
    const std::string answer = GetParam().answer;
    RawSocketServer server([&](int connection) {
        RawSocketServer::ReadRequestHead(connection);
        RawSocketServer::Send(connection, answer);
    });
    EXPECT_EQ(HttpFetch(server.Url("/doc")), "") << GetParam().what;
}

// Cases: Content-Length announces 100 bytes but only the 11 bytes of {"last":"12 follow. The
// chunked answer sends one complete chunk of hex a = 10 bytes but never the closing zero-size
// chunk. The third answer stops inside the head, and the last sends nothing at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpFetchCutTest,
    ::testing::Values(
        CutCase{"content length", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"last\":\"12"},
        CutCase{"chunked",
                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\na\r\n{\"last\":\"1\r\n"},
        CutCase{"in the head", "HTTP/1.1 200 OK\r\nContent-Le"}, CutCase{"no answer at all", ""}));

TEST_F(HttpFetchTest, ServerThatNeverAnswersTimesOut) {
    const RawSocketServer silent;  // listens, never answers
    HttpLimits limits;
    limits.transferTimeoutMs = 300;
    // steady_clock cannot jump with changes to the wall clock, so the measured wait is the real
    // one.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(HttpFetch(silent.Url("/doc"), limits), "");
    const auto waited = std::chrono::steady_clock::now() - start;
    // Bounded by the time-out, not by the server; generous for a loaded machine.
    EXPECT_LT(waited, std::chrono::seconds(10));
}

// Whether asking the same server again at once could help: a searcher stops at
// a server that cannot be reached in time, and goes on past a missing document.
TEST_F(HttpFetchTest, TellsAnUnreachableServerFromAMissingDocument) {
    HttpTestServer server;
    server.Routes().Get("/doc", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("document", "text/plain");
    });
    server.Routes().Get("/empty", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("", "text/plain");
    });
    server.Start();
    const RawSocketServer silent;  // listens, never answers
    int closedPort = 0;
    {
        const RawSocketServer gone;
        closedPort = gone.Port();
    }
    HttpLimits limits;
    limits.transferTimeoutMs = 300;
    // With a 4-byte cap, the 8-byte "document" counts as a missing document, not an unreachable
    // server. An empty 200 is also kNoDocument, and every row must leave the body empty.
    limits.maxBodyBytes = 4;
    const std::pair<std::string, FetchOutcome> table[] = {
        {server.Url("/missing"), FetchOutcome::kNoDocument},
        {server.Url("/empty"), FetchOutcome::kNoDocument},
        {server.Url("/doc"), FetchOutcome::kNoDocument},  // over the 4-byte cap
        {silent.Url("/doc"), FetchOutcome::kUnreachable},
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/doc", FetchOutcome::kUnreachable},
    };
    for (const auto& [url, outcome] : table) {
        const FetchResult result = HttpGet(url, limits);
        EXPECT_EQ(result.outcome, outcome) << url;
        EXPECT_EQ(result.body, "") << url;
    }
    // With the default cap back, the same address gives kDocument, so the kNoDocument above came
    // from the cap alone.
    limits.maxBodyBytes = kHttpMaxBodyBytes;
    const FetchResult document = HttpGet(server.Url("/doc"), limits);
    EXPECT_EQ(document.outcome, FetchOutcome::kDocument);
    EXPECT_EQ(document.body, "document");
}

TEST_F(HttpFetchTest, RefusedConnectionAndBadAddressesGiveNothing) {
    int closedPort = 0;
    {
        const RawSocketServer gone;
        closedPort = gone.Port();
    }
    // An empty string, text with no scheme, and a host whose bracket is never closed must all give
    // nothing, as the refused port does.
    EXPECT_EQ(HttpFetch("http://127.0.0.1:" + std::to_string(closedPort) + "/doc"), "");
    EXPECT_EQ(HttpFetch(""), "");
    EXPECT_EQ(HttpFetch("not a url"), "");
    EXPECT_EQ(HttpFetch("http://[::1/"), "");
}

TEST_F(HttpFetchTest, OnlyHttpAndHttpsAreFetched) {
    // A market page names the address; it must not be able to read local files.
    EXPECT_EQ(HttpFetch("file:///proc/self/cmdline"), "");
    EXPECT_EQ(HttpFetch("file:///etc/hostname"), "");

    HttpTestServer server;
    // A redirect to a file: address must be refused as well; otherwise a server could lead the
    // fetcher to a local file.
    server.Routes().Get("/to-file", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("file:///etc/hostname");
    });
    server.Start();
    EXPECT_EQ(HttpFetch(server.Url("/to-file")), "");
}

std::string Pem(const testing::SelfSignedCertificate& certificate) {
    // BIO_get_mem_data points `bytes` into the BIO's own buffer and returns its length, so the
    // string has to be built before BIO_free releases that buffer.
    BIO* memory = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(memory, certificate.Certificate());
    char* bytes = nullptr;
    const long length = BIO_get_mem_data(memory, &bytes);
    std::string pem(bytes, static_cast<std::size_t>(length));
    BIO_free(memory);
    return pem;
}

// An address the page chose as secure is never answered over plain HTTP, where
// anyone on the way could forge the answer; the other way round is fine.
TEST_F(HttpFetchTest, RedirectsNeverLeadFromHttpsToHttp) {
    const testing::SelfSignedCertificate certificate;
    httplib::SSLServer secure(certificate.Certificate(), certificate.Key());
    ASSERT_TRUE(secure.is_valid());
    // Binding before listening makes the port known at once, so secureBase can be built for the
    // plain server's /up redirect before the secure server starts serving on its thread.
    const int securePort = secure.bind_to_any_port("127.0.0.1");
    ASSERT_GT(securePort, 0);
    const std::string secureBase = "https://127.0.0.1:" + std::to_string(securePort);

    // The counter is atomic because the plain server's handler thread increments it while the test
    // thread reads it.
    std::atomic<int> plainAnswers = 0;
    HttpTestServer plain;
    plain.Routes().Get("/doc", [&](const httplib::Request&, httplib::Response& response) {
        ++plainAnswers;
        response.set_content("plain", "text/plain");
    });
    plain.Routes().Get("/up", [&](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(secureBase + "/doc");
    });
    plain.Start();

    secure.Get("/doc", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("secure", "text/plain");
    });
    secure.Get("/moved", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/doc");
    });
    secure.Get("/down", [&](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(plain.Url("/doc"));
    });
    std::thread worker([&] { secure.listen_after_bind(); });

    HttpLimits limits;
    // The self-signed certificate is trusted here, so any refusal below comes from the redirect
    // rule and not from the certificate check.
    limits.trustedCertificates = Pem(certificate);
    EXPECT_EQ(HttpFetch(secureBase + "/moved", limits), "secure");
    // Going up from http to https is followed.
    EXPECT_EQ(HttpFetch(plain.Url("/up"), limits), "secure");
    EXPECT_EQ(HttpFetch(secureBase + "/down", limits), "");
    // The same refusal must hold when the scheme is written in capitals.
    EXPECT_EQ(HttpFetch("HTTPS://127.0.0.1:" + std::to_string(securePort) + "/down", limits), "");
    // Zero means that a refused downgrade never even sent its request to the plain server.
    EXPECT_EQ(plainAnswers, 0);

    // listen_after_bind returns only after stop(), so the join would otherwise wait forever.
    secure.stop();
    worker.join();
}

TEST_F(HttpFetchTest, CertificateNobodyVouchesForIsRefused) {
    const testing::SelfSignedCertificate certificate;
    httplib::SSLServer server(certificate.Certificate(), certificate.Key());
    ASSERT_TRUE(server.is_valid());
    server.Get("/doc", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("secret", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread worker([&] { server.listen_after_bind(); });

    // No trustedCertificates are given here, so the self-signed certificate has nobody to vouch
    // for it.
    EXPECT_EQ(HttpFetch("https://127.0.0.1:" + std::to_string(port) + "/doc"), "");

    // The server itself works for a client that skips the check.
    httplib::SSLClient trusting("127.0.0.1", port);
    trusting.enable_server_certificate_verification(false);
    const auto answer = trusting.Get("/doc");
    EXPECT_TRUE(answer && answer->body == "secret");

    server.stop();
    worker.join();
}

struct CapCase {
    const char* what;
    std::size_t size;
    bool chunked;
    bool fetched;
};

void PrintTo(const CapCase& c, std::ostream* out) {
    *out << c.what;
}

// Serves `body` in 64 KiB pieces straight from where it lies, without a length.
void ServeInChunks(const std::string& body, httplib::Response& response) {
    // The provider is called with the offset sent so far. Each call writes at most 65536 bytes,
    // and the call at offset == size finds a piece of 0 and ends the stream; a 100000-byte body
    // goes as 65536, then 34464, then done. `body` is captured by reference and must outlive the
    // response.
    response.set_chunked_content_provider(
        "text/plain", [&body](std::size_t offset, httplib::DataSink& sink) {
            const std::size_t piece = std::min<std::size_t>(64 * 1024, body.size() - offset);
            if (piece == 0) {
                sink.done();
            } else {
                sink.write(body.data() + offset, piece);
            }
            return true;
        });
}

class HttpFetchCapTest : public HttpFetchTest, public ::testing::WithParamInterface<CapCase> {};

// Each size is served once with Content-Length and once chunked, so the cap is checked both when
// the length is announced up front and when it only shows while reading.
TEST_P(HttpFetchCapTest, BodyOverTheCapGivesNothing) {
    const CapCase& c = GetParam();
    const std::string body(c.size, 'x');
    HttpTestServer server;
    server.Routes().Get("/big", [&](const httplib::Request&, httplib::Response& response) {
        if (!c.chunked) {
            response.set_content(body, "text/plain");
            return;
        }
        ServeInChunks(body, response);
    });
    server.Start();
    const std::string fetched = HttpFetch(server.Url("/big"));
    EXPECT_EQ(fetched.size(), c.fetched ? c.size : 0u) << c.what;
}

// A body of exactly kHttpMaxBodyBytes is fetched whole; a body one byte over gives nothing,
// whether or not its length was announced.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpFetchCapTest,
    ::testing::Values(CapCase{"exactly the cap", kHttpMaxBodyBytes, false, true},
                      CapCase{"one byte over, length announced", kHttpMaxBodyBytes + 1, false,
                              false},
                      CapCase{"exactly the cap, chunked", kHttpMaxBodyBytes, true, true},
                      CapCase{"one byte over, chunked", kHttpMaxBodyBytes + 1, true, false}));

// Inside a failure guard a failed allocation throws the guard's value; while the
// body is being collected that must become the empty text, not an exception
// thrown through libcurl's C frames (which would end the program).
void FetchWithLittleMemoryAndExit() {
    // The exit codes tell the death test what happened: 4 means the server was not ready, 3 means
    // statm could not be read, 1 means the fetch returned text, and 0 means success.
    const std::string body(8 * 1024 * 1024, 'x');
    HttpTestServer server;
    // Served in pieces straight from `body`, so that the server, living in the
    // same process, needs no memory of its own for it.
    server.Routes().Get("/big", [&](const httplib::Request&, httplib::Response& response) {
        ServeInChunks(body, response);
    });
    server.Routes().Get("/small", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content("ready", "text/plain");
    });
    server.Start();
    // The server's threads exist once it has answered.
    if (HttpFetch(server.Url("/small")) != "ready") {
        std::_Exit(4);
    }
    HttpLimits limits;
    // The cap is raised to 64 MiB, far above the 8 MiB body, so only running out of memory can
    // stop the read.
    limits.maxBodyBytes = 64 * 1024 * 1024;
    // A non-empty start value means a fetch that never assigned could not pass as empty.
    std::string fetched = "unset";
    {
        FailureGuard guard;
        // The address space left is far less than the body needs.
        long pages = 0;
        // The first field of /proc/self/statm is the process's total size in pages.
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) {
            std::_Exit(3);
        }
        std::fclose(statm);
        // The limit is the current size in bytes plus 2 << 20 = 2 MiB. For example, 50000 pages of
        // 4096 bytes give 204800000 + 2097152, which leaves less than the 8 MiB body needs.
        const rlimit limit{static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + (2 << 20)),
                           RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &limit);
        fetched = HttpFetch(server.Url("/big"), limits);
        // The limit is lifted as soon as the fetch returns, so what runs afterwards, including the
        // guard's destruction, is not held to it.
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &unlimited);
    }
    // std::_Exit ends the process at once without running destructors; only the exit code carries
    // the result back.
    std::_Exit(fetched.empty() ? 0 : 1);
}

// Inside a failure guard a failed allocation throws the guard's value; while the
// body is being collected that must become the empty text, not an exception
// thrown through libcurl's C frames (which would end the program).
TEST_F(HttpFetchTest, MemoryRunningOutWhileReadingInsideAGuardGivesNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under a limited address space";
#endif
    // The "threadsafe" style runs the child as a fresh run of the test binary instead of forking a
    // process whose other threads would be missing in the copy.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FetchWithLittleMemoryAndExit(), ::testing::ExitedWithCode(0), "");
}

TEST_F(HttpFetchTest, UsesTheProxyFromTheEnvironment) {
    std::string requestLine;
    RawSocketServer proxy([&](int connection) {
        const std::string head = RawSocketServer::ReadRequestHead(connection);
        // Only the request line is kept, because its form shows who was asked.
        requestLine = head.substr(0, head.find("\r\n"));
        RawSocketServer::Send(connection, "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nvia proxy");
    });
    const ScopedEnv viaProxy("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.Port()));
    EXPECT_EQ(HttpFetch("http://ticker.example.invalid/api/ticker"), "via proxy");
    // The ".invalid" name is reserved and never resolves, so the answer can only have come through
    // the proxy; the full address in the request line is the form a client sends to a proxy.
    EXPECT_EQ(requestLine, "GET http://ticker.example.invalid/api/ticker HTTP/1.1");
}

// The program's own loopback servers are never reached through a proxy: a proxy
// would see (and could answer for) every address the program asks them. The
// user's own exceptions still hold.
TEST_F(HttpFetchTest, LoopbackAddressesBypassTheProxy) {
    HttpTestServer server;
    server.Routes().Get("/doc", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("direct", "text/plain");
    });
    server.Start();
    const std::string port = server.Url("").substr(std::string("http://127.0.0.1:").size());
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        std::atomic<bool> proxied = false;
        // A new proxy is made for each host, so `proxied` starts false each time; it is atomic
        // because the proxy's thread sets it.
        RawSocketServer proxy([&](int connection) {
            proxied = true;
            RawSocketServer::ReadRequestHead(connection);
            RawSocketServer::Send(connection,
                                  "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nvia proxy");
        });
        const std::string proxyAddress = "http://127.0.0.1:" + std::to_string(proxy.Port());
        const ScopedEnv viaProxy("http_proxy", proxyAddress);
        const ScopedEnv viaProxyUpper("HTTP_PROXY", proxyAddress);
        // Both spellings of the proxy variable are set, and no_proxy names some other host, so the
        // bypass must come from the fetcher itself and not from the user's exceptions.
        const ScopedEnv userExceptions("no_proxy", "elsewhere.invalid");
        EXPECT_EQ(HttpFetch("http://" + host + ":" + port + "/doc"), "direct") << host;
        EXPECT_FALSE(proxied) << host;
    }
}

TEST_F(HttpFetchTest, TheUsersOwnProxyExceptionsStillHold) {
    std::atomic<bool> proxied = false;
    RawSocketServer proxy([&](int connection) {
        proxied = true;
        RawSocketServer::ReadRequestHead(connection);
        RawSocketServer::Send(connection, "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nvia proxy");
    });
    const ScopedEnv viaProxy("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.Port()));
    // Because no_proxy names the host, the fetcher goes straight to ticker.example.invalid, which
    // cannot be reached, so the result is empty and the proxy is never contacted.
    const ScopedEnv userExceptions("no_proxy", "ticker.example.invalid");
    EXPECT_EQ(HttpFetch("http://ticker.example.invalid/api/ticker"), "");
    EXPECT_FALSE(proxied);
}

}  // namespace
}  // namespace pricelet
