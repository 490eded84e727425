// The program's own version and the texts derived from it.
#pragma once

#include <string>
#include <vector>

namespace pricelet {

class VersionInfo {
  public:
    // This program's version, a build-time constant.
    static VersionInfo OfThisProgram();

    std::string ProductVersion() const;             // "1.6.0.1"; empty when unknown
    std::vector<std::string> VersionParts() const;  // split at ".", each part trimmed
    std::string VersionNumberText() const;          // "1.601"; empty below four parts
    std::string VersionLabelText(const std::string& label) const;  // "1.60 build 1", "1.60"

    // For tests and other callers that hold a version text of their own.
    void SetProductVersion(std::string version) { data = std::move(version); }

  private:
    std::string data;
};

}  // namespace pricelet
