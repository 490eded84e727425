// A market page's markup as a hostile server may send it. Whatever it holds,
// reading it ends, and a value the program writes into an input it found reads
// back as written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "window/held_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string html(reinterpret_cast<const char*>(data), size);
    pricelet::HeldDocument held = pricelet::HeldDocument::Parse("http://127.0.0.1/page", html);
    for (const char* id : {"api_url", "version", "btccurrency_btc1", "a"}) {
        std::string text;
        if (held.GetInputValue(id, text)) {
            held.SetInputValue(id, "written");
            FUZZ_CHECK(held.GetInputValue(id, text) && text == "written");
        }
    }
    return 0;
}
