// The news server keeps its rate and news lists as one document per minute; the
// newest one there is what the program reads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "market/http_fetch.h"

namespace pricelet {

using DocumentDownload = std::function<FetchResult(const std::string& url)>;

// The newest of the last kMinuteDocumentsSearched documents
// `base` + `pathPrefix` + minute + ".js", from the minute of `nowSeconds` back;
// empty when none of them could be had. The search ends at the first server
// that cannot be reached: the older minutes are on the same server.
std::string NewestMinuteDocument(const DocumentDownload& download, const std::string& base,
                                 const std::string& pathPrefix, std::int64_t nowSeconds);

}  // namespace pricelet
