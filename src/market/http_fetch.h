// The one way the program downloads anything: a blocking GET on the
// user-interface thread whose every failure is the empty text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace pricelet {

// Limits that keep a broken or hostile server from freezing or exhausting the
// program: every fetch blocks the user-interface thread.
inline constexpr long kHttpConnectTimeoutMs = 5000;
inline constexpr long kHttpTransferTimeoutMs = 15000;
inline constexpr std::size_t kHttpMaxBodyBytes = 8 * 1024 * 1024;

inline constexpr const char* kHttpUserAgent =
    "Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.2; WOW64; Trident/6.0)";

// What a download came to: a document, an answer or a failure that holds none
// (a 404, a cut transfer, a body over the cap, an empty body), or a server that
// could not be reached in time (refused, not found, timed out), which asking it
// again at once would not change.
enum class FetchOutcome { kDocument, kNoDocument, kUnreachable };

struct FetchResult {
    std::string body;  // empty unless kDocument
    FetchOutcome outcome = FetchOutcome::kNoDocument;
};

// A page as a browser receives it, for a reader that must see it as the browser
// shows it: where the fetch ended after redirects, the final answer's status and
// Content-Type header, and its body as sent, whatever the status. `outcome` is
// kDocument when an answer came, even an empty one or an error status.
struct FetchedPage {
    std::string url;
    long status = 0;
    std::string contentType;
    std::string bytes;
    FetchOutcome outcome = FetchOutcome::kNoDocument;
};

// GET `url` with its own connection handle. Redirects are followed, but never
// from https to http; a 404 (body or not), a failed or cut transfer, a time-out
// or a body over the cap give the empty text; any other status gives its body,
// decoded as UTF-8 up to the first zero byte with invalid sequences replaced by
// U+FFFD.
// Only http and https addresses are fetched: an address comes from a web page,
// and must not read local files or reach other protocols. Proxies come from the
// environment, except for loopback addresses, which are always reached directly.
std::string HttpFetch(const std::string& url);

// Asked on every connection a download makes, once it stands and before a
// request goes out on it: the first one, each one a redirect leads to, and one
// taken again from libcurl's cache. `address` is the numeric address actually
// reached ("127.0.0.1", "::1"), whatever name or redirect led there; false
// ends the download with nothing sent and nothing read, as an unreachable
// server. A check of the address alone would be fooled by every name it does
// not resolve the way the resolver does and by every redirect.
using ConnectionCheck = std::function<bool(const std::string& address, int port)>;

// The same with other limits, for callers (tests) that cannot wait 15 seconds.
struct HttpLimits {
    long connectTimeoutMs = kHttpConnectTimeoutMs;
    long transferTimeoutMs = kHttpTransferTimeoutMs;
    std::size_t maxBodyBytes = kHttpMaxBodyBytes;
    // PEM certificates to trust instead of the system's; for tests' own servers.
    std::string trustedCertificates;
    // None: every connection is used.
    ConnectionCheck connectionCheck;
};
std::string HttpFetch(const std::string& url, const HttpLimits& limits);

// The download with how it came to its result.
FetchResult HttpGet(const std::string& url, const HttpLimits& limits);

// The same download as a browser takes it: the answer whatever its status, its
// bytes undecoded. The same limits and refusals hold.
FetchedPage HttpGetPage(const std::string& url, const HttpLimits& limits);

// The limits of one download that may take at most `timeLimitMs` in all.
HttpLimits LimitsWithin(long timeLimitMs);

// The port through which the engine downloads, so that it can be measured or
// replaced; the program's own one calls HttpGet. A download takes at most
// `timeLimitMs`, which is never more than kHttpTransferTimeoutMs.
class HttpClient {
  public:
    virtual ~HttpClient() = default;
    virtual FetchResult Fetch(const std::string& url, long timeLimitMs) = 0;
    // A page the program holds in place of a browser showing it.
    virtual FetchedPage FetchPage(const std::string& url, long timeLimitMs) = 0;
};

class CurlHttpClient final : public HttpClient {
  public:
    CurlHttpClient() = default;
    // Every connection of every download passes `check` (the program's
    // loopback rule, which lives in a room above this one).
    explicit CurlHttpClient(ConnectionCheck check) : check(std::move(check)) {}

    FetchResult Fetch(const std::string& url, long timeLimitMs) override {
        return HttpGet(url, Limits(timeLimitMs));
    }
    FetchedPage FetchPage(const std::string& url, long timeLimitMs) override {
        return HttpGetPage(url, Limits(timeLimitMs));
    }

  private:
    HttpLimits Limits(long timeLimitMs) const {
        HttpLimits limits = LimitsWithin(timeLimitMs);
        limits.connectionCheck = check;
        return limits;
    }

    ConnectionCheck check;
};

}  // namespace pricelet
