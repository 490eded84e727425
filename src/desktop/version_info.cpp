/*
 * Derives display texts from the build's product version: ProductVersion cuts the stored text at
 * its first NUL, VersionParts splits that at dots and trims each part, and the two text methods
 * join those parts into a number or a labelled form.
 */
#include "desktop/version_info.h"

#include "pricelet/build_config.h"

namespace pricelet {
namespace {

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    // A non-space was found, so find_last_not_of cannot return npos here.
    return std::string(text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1));
}

}  // namespace

VersionInfo VersionInfo::OfThisProgram() {
    VersionInfo version;
    version.SetProductVersion(std::string(build::kProductVersion));
    return version;
}

std::string VersionInfo::ProductVersion() const {
    // Without a NUL, find gives npos and substr keeps the whole text.
    return data.substr(0, data.find('\0'));
}

std::vector<std::string> VersionInfo::VersionParts() const {
    const std::string version = ProductVersion();
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < version.size()) {
        const std::size_t dot = version.find('.', start);
        // For the last part dot is npos, so the length overflows and substr takes the rest; a
        // trailing dot adds no empty part.
        parts.push_back(Trimmed(std::string_view(version).substr(start, dot - start)));
        if (dot == std::string::npos) {
            break;
        }
        start = dot + 1;
    }
    return parts;
}

std::string VersionInfo::VersionNumberText() const {
    const std::vector<std::string> parts = VersionParts();
    if (parts.size() < 4) {
        return {};
    }
    return parts[0] + "." + parts[1] + parts[2] + parts[3];
}

std::string VersionInfo::VersionLabelText(const std::string& label) const {
    const std::vector<std::string> parts = VersionParts();
    if (!label.empty() && label != "Release") {
        if (parts.size() < 4) {
            return {};
        }
        return parts[0] + "." + parts[1] + parts[2] + " " + label + " " + parts[3];
    }
    if (parts.size() < 3) {
        return {};
    }
    return parts[0] + "." + parts[1] + parts[2];
}

}  // namespace pricelet
