// The addresses the program asks its vendor and news servers for, which
// pricelet-feed serves: written once for both, so that renaming one is one edit
// and a path the two disagree on cannot be built.
#pragma once

#include <string_view>

namespace pricelet::server_paths {

// Vendor server. The market pages and the market list are in one folder; the
// market list names each page's file in it.
inline constexpr std::string_view kSoftwareFolder = "/software/pricelet/";
inline constexpr std::string_view kMarketListFile = "market_list.php";
// The release notes of a version: this page, asked with "?file_name=" followed by
// the prefix and the version's label ("1.60 build 1").
inline constexpr std::string_view kPressReleasePage = "/press_release.php";
inline constexpr std::string_view kReleaseFilePrefix = "pricelet_";

// News server. The rate and news documents of a minute: the prefix, the minute
// as yyyymmddhhmm and ".js".
inline constexpr std::string_view kRateDocumentPrefix = "/json/currency_history_jpy_1m_";
inline constexpr std::string_view kNewsDocumentPrefix = "/json/recent_quicknews_new_10_ja_jpy_";
// The news list in the browser (each item's anchor is "#n" and its number), and
// the latest news.
inline constexpr std::string_view kNewsListPage = "/quicknews_new.php";
inline constexpr std::string_view kHotNewsPage = "/quicknews_hot.php";

}  // namespace pricelet::server_paths
