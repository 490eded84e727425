// An address as libcurl, which fetches it, reads it: whoever judges an address
// sees the scheme, host, port and path the download will use.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>

namespace pricelet {

class ParsedUrl {
  public:
    // None for an address libcurl refuses.
    static std::optional<ParsedUrl> Parse(const std::string& address, unsigned int flags = 0);
    // One part of the address; none when the address lacks it.
    std::optional<std::string> Part(CURLUPart part, unsigned int flags = 0) const;

  private:
    struct Cleanup {
        void operator()(CURLU* url) const { curl_url_cleanup(url); }
    };
    explicit ParsedUrl(std::unique_ptr<CURLU, Cleanup> parsed) : url(std::move(parsed)) {}

    std::unique_ptr<CURLU, Cleanup> url;
};

}  // namespace pricelet
