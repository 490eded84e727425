/*
 * Keeps the documents to serve, keyed by path, and a log of every path requested. Request is the
 * only call that appends to the log, so test code only reads or clears it. Every method takes the
 * same mutex, so a server thread answering requests and the test thread serving documents or
 * reading counts can run at once.
 */
#include "support/served_documents.h"

#include <algorithm>

namespace pricelet::testing {

void ServedDocuments::Serve(const std::string& path, const std::string& body, int status) {
    std::lock_guard<std::mutex> guard(lock);
    // operator[] overwrites any document already at this path, so serving a path twice keeps only
    // the last body and status.
    documents[path] = Document{body, status};
}

void ServedDocuments::Remove(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock);
    documents.erase(path);
}

void ServedDocuments::RemoveAll() {
    std::lock_guard<std::mutex> guard(lock);
    documents.clear();
}

int ServedDocuments::Requests(const std::string& path) const {
    std::lock_guard<std::mutex> guard(lock);
    // Counts exact matches, so with a log of "/a", "/b", "/a", Requests("/a") is 2.
    return static_cast<int>(std::count(log.begin(), log.end(), path));
}

int ServedDocuments::TotalRequests() const {
    std::lock_guard<std::mutex> guard(lock);
    return static_cast<int>(log.size());
}

std::vector<std::string> ServedDocuments::RequestLog() const {
    std::lock_guard<std::mutex> guard(lock);
    // Returns a copy taken under the lock, so the caller can read it while the server thread keeps
    // appending.
    return log;
}

void ServedDocuments::ClearLog() {
    std::lock_guard<std::mutex> guard(lock);
    log.clear();
}

std::optional<ServedDocuments::Document> ServedDocuments::Request(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock);
    // Logged before the lookup, so a request for a path with nothing served still counts, then
    // gets nullopt.
    log.push_back(path);
    if (const auto it = documents.find(path); it != documents.end()) {
        // Returns a copy, so a later Serve or Remove does not change a document already handed
        // out.
        return it->second;
    }
    return std::nullopt;
}

}  // namespace pricelet::testing
