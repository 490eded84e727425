#include "support/in_memory_server.h"

#include <curl/curl.h>

#include <memory>
#include <optional>

#include "common/text.h"

namespace pricelet::testing {
namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::optional<std::string> UrlPart(CURLU* url, CURLUPart part, unsigned int flags) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) {
        return std::nullopt;
    }
    std::string copy(text);
    curl_free(text);
    return copy;
}

// Where libcurl would send a request for `url`: its scheme, host and port, and
// the decoded path the server sees. Parsed by libcurl itself, as the download is.
struct Target {
    std::string scheme;
    std::string hostAndPort;
    std::string path;
};

std::optional<Target> TargetOf(const std::string& address) {
    const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url ||
        curl_url_set(url.get(), CURLUPART_URL, address.c_str(), CURLU_GUESS_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    const auto scheme = UrlPart(url.get(), CURLUPART_SCHEME, 0);
    const auto host = UrlPart(url.get(), CURLUPART_HOST, 0);
    const auto port = UrlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    const auto path = UrlPart(url.get(), CURLUPART_PATH, CURLU_URLDECODE);
    if (!scheme || !host || !port || !path) {
        return std::nullopt;
    }
    return Target{ToLowerAscii(*scheme), ToLowerAscii(*host) + ":" + *port, *path};
}

}  // namespace

std::string InMemoryServer::Host() const {
    return "127.0.0.1:" + std::to_string(kPort);
}

std::string InMemoryServer::Base() const {
    return "http://" + Host();
}

FetchResult InMemoryServer::Get(const std::string& url, long timeLimitMs) {
    const std::optional<Target> target = TargetOf(url);
    if (!target || target->hostAndPort != Host()) {
        return HttpGet(url, LimitsWithin(timeLimitMs));
    }
    if (target->scheme != "http") {
        // Like a real server of plain http: a TLS handshake is never a request,
        // and no other scheme is downloaded at all.
        return {};
    }
    const std::optional<Document> document = Request(target->path);
    if (!document || document->status == 404 || document->body.size() > kHttpMaxBodyBytes) {
        return {};
    }
    FetchResult fetched{DecodeUtf8Lossy(document->body), FetchOutcome::kDocument};
    if (fetched.body.empty()) {
        fetched.outcome = FetchOutcome::kNoDocument;
    }
    return fetched;
}

}  // namespace pricelet::testing
