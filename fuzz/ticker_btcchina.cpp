// BTC China answers: a price only with the value as a string under ticker.last.
#include "ticker_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    picojson::value document;
    const auto price =
        pricelet::fuzz::ReadPrice("https://btcc.invalid/data/ticker",
                                  pricelet::TickerService::kBtcChina, data, size, document);
    if (price) {
        FUZZ_CHECK(document.get("ticker").get("last").is<std::string>());
    }
    return 0;
}
