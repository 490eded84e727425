// The program's own version and the texts derived from it.
#pragma once

#include <string>
#include <vector>

namespace pricelet {

class VersionInfo {
  public:
    // Reads the version of `fileName`; the empty text means this program. Only this
    // program's version is known (a build-time constant): any other file gives false.
    bool Load(const std::string& fileName);

    std::string ProductVersion() const;             // "1.6.0.1"; empty before Load
    std::vector<std::string> VersionParts() const;  // split at ".", each part trimmed
    std::string VersionNumberText() const;          // "1.601"; empty below four parts
    std::string VersionLabelText(const std::string& label) const;  // "1.60 build 1", "1.60"

    std::string translation = "000004b0";

    // For tests and other callers that hold a version text of their own.
    void SetProductVersion(std::string version) { data = std::move(version); }

  private:
    std::string data;
};

}  // namespace pricelet
