// A market page as a hostile server may send it, up to the download cap, with
// one of the ways it may be labelled. Whatever it holds, reading it ends within
// its bound (scripts/fuzz gives each input a time budget), every value read is
// valid UTF-8, and a value the program writes into an input it found reads back
// as written.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/text.h"
#include "fuzz_check.h"
#include "window/held_document.h"

namespace {

bool ValidUtf8(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        if (!pricelet::ReadCodePoint(text, at)) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    constexpr std::array<const char*, 5> kTypes = {"", "text/html", "text/html; charset=Shift_JIS",
                                                   "text/html; charset=utf-16le", "text/plain"};
    pricelet::FetchedPage page;
    page.url = "http://127.0.0.1/page";
    page.status = data[0] % 2 == 0 ? 200 : 500;
    page.contentType = kTypes[(data[0] / 2) % kTypes.size()];
    page.bytes.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    page.outcome = pricelet::FetchOutcome::kDocument;
    std::optional<pricelet::HeldDocument> held = pricelet::HeldDocument::FromFetchedPage(page);
    FUZZ_CHECK(held.has_value() || (page.status >= 400 && page.bytes.empty()));
    if (!held) {
        return 0;
    }
    FUZZ_CHECK(held->Url() == page.url);
    for (const char* id : {"api_url", "version", "btccurrency_btc1", "a"}) {
        std::string text;
        if (held->GetInputValue(id, text)) {
            FUZZ_CHECK(ValidUtf8(text));
            held->SetInputValue(id, "written");
            FUZZ_CHECK(held->GetInputValue(id, text) && text == "written");
        }
    }
    return 0;
}
