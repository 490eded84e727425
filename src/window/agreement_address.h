// The agreement page is compiled into the program and shown under an address of
// its own scheme, so the program can tell it apart from every page from the
// network: "res://" followed by the program file's full path, "/" and the
// page's number.
#pragma once

#include <string_view>

namespace pricelet {

inline constexpr std::string_view kAgreementScheme = "res";

inline bool IsAgreementAddress(std::string_view url) {
    return url.starts_with(kAgreementScheme) &&
           url.substr(kAgreementScheme.size()).starts_with("://");
}

}  // namespace pricelet
