// Mt.Gox answers: a price only with "result" exactly "success" and the value as
// a string under data.last.value.
#include "ticker_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    picojson::value document;
    const auto price =
        pricelet::fuzz::ReadPrice("https://gox.invalid/api/2/BTCUSD/money/ticker",
                                  pricelet::TickerService::kMtGox, data, size, document);
    if (price) {
        FUZZ_CHECK(document.get("result").is<std::string>() &&
                   document.get("result").get<std::string>() == "success");
        FUZZ_CHECK(document.get("data").get("last").get("value").is<std::string>());
    }
    return 0;
}
