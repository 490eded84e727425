// The addresses of the server's documents as the feed's tests ask for them,
// built from the definitions the program asks by.
#pragma once

#include <string>
#include <string_view>

#include "market/server_paths.h"

namespace pricelet::feed::testing {

inline std::string MarketListPath() {
    return std::string(server_paths::kSoftwareFolder) + std::string(server_paths::kMarketListFile);
}

// The market page, or any file, of the vendor's software folder.
inline std::string SoftwareFolderPath(std::string_view file) {
    return std::string(server_paths::kSoftwareFolder) + std::string(file);
}

// The release notes of the version `label`, written as the query carries it.
inline std::string ReleaseNotesPath(std::string_view label) {
    return std::string(server_paths::kPressReleasePage) +
           "?file_name=" + std::string(server_paths::kReleaseFilePrefix) + std::string(label);
}

}  // namespace pricelet::feed::testing
