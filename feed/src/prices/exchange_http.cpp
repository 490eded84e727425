/*
 * Fetches exchange tickers over libcurl and decides which addresses may be polled. Get runs one
 * easy transfer per call. The body goes through AppendCappedBody into a CappedBody capped at
 * kLongestBody, and OnHeader copies the Retry-After value into the same Transfer.
 * RetryAfterSeconds later turns that text into a wait. The proxy bypass in Get and the checks in
 * AcceptableExchangeUrl both read the host through ParsedUrl, so the loopback test sees the
 * address the way libcurl will. The constructor runs libcurl's global initialisation once per
 * process, before any handle is made.
 */
#include "prices/exchange_http.h"

#include <curl/curl.h>

#include <charconv>
#include <memory>
#include <mutex>
#include <optional>

#include "market/capped_body.h"
#include "market/parsed_url.h"
#include "text/loopback_address.h"

namespace pricelet::feed {
namespace {

constexpr std::size_t kLongestBody = 1 << 20;  // a ticker is a few hundred bytes

// State shared by the body writer and the header callback for one transfer; it lives on Get's
// stack and is only touched during curl_easy_perform.
struct Transfer {
    CappedBody body{{}, kLongestBody};
    std::string retryAfter;
};

// libcurl calls this once per header line. The name is matched case-insensitively by lowering A to
// Z only, and a later Retry-After line overwrites an earlier one. For "Retry-After: 120\r\n" the
// value becomes "120".
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    constexpr std::string_view kName = "retry-after:";
    if (line.size() > kName.size()) {
        bool same = true;
        for (std::size_t i = 0; i < kName.size() && same; ++i) {
            const char c =
                line[i] >= 'A' && line[i] <= 'Z' ? static_cast<char>(line[i] + 32) : line[i];
            same = c == kName[i];
        }
        if (same) {
            std::string_view value = line.substr(kName.size());
            const auto first = value.find_first_not_of(" \t");
            const auto last = value.find_last_not_of(" \t\r\n");
            transfer->retryAfter =
                first == std::string_view::npos ? "" : value.substr(first, last - first + 1);
        }
    }
    // Returning any count other than the one given makes libcurl abort the transfer, so every line
    // is reported as consumed, matched or not.
    return size * count;
}

// The host part as libcurl gives it: IPv6 in brackets, IPv4 in its usual form.
bool LoopbackHost(std::string host) {
    // Brackets are stripped so "[::1]" reaches IsLoopbackAddress as "::1".
    if (host.starts_with("[") && host.ends_with("]")) {
        host = host.substr(1, host.size() - 2);
    }
    return host == "localhost" || IsLoopbackAddress(host);
}

// False when the address does not parse or has no host, so such a URL keeps the environment's
// proxy.
bool LoopbackUrl(const std::string& url) {
    // Read as libcurl itself will read it when it fetches, so that what is checked
    // is what is reached.
    const auto parsed = ParsedUrl::Parse(url);
    const auto host = parsed ? parsed->Part(CURLUPART_HOST) : std::nullopt;
    return host && LoopbackHost(*host);
}

}  // namespace

// curl_global_init must run before any easy handle exists and is not itself safe to run
// concurrently; call_once gives both, however many instances are made from however many threads.
CurlExchangeHttp::CurlExchangeHttp() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

