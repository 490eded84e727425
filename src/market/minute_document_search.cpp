/*
 * Walks back minute by minute from now, downloading each per-minute document until one arrives.
 */
#include "market/minute_document_search.h"

#include "market/minute_time.h"

namespace pricelet {

std::string NewestMinuteDocument(const DocumentDownload& download, const std::string& base,
                                 const std::string& pathPrefix, std::int64_t nowSeconds) {
    for (int back = 0; back < kMinuteDocumentsSearched; ++back) {
        const std::string url =
            base + pathPrefix + std::to_string(MinuteTime(nowSeconds, back)) + ".js";
        FetchResult fetched = download(url);
        if (fetched.outcome == FetchOutcome::kDocument) {
            return std::move(fetched.body);
        }
        // A missing document moves the search to the minute before. An unreachable server ends it,
        // since every older minute would wait on the same server.
        if (fetched.outcome == FetchOutcome::kUnreachable) {
            break;
        }
    }
    return {};
}

}  // namespace pricelet
