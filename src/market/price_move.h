// What a new price shows against the one before: which way it moved, the tray
// tooltip, and the price balloon's title and text.
#pragma once

#include <optional>
#include <string>

namespace pricelet {

enum class PriceMove { kUnchanged, kRose, kFell };

// Any difference counts; a price that is not a number is a fall.
PriceMove MoveBetween(double previousPrice, double price);

// A price as the market formats it: with its unit ("101.25円"), and its
// home-currency figure without unit, empty when there is none.
struct PriceTexts {
    std::string withUnit;
    std::string home;
};

// "Pricelet", the price, and the home figure in brackets when there is one;
// then the note of a price gone old (price_age.h), when there is one.
std::string PriceTip(const PriceTexts& price, const std::string& ageNote = {});

struct PriceBalloonText {
    std::string title;  // the price and the change in percent, "101.25円 [+1.25%]"
    std::string text;   // which way it went, and the home figure when there is one
};

// The balloon announcing a move; none when the price did not move or there is
// no earlier price (0) to compare with.
std::optional<PriceBalloonText> PriceMoveBalloon(double previousPrice, double price,
                                                 const PriceTexts& texts);

}  // namespace pricelet
