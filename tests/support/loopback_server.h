// A real HTTP server on 127.0.0.1 (a free port) that serves scripted documents,
// answers 404 for every path it was not given, and counts the requests.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pricelet::testing {

class LoopbackServer {
  public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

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

    int Port() const { return port; }
    std::string Host() const;  // "127.0.0.1:<port>"
    std::string Base() const;  // "http://127.0.0.1:<port>"

  private:
    struct Document {
        std::string body;
        int status = 200;
    };
    struct Impl;

    std::unique_ptr<Impl> impl;
    int port = 0;
    mutable std::mutex lock;
    std::map<std::string, Document> documents;
    std::vector<std::string> log;
};

}  // namespace pricelet::testing
