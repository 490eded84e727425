// The one way the program downloads anything: a blocking GET on the
// user-interface thread whose every failure is the empty text.
#pragma once

#include <cstddef>
#include <string>

namespace pricelet {

// Limits that keep a broken or hostile server from freezing or exhausting the
// program: every fetch blocks the user-interface thread.
inline constexpr long kHttpConnectTimeoutMs = 5000;
inline constexpr long kHttpTransferTimeoutMs = 15000;
inline constexpr std::size_t kHttpMaxBodyBytes = 8 * 1024 * 1024;

inline constexpr const char* kHttpUserAgent =
    "Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.2; WOW64; Trident/6.0)";

// GET `url` with its own connection handle. Redirects are followed; a 404 (body
// or not), a failed or cut transfer, a time-out or a body over the cap give the
// empty text; any other status gives its body, decoded as UTF-8 up to the first
// zero byte with invalid sequences replaced by U+FFFD.
// Only http and https addresses are fetched: an address comes from a web page,
// and must not read local files or reach other protocols.
std::string HttpFetch(const std::string& url);

// The same with other limits, for callers (tests) that cannot wait 15 seconds.
struct HttpLimits {
    long connectTimeoutMs = kHttpConnectTimeoutMs;
    long transferTimeoutMs = kHttpTransferTimeoutMs;
    std::size_t maxBodyBytes = kHttpMaxBodyBytes;
};
std::string HttpFetch(const std::string& url, const HttpLimits& limits);

// The port through which the engine downloads, so that it can be measured or
// replaced; the program's own one calls HttpFetch.
class HttpClient {
  public:
    virtual ~HttpClient() = default;
    virtual std::string Fetch(const std::string& url) = 0;
};

class CurlHttpClient final : public HttpClient {
  public:
    std::string Fetch(const std::string& url) override { return HttpFetch(url); }
};

}  // namespace pricelet
