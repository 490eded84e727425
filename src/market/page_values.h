// The values only the program computes for the market page: the price and its
// home-currency figure, both calculators (market currency to BTC and back), and
// the time of the update.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pricelet {

// How the market writes its figures, for the price at hand.
struct PageValueFormats {
    // A market-currency amount as the market writes it, without unit.
    std::function<std::string(double)> currency;
    // The price's home-currency figure; empty when there is no rate.
    std::string homePrice;
    // The time of this update as the page shows it.
    std::string updateStamp;
};

struct PageValues {
    // The text of each computed cell by id, in the order they are written.
    std::vector<std::pair<std::string, std::string>> cells;
    // The markup of the update time; empty for a negative price.
    std::string updateDateHtml;
};

// `inputText` reads the page's input of that id (empty when it has none); its
// amounts are read as leading numbers. A cell whose result has no finite value,
// or that would divide by a price of 0, stays empty.
PageValues ComputePageValues(double price,
                             const std::function<std::string(const std::string& id)>& inputText,
                             const PageValueFormats& formats);

}  // namespace pricelet
