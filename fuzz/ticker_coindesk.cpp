// CoinDesk answers: the price is the number under bpi.USD.rate_float, unchanged.
#include "ticker_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    picojson::value document;
    const auto price =
        pricelet::fuzz::ReadPrice("https://desk.invalid/v1/bpi/currentprice/USD.json",
                                  pricelet::TickerService::kCoinDesk, data, size, document);
    // A price that comes out must equal the number at bpi.USD.rate_float exactly, so any rounding
    // in the reader is a finding. When no price comes out, nothing is checked.
    if (price) {
        const picojson::value& rate = document.get("bpi").get("USD").get("rate_float");
        FUZZ_CHECK(rate.is<double>() && rate.get<double>() == *price);
    }
    return 0;
}
