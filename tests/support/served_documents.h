// Documents served by path and the log of the paths asked for: what the tests'
// servers share, whether they answer over a socket or from memory.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pricelet::testing {

class ServedDocuments {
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

  protected:
    struct Document {
        std::string body;
        int status = 200;
    };

    // Logs a request for `path` and gives what is served there, if anything.
    std::optional<Document> Request(const std::string& path);

  private:
    mutable std::mutex lock;  // a server on a socket answers on a thread of its own
    std::map<std::string, Document> documents;
    std::vector<std::string> log;
};

}  // namespace pricelet::testing
