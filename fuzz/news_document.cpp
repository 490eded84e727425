// The news server's item list. Items come out in ascending byte order of their
// digit-only names, one for each such member that is an object with string
// "Date" and "Title", with exactly those texts.
#include <picojson.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "market/news_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto items = pricelet::ParseNewsDocument(text);
    if (!items) {
        return 0;
    }
    picojson::value document;
    const std::string error = picojson::parse(document, text);
    FUZZ_CHECK(error.empty() && document.is<picojson::object>());
    std::vector<pricelet::NewsItem> expected;
    for (const auto& [name, value] : document.get<picojson::object>()) {
        const bool digits =
            std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits || !value.is<picojson::object>()) {
            continue;
        }
        const picojson::value& date = value.get("Date");
        const picojson::value& title = value.get("Title");
        if (date.is<std::string>() && title.is<std::string>()) {
            expected.push_back({date.get<std::string>(), title.get<std::string>()});
        }
    }
    FUZZ_CHECK(*items == expected);
    return 0;
}
