#pragma once

#include <array>
#include <string>
#include <vector>

#include "market/page_ids.h"
#include "prices/price_source.h"

namespace pricelet::feed {

enum class TickerService { kMtGox, kBtcChina, kCoinDesk };

// One market the vendor server publishes a page for.
struct MarketSpec {
    std::string key;           // market list key and INI section
    std::string pageFile;      // page file name under /software/pricelet/
    TickerService service;     // which ticker the page names
    std::string currency;      // lower-case code the market quotes in
    std::string homeCurrency;  // lower-case code of the user's home currency
    std::string unit;          // text written after formatted prices
    int decimals;              // decimal places of formatted prices
    std::string title;         // heading of the page
    std::string exchangeName;  // who quotes it
    // The amounts of the calculators' preset rows, the first row's first.
    std::array<std::string, page_ids::kCalculatorRows> currencyPresets;
    std::array<std::string, page_ids::kCalculatorRows> btcPresets;
    std::string freeCurrency;
    std::string freeBtc;
};

// The markets of the market list, the default page first.
const std::vector<MarketSpec>& Markets();

Exchange ExchangeOf(TickerService service);

// Path (and query) of the market's ticker on its service.
std::string TickerPathOf(const MarketSpec& market);

}  // namespace pricelet::feed
