#pragma once

#include <filesystem>
#include <string>

#include "content/feed_content.h"

namespace pricelet::feed {

// Writes the answers of `ExportItems(minutes)` under `dir`, one folder per
// service ("vendor", "news", "mtgox", "btcchina", "coindesk"), so that any
// static web server can serve the same bytes. Returns the number of files, or
// -1 with `error` set when a file cannot be written.
int ExportStatic(const FeedContent& content, const std::filesystem::path& dir, int minutes,
                 std::string& error);

}  // namespace pricelet::feed
