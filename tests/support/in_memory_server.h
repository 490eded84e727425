// The vendor server, the news server and the ticker services as the engine's
// tests need them, without a socket: documents served by path at one address,
// answered as a real download of them would be (HttpGet's rules for a status, an
// empty body and the text's decoding), with every request counted. Addresses
// elsewhere go to the network as in the program, so a test that a download is
// never made to another host still sees it if it happens.
#pragma once

#include <string>

#include "market/http_fetch.h"
#include "support/served_documents.h"

namespace pricelet::testing {

class InMemoryServer : public ServedDocuments {
  public:
    // A loopback address where nothing listens, so that an address this server
    // fails to recognise as its own is refused, never answered by chance.
    int Port() const { return kPort; }
    std::string Host() const;  // "127.0.0.1:<port>"
    std::string Base() const;  // "http://127.0.0.1:<port>"

    // What downloading `url` within `timeLimitMs` gives: this server's answer for
    // its own address, the network's for any other.
    FetchResult Get(const std::string& url, long timeLimitMs);
    // The same download as a page held in place of a browser takes it: the
    // answer whatever its status, its bytes undecoded.
    FetchedPage GetPage(const std::string& url, long timeLimitMs);

  private:
    static constexpr int kPort = 1;
    // What a real server of these documents answers where nothing is served.
    static constexpr const char* kNotServed = "not here";
};

}  // namespace pricelet::testing
