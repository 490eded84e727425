// A real HTTP server on 127.0.0.1 (a free port) that serves scripted documents,
// answers 404 for every path it was not given, and counts the requests.
#pragma once

#include <memory>
#include <string>

#include "support/served_documents.h"

namespace pricelet::testing {

class LoopbackServer : public ServedDocuments {
  public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return port; }
    std::string Host() const;  // "127.0.0.1:<port>"
    std::string Base() const;  // "http://127.0.0.1:<port>"

  private:
    struct Impl;

    std::unique_ptr<Impl> impl;
    int port = 0;
};

}  // namespace pricelet::testing
