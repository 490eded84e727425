// The vendor server, the news server and the ticker services as the engine's
// tests need them, without a socket: documents served by path at one address,
// answered as a real download of them would be (HttpGet's rules for a status, an
// empty body and the text's decoding), with every request counted. Addresses
// elsewhere go to the network as in the program, so a test that a download is
// never made to another host still sees it if it happens.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "market/http_fetch.h"

namespace pricelet::testing {

class InMemoryServer {
  public:
    // Serves `body` with `status` at `path` (the part of the address before any
    // "?"), replacing what was served there.
    void Serve(const std::string& path, const std::string& body, int status = 200);
    void Remove(const std::string& path);
    void RemoveAll();

    int Requests(const std::string& path) const;
    int TotalRequests() const;
    // Every requested path, in the order the requests came.
    std::vector<std::string> RequestLog() const;
    void ClearLog();

    // A loopback address where nothing listens, so that an address this server
    // fails to recognise as its own is refused, never answered by chance.
    int Port() const { return kPort; }
    std::string Host() const;  // "127.0.0.1:<port>"
    std::string Base() const;  // "http://127.0.0.1:<port>"

    // What downloading `url` within `timeLimitMs` gives: this server's answer for
    // its own address, the network's for any other.
    FetchResult Get(const std::string& url, long timeLimitMs);

  private:
    static constexpr int kPort = 1;

    struct Document {
        std::string body;
        int status = 200;
    };

    std::map<std::string, Document> documents;
    std::vector<std::string> log;
};

}  // namespace pricelet::testing