ExchangeReply CurlExchangeHttp::Get(const std::string& url, long timeoutMs) {
    ExchangeReply reply;
    // The handle is released on every return path, including the early error returns.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        reply.error = "libcurl could not start a transfer";
        return reply;
    }
    Transfer transfer;
    // Zeroed so that an untouched buffer can be told apart from a message libcurl wrote; it must
    // outlive curl_easy_perform.
    char detail[CURL_ERROR_SIZE] = {};
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed: a 3xx comes back as its own status with its body.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // Should redirects ever be followed, never from HTTPS down to plain HTTP.
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // Recorded answers on this machine are reached directly: a proxy from the
    // environment would see them, or answer in their place.
    if (LoopbackUrl(url)) {
        // "*" turns off every proxy for this handle only.
        curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
    }
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // An empty string accepts every encoding libcurl can decode, and the writer then receives
    // decoded bytes, so the cap counts the decoded body.
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "pricelet-feed");
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, AppendCappedBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer.body);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);
    const CURLcode code = curl_easy_perform(handle);
    // A transfer that failed because the body outgrew the cap is reported as such rather than as
    // libcurl's generic message; status stays 0 either way.
    if (code != CURLE_OK) {
        reply.error = transfer.body.tooLarge
                          ? "the answer is longer than a ticker can be"
                          : std::string(detail[0] != 0 ? detail : curl_easy_strerror(code));
        return reply;
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // HTTP errors such as 429 are not failures here: they come back with their status, body and
    // Retry-After, and error stays empty.
    reply.status = static_cast<int>(status);
    reply.body = std::move(transfer.body.bytes);
    reply.retryAfter = std::move(transfer.retryAfter);
    return reply;
}

// A plain integer is read first: "120" gives 120, "-5" gives nothing, and "12abc", not wholly a
// number, falls through to the date path. A date 1000 s after nowSeconds gives 1000; a past date
// gives 0.
std::optional<std::int64_t> RetryAfterSeconds(const std::string& value, std::int64_t nowSeconds) {
    if (value.empty()) {
        return std::nullopt;
    }
    std::int64_t seconds = 0;
    const auto result = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (result.ec == std::errc() && result.ptr == value.data() + value.size()) {
        return seconds < 0 ? std::nullopt : std::optional<std::int64_t>(seconds);
    }
    // Text without a single digit can be neither a delay nor a full date, so it is refused without
    // asking curl_getdate.
    if (value.find_first_of("0123456789") == std::string::npos) {
        return std::nullopt;
    }
    const time_t date = curl_getdate(value.c_str(), nullptr);
    if (date < 0) {
        return std::nullopt;
    }
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(date) - nowSeconds);
}

// The checks run in a fixed order, and the first that fails sets error. Blanks are refused before
// parsing. Any scheme other than http or https, and any unparseable address, gets the HTTPS
// message.
bool AcceptableExchangeUrl(const std::string& url, std::string& error, bool wholeAddress) {
    const char* const form = wholeAddress
                                 ? ": expected scheme, host and path, no blanks"
                                 : ": expected scheme, host and an optional path, no query";
    if (url.find_first_of(" \t\r\n") != std::string::npos) {
        error = url + form;
        return false;
    }
    const auto parsed = ParsedUrl::Parse(url);
    const auto scheme = parsed ? parsed->Part(CURLUPART_SCHEME) : std::nullopt;
    if (!scheme || (*scheme != "https" && *scheme != "http")) {
        error = url + ": expected an https:// address";
        return false;
    }
    if (parsed->Part(CURLUPART_USER) || parsed->Part(CURLUPART_PASSWORD) ||
        parsed->Part(CURLUPART_OPTIONS)) {
        // Not named in the message: what stands there may be a password.
        error =
            "an address with a user name or password is not taken; "
            "give the exchange's own address";
        return false;
    }
    const auto host = parsed->Part(CURLUPART_HOST);
    if (!host || host->empty()) {
        error = url + form;
        return false;
    }
    // Loopback is judged by the same LoopbackHost that Get uses for the proxy bypass.
    if (*scheme == "http" && !LoopbackHost(*host)) {
        error = url + ": plain HTTP only on loopback; exchanges are read over HTTPS";
        return false;
    }
    // Only base addresses refuse a query or fragment; whole addresses keep theirs.
    if (!wholeAddress && (parsed->Part(CURLUPART_QUERY) || parsed->Part(CURLUPART_FRAGMENT))) {
        error = url + form;
        return false;
    }
    return true;
}

}  // namespace pricelet::feed
