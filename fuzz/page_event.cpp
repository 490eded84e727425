// What a page event reports about its element (tag, id, resolved href, and the
// shown page's address) as the core decides on it. The JSON wrapping of those
// messages is read by Qt in the desktop adapter; this target feeds the fields the
// adapter hands over. Only a link into one of our two servers is ever opened,
// only an "a" element counts as a link, and the number at the end of an id reads
// back as written.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "fuzz_check.h"
#include "window/link_rule.h"

namespace {

// The input's fields, separated by zero bytes.
std::vector<std::string> Fields(std::string_view input, std::size_t count) {
    std::vector<std::string> fields;
    while (fields.size() + 1 < count) {
        const std::size_t end = input.find('\0');
        if (end == std::string_view::npos) {
            break;
        }
        fields.emplace_back(input.substr(0, end));
        input.remove_prefix(end + 1);
    }
    fields.emplace_back(input);
    fields.resize(count);
    return fields;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) {
        return 0;
    }
    const bool hasHref = (data[0] & 1) != 0;
    std::int32_t number = 0;
    std::memcpy(&number, data + 1, sizeof number);
    const auto fields =
        Fields(std::string_view(reinterpret_cast<const char*>(data + 5), size - 5), 4);

    const pricelet::Endpoints endpoints{"https://vendor.invalid", "http://news.invalid",
                                        "gox.invalid", "btcc.invalid", "desk.invalid"};
    pricelet::PageElement element{fields[0], fields[1], std::nullopt};
    if (hasHref) {
        element.href = fields[2];
    }
    const std::string& currentUrl = fields[3];
    const pricelet::LinkDecision decision = pricelet::DecideLink(&element, currentUrl, endpoints);
    if (pricelet::ToLowerAscii(element.tagName) != "a" || !element.href) {
        FUZZ_CHECK(decision == pricelet::LinkDecision::kNotALink);
    }
    if (decision == pricelet::LinkDecision::kOpen) {
        FUZZ_CHECK(!StartsWith(*element.href, currentUrl));
        FUZZ_CHECK(StartsWith(*element.href, endpoints.vendorBase + "/") ||
                   StartsWith(*element.href, endpoints.newsBase + "/"));
    }
    if (decision == pricelet::LinkDecision::kLeaveToPage) {
        FUZZ_CHECK(StartsWith(*element.href, currentUrl));
    }
    FUZZ_CHECK(pricelet::DecideLink(nullptr, currentUrl, endpoints) ==
               pricelet::LinkDecision::kNotALink);

    const std::string id = fields[0] + std::to_string(number);
    FUZZ_CHECK(pricelet::TrailingNumber(id, fields[0].size()) == number);
    return 0;
}
