#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pricelet::feed {

// One answer of an exchange, or why there was none.
struct ExchangeReply {
    int status = 0;  // 0 when no answer arrived (refused, timed out, TLS failure…)
    std::string body;
    std::string retryAfter;  // the Retry-After header as sent, empty when absent
    std::string error;       // what went wrong below HTTP, for the status document
};

// How the live source reaches the exchanges; tests put a local server behind it.
class ExchangeHttp {
  public:
    virtual ~ExchangeHttp() = default;
    // GET `url`, giving up after `timeoutMs` for the whole exchange.
    virtual ExchangeReply Get(const std::string& url, long timeoutMs) = 0;
};

// libcurl with the peer's certificate and host name verified against the
// system's trusted roots, and the proxy the usual environment variables name
// (https_proxy, http_proxy, all_proxy, no_proxy), as libcurl reads them itself,
// except for loopback addresses, which are always reached directly.
class CurlExchangeHttp final : public ExchangeHttp {
  public:
    CurlExchangeHttp();
    ExchangeReply Get(const std::string& url, long timeoutMs) override;
};

// Seconds a Retry-After value asks to wait at `nowSeconds`: delay-seconds or an
// HTTP date. Nothing for an empty or unreadable value; a date in the past is 0.
std::optional<std::int64_t> RetryAfterSeconds(const std::string& value, std::int64_t nowSeconds);

// Whether `url` may be polled: HTTPS anywhere, plain HTTP only on loopback,
// where recorded answers stand in for the exchanges, as libcurl reads the
// address; never with a user name or password in it. A base address has no
// query; a whole document's address (a news feed) may.
bool AcceptableExchangeUrl(const std::string& url, std::string& error, bool wholeAddress = false);

}  // namespace pricelet::feed
