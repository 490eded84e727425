#include "market/http_fetch.h"

#include <curl/curl.h>

#include <memory>
#include <new>
#include <stdexcept>

#include "common/text.h"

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

struct Body {
    std::string bytes;
    std::size_t maxBytes;
    bool tooLarge = false;
};

// Returning anything but `size` makes libcurl abort the transfer.
std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* userData) {
    auto* body = static_cast<Body*>(userData);
    const std::size_t length = size * count;
    if (length > body->maxBytes - body->bytes.size()) {
        body->tooLarge = true;
        return 0;
    }
    // Nothing may be thrown through libcurl: inside a failure guard a failed
    // allocation throws the guard's value, not std::bad_alloc.
    try {
        body->bytes.append(data, length);
    } catch (...) {
        return 0;
    }
    return length;
}

}  // namespace

std::string HttpFetch(const std::string& url) {
    return HttpFetch(url, HttpLimits{});
}

std::string HttpFetch(const std::string& url, const HttpLimits& limits) {
    InitCurlOnce();
    const std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle) {
        return {};
    }
    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    for (const char* header : {"Cache-Control: no-cache", "Pragma: no-cache"}) {
        curl_slist* longer = curl_slist_append(headers.get(), header);
        if (longer == nullptr) {
            return {};
        }
        (void)headers.release();
        headers.reset(longer);
    }
    Body body{{}, limits.maxBodyBytes};
    CURL* curl = handle.get();
    // CURLOPT_NOSIGNAL stays off: libcurl then ignores SIGPIPE while it works, so
    // a server that closes a TLS connection under a write cannot end the program.
    // Proxies come from the environment (http_proxy, https_proxy, no_proxy) as
    // libcurl reads them by default; certificates are verified by default too.
    const bool configured =
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_USERAGENT, kHttpUserAgent) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 20L) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits.transferTimeoutMs) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(limits.maxBodyBytes)) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body) == CURLE_OK;
    if (!configured) {
        return {};
    }
    // A cut transfer, a time-out or an oversized body end with an error code; the
    // bytes collected so far are never passed on as if they were the document.
    if (curl_easy_perform(curl) != CURLE_OK || body.tooLarge) {
        return {};
    }
    long status = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status == 0 ||
        status == 404) {
        return {};
    }
    return DecodeUtf8Lossy(body.bytes);
}

}  // namespace pricelet
