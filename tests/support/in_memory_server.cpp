#include "support/in_memory_server.h"

#include <curl/curl.h>

#include <memory>
#include <optional>

#include "common/text.h"
#include "market/parsed_url.h"

namespace pricelet::testing {
namespace {

// Where libcurl would send a request for `url`: its scheme, host and port, and
// the decoded path the server sees. Parsed by libcurl itself, as the download is.
struct Target {
    std::string scheme;
    std::string hostAndPort;
    std::string path;
};

std::optional<Target> TargetOf(const std::string& address) {
    const auto url = ParsedUrl::Parse(address, CURLU_GUESS_SCHEME);
    if (!url) {
        return std::nullopt;
    }
    const auto scheme = url->Part(CURLUPART_SCHEME);
    const auto host = url->Part(CURLUPART_HOST);
    const auto port = url->Part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    const auto path = url->Part(CURLUPART_PATH, CURLU_URLDECODE);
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

FetchedPage InMemoryServer::GetPage(const std::string& url, long timeLimitMs) {
    const std::optional<Target> target = TargetOf(url);
    if (!target || target->hostAndPort != Host()) {
        return HttpGetPage(url, LimitsWithin(timeLimitMs));
    }
    FetchedPage page;
    page.url = url;
    if (target->scheme != "http") {
        return page;
    }
    const std::optional<Document> document = Request(target->path);
    if (document && document->body.size() > kHttpMaxBodyBytes) {
        return page;
    }
    page.status = document ? document->status : 404;
    page.bytes = document ? document->body : kNotServed;
    page.outcome = FetchOutcome::kDocument;
    return page;
}

}  // namespace pricelet::testing
