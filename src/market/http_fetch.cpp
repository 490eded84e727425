#include "market/http_fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>

#include "common/text.h"
#include "market/capped_body.h"

namespace pricelet {
namespace {

// libcurl's process-wide set-up, done once before the first handle.
void InitCurlOnce() {
    static const bool initialised = [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw std::runtime_error("libcurl cannot be initialised");
        }
        return true;
    }();
    (void)initialised;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// A server that did not answer in time or could not be reached at all.
bool Unreachable(CURLcode result) {
    switch (result) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_ABORTED_BY_CALLBACK:  // a connection the check refused
            return true;
        default:
            return false;
    }
}

// A redirect may lead from http to https, never from https to http: the page
// that chose a secure address must not be handed an answer anyone could forge.
const char* RedirectProtocols(const std::string& url) {
    constexpr std::string_view kSecure = "https://";
    const bool secure = url.size() >= kSecure.size() &&
                        std::equal(kSecure.begin(), kSecure.end(), url.begin(), [](char a, char b) {
                            return a == std::tolower(static_cast<unsigned char>(b));
                        });
    return secure ? "https" : "http,https";
}

// The user's own exceptions (no_proxy) and, always, the loopback addresses: the
// program's own servers there are never to be seen by a proxy. An exception list
// of "*" already leaves every address alone.
std::string HostsNeverProxied() {
    constexpr const char* kLoopback = "localhost,127.0.0.0/8,::1";
    const char* user = std::getenv("no_proxy");
    if (user == nullptr || *user == '\0') {
        user = std::getenv("NO_PROXY");
    }
    if (user == nullptr || *user == '\0') {
        return kLoopback;
    }
    if (std::string_view(user) == "*") {
        return "*";
    }
    return std::string(user) + "," + kLoopback;
}

// libcurl's pre-request callback: the connection stands, nothing is sent yet.
// No exception may cross libcurl's C frames: one refuses the connection.
int CheckConnection(void* check, char* primaryAddress, char* /*localAddress*/, int primaryPort,
                    int /*localPort*/) {
    try {
        const auto& mayUse = *static_cast<const ConnectionCheck*>(check);
        return primaryAddress != nullptr && mayUse(primaryAddress, primaryPort)
                   ? CURL_PREREQFUNC_OK
                   : CURL_PREREQFUNC_ABORT;
    } catch (...) {
        return CURL_PREREQFUNC_ABORT;
    }
}

}  // namespace

std::string HttpFetch(const std::string& url) {
    return HttpGet(url, HttpLimits{}).body;
}

std::string HttpFetch(const std::string& url, const HttpLimits& limits) {
    return HttpGet(url, limits).body;
}

HttpLimits LimitsWithin(long timeLimitMs) {
    HttpLimits limits;
    limits.transferTimeoutMs = std::clamp(timeLimitMs, 1L, kHttpTransferTimeoutMs);
    limits.connectTimeoutMs = std::min(kHttpConnectTimeoutMs, limits.transferTimeoutMs);
    return limits;
}

FetchedPage HttpGetPage(const std::string& url, const HttpLimits& limits) {
    InitCurlOnce();
    FetchedPage page;
    page.url = url;
    const std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle) {
        return page;
    }
    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    for (const char* header : {"Cache-Control: no-cache", "Pragma: no-cache"}) {
        curl_slist* longer = curl_slist_append(headers.get(), header);
        if (longer == nullptr) {
            return page;
        }
        (void)headers.release();
        headers.reset(longer);
    }
    CappedBody body{{}, limits.maxBodyBytes};
    CURL* curl = handle.get();
    const std::string noProxy = HostsNeverProxied();
    // CURLOPT_NOSIGNAL stays off: libcurl then ignores SIGPIPE while it works, so
    // a server that closes a TLS connection under a write cannot end the program.
    // Certificates are verified by default.
    bool configured =
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, RedirectProtocols(url)) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_NOPROXY, noProxy.c_str()) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_USERAGENT, kHttpUserAgent) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 20L) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits.transferTimeoutMs) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(limits.maxBodyBytes)) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendCappedBody) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body) == CURLE_OK;
    curl_blob trusted{const_cast<char*>(limits.trustedCertificates.data()),
                      limits.trustedCertificates.size(), CURL_BLOB_NOCOPY};
    if (configured && !limits.trustedCertificates.empty()) {
        configured = curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &trusted) == CURLE_OK;
    }
    if (configured && limits.connectionCheck) {
        configured =
            curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, CheckConnection) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_PREREQDATA, &limits.connectionCheck) == CURLE_OK;
    }
    if (!configured) {
        return page;
    }
    // A cut transfer, a time-out or an oversized body end with an error code; the
    // bytes collected so far are never passed on as if they were the document.
    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK || body.tooLarge) {
        page.outcome = Unreachable(result) ? FetchOutcome::kUnreachable : FetchOutcome::kNoDocument;
        return page;
    }
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &page.status) != CURLE_OK ||
        page.status == 0) {
        page.status = 0;
        return page;
    }
    // The address and the type are the final answer's, after every redirect.
    if (char* effective = nullptr;
        curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
        effective != nullptr) {
        page.url = effective;
    }
    if (char* type = nullptr;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr) {
        page.contentType = type;
    }
    page.bytes = std::move(body.bytes);
    page.outcome = FetchOutcome::kDocument;
    return page;
}

FetchResult HttpGet(const std::string& url, const HttpLimits& limits) {
    FetchedPage page = HttpGetPage(url, limits);
    if (page.outcome != FetchOutcome::kDocument) {
        return {{}, page.outcome};
    }
    if (page.status == 404) {
        return {};
    }
    FetchResult fetched{DecodeUtf8Lossy(page.bytes), FetchOutcome::kDocument};
    if (fetched.body.empty()) {
        fetched.outcome = FetchOutcome::kNoDocument;
    }
    return fetched;
}

}  // namespace pricelet
