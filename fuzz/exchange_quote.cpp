// An exchange's ticker answer as the feed's live source reads it. The first
// byte picks the exchange and the currency, the rest is the body. Whatever the
// body, the reader returns: a price that comes out is plausible and writes out
// as a number that reads back as itself; a refusal says why, and an answer
// that asks for a backoff gives no price.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "prices/exchange_quotes.h"
#include "text/json_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pricelet::feed;
    if (size == 0) {
        return 0;
    }
    static constexpr ExchangeApi kApis[] = {ExchangeApi::kCoinbase, ExchangeApi::kKraken,
                                            ExchangeApi::kBitflyer};
    static constexpr std::string_view kCurrencies[] = {"usd", "jpy", "eur", "gbp", "cny", "krw"};
    const ExchangeApi api = kApis[data[0] % 3];
    const std::string_view currency = kCurrencies[(data[0] / 3) % 6];
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);

    std::string error;
    bool slowDown = false;
    const auto quote = ReadExchangeQuote(api, currency, body, error, slowDown);
    if (!quote) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(!slowDown);
    FUZZ_CHECK(PlausiblePrice(quote->price));
    const std::string text = FixedText(quote->price, 5);
    double back = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), back);
    FUZZ_CHECK(read.ec == std::errc() && read.ptr == text.data() + text.size());
    FUZZ_CHECK(std::abs(back - quote->price) <= 0.000005 + quote->price * 1e-15);
    return 0;
}
