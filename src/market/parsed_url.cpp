/*
 * Keeps a parsed libcurl URL handle whose deleter calls curl_url_cleanup; Parse fills it once and
 * Part copies single parts out of it.
 */
#include "market/parsed_url.h"

namespace pricelet {

std::optional<ParsedUrl> ParsedUrl::Parse(const std::string& address, unsigned int flags) {
    std::unique_ptr<CURLU, Cleanup> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), flags) != CURLUE_OK) {
        return std::nullopt;
    }
    return ParsedUrl(std::move(url));
}

std::optional<std::string> ParsedUrl::Part(CURLUPart part, unsigned int flags) const {
    char* text = nullptr;
    if (curl_url_get(url.get(), part, &text, flags) != CURLUE_OK || text == nullptr) {
        return std::nullopt;
    }
    // The copy is taken before curl_free releases libcurl's buffer.
    std::string copy(text);
    curl_free(text);
    return copy;
}

}  // namespace pricelet
