/*
 * Checks PriceAlert on its own. SetLimits arms it from AlertSettings, then each Observe call takes
 * one price and reports a crossing of the upper or lower limit. After a crossing it stays quiet
 * until the price moves back past a margin. The first nonzero price after SetLimits or Reset only
 * fixes which side of each limit the price is on, so nothing fires for it, and a price of 0 is
 * passed over.
 */
#include "window/price_alert.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pricelet {
namespace {

// One letter per price seen: '-' nothing, 'U' rose to the upper limit, 'L' fell to the lower.
std::string Verdicts(PriceAlert& alert, const std::vector<double>& prices) {
    std::string verdicts;
    for (double price : prices) {
        const std::optional<AlertCrossing> crossing = alert.Observe(price);
        verdicts += !crossing ? '-' : *crossing == AlertCrossing::kRoseToUpper ? 'U' : 'L';
    }
    return verdicts;
}

TEST(PriceAlert, FiresOncePerCrossingAndArmsAgainOnlyPastTheMargin) {
    struct Case {
        const char* name;
        std::optional<double> upper;
        std::optional<double> lower;
        std::vector<double> prices;
        const char* verdicts;
    };
    // Margin 0.2%: an upper limit of 1000 arms again below 998, a lower one of
    // 900 above 901.8.
    const Case cases[] = {
        {"up through the upper", 1000, {}, {990, 1005, 1010}, "-U-"},
        {"reaching it exactly counts", 1000, {}, {990, 1000}, "-U"},
        {"the first price only tells the side", 1000, {}, {1005, 1010, 990, 1001}, "---U"},
        {"down through the lower", {}, 900, {950, 899, 850}, "-L-"},
        {"down to it exactly", {}, 900, {950, 900}, "-L"},
        {"a wobble inside the margin fires once",
         1000,
         {},
         {990, 1001, 999, 1002, 998.5, 1000},
         "-U----"},
        {"back past the margin arms again", 1000, {}, {990, 1001, 997.9, 1000}, "-U-U"},
        {"a lower wobble inside the margin", {}, 900, {950, 899, 901, 899, 901.9, 900}, "-L---L"},
        {"both limits, each its own way", 1000, 900, {950, 1000, 950, 900, 1100, 850}, "-U-LUL"},
        {"a price of 0 is no price", 1000, {}, {990, 0, 1005, 0, 0, 1006}, "--U---"},
        {"a first price of 0 tells no side", 1000, {}, {0, 1005, 990, 1000}, "---U"},
        {"no limits", {}, {}, {990, 1005, 850}, "---"},
    };
    for (const Case& c : cases) {
        // A new alert for each case, so no side or armed state carries over from the previous row.
        PriceAlert alert;
        AlertSettings settings;
        // Without enabled, Observe reports nothing, as the second test shows.
        settings.enabled = true;
        settings.upper = c.upper;
        settings.lower = c.lower;
        alert.SetLimits(settings);
        EXPECT_EQ(Verdicts(alert, c.prices), c.verdicts) << c.name;
    }
}

TEST(PriceAlert, SwitchedOffOrResetItStartsAfresh) {
    AlertSettings settings;
    settings.upper = 1000;
    PriceAlert alert;
    alert.SetLimits(settings);
    // enabled is still false here, so even 1005, above the limit, reports nothing.
    EXPECT_EQ(Verdicts(alert, {990, 1005}), "--") << "switched off";

    settings.enabled = true;
    alert.SetLimits(settings);
    EXPECT_EQ(Verdicts(alert, {990}), "-");
    // Another market's price, or limits set anew: the side is found again
    // before anything fires.
    alert.Reset();
    EXPECT_FALSE(alert.HasSeenPrice());
    // 1005 sets the side as above; 990 is below 998, past the margin, which arms it; 1000 then
    // fires.
    EXPECT_EQ(Verdicts(alert, {1005, 990, 1000}), "--U");
    // Setting the limits again forgets the side just as Reset does, so 1005 is only a first price.
    alert.SetLimits(settings);
    EXPECT_EQ(Verdicts(alert, {1005}), "-");
}

}  // namespace
}  // namespace pricelet
