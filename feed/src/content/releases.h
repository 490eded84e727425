#pragma once

#include <string>
#include <vector>

namespace pricelet::feed {

struct Release {
    std::string version;  // "1.6.0.1"
    std::string date;     // "2014/02/10"
    std::vector<std::string> notes;
};

// Every published version, oldest first.
const std::vector<Release>& Releases();

// "1.6.0.1" → "1.60 build 1", the label that names a version's release notes.
std::string ReleaseLabel(const std::string& version);

}  // namespace pricelet::feed
