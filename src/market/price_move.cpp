/*
 * Compares a new price with the one before to choose a direction, and builds the tooltip and
 * balloon texts from price strings that are already formatted.
 */
#include "market/price_move.h"

#include "common/c_number.h"

namespace pricelet {

PriceMove MoveBetween(double previousPrice, double price) {
    // A NaN compares unequal and is not greater, so it counts as a fall.
    if (price == previousPrice) {
        return PriceMove::kUnchanged;
    }
    return price > previousPrice ? PriceMove::kRose : PriceMove::kFell;
}

std::string PriceTip(const PriceTexts& price, const std::string& ageNote) {
    std::string tip = "Pricelet\n" + price.withUnit;
    if (!price.home.empty()) {
        tip += "\n(" + price.home + "円)";
    }
    if (!ageNote.empty()) {
        tip += "\n" + ageNote;
    }
    return tip;
}

std::optional<PriceBalloonText> PriceMoveBalloon(double previousPrice, double price,
                                                 const PriceTexts& texts) {
    // A previous price of 0 would be the divisor below.
    if (MoveBetween(previousPrice, price) == PriceMove::kUnchanged || previousPrice == 0.0) {
        return std::nullopt;
    }
    const bool rising = price > previousPrice;
    // From 100 to 101.25 this is 1.25, titled "[+1.25%]"; only a rise gets an explicit "+".
    const double percent = (price - previousPrice) / previousPrice * 100.0;
    const std::string change =
        rising ? "[+" + FormatFixed(percent, 2) + "%]" : "[" + FormatFixed(percent, 2) + "%]";
    std::string text = rising ? "Bitconが値上がりしました。" : "Bitconが値下がりしました。";
    if (!texts.home.empty()) {
        text += " (" + texts.home + "円)";
    }
    return PriceBalloonText{texts.withUnit + " " + change, text};
}

}  // namespace pricelet
