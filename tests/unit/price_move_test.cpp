/*
 * Checks the helpers used when a new price arrives. MoveBetween classifies the change, PriceTip
 * builds the tray tooltip, and PriceMoveBalloon builds an optional balloon title and text from the
 * previous and new price.
 */
#include "market/price_move.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pricelet {
namespace {

TEST(PriceMove, AnyDifferenceIsAMoveAndNotANumberIsAFall) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double previous;
        double price;
        PriceMove move;
    };
    // A NaN price is neither greater nor equal, so it lands on kFell; a previous price of 0 still
    // counts as a rise here.
    const Case cases[] = {
        {100.0, 101.25, PriceMove::kRose},      {100.0, 99.6, PriceMove::kFell},
        {100.0, 100.0, PriceMove::kUnchanged},  {0.0, 101.25, PriceMove::kRose},
        {100.0, 100.0000001, PriceMove::kRose}, {100.0, nan, PriceMove::kFell},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MoveBetween(c.previous, c.price), c.move) << c.previous << " -> " << c.price;
    }
}

TEST(PriceMove, TipCarriesTheHomeFigureOnlyWhenThereIsOne) {
    EXPECT_EQ(PriceTip({"101.25円", ""}), "Pricelet\n101.25円");
    // The home figure gets its own line, in parentheses with the yen sign added.
    EXPECT_EQ(PriceTip({"101.25$", "10,125.00"}), "Pricelet\n101.25$\n(10,125.00円)");
}

TEST(PriceMove, BalloonNamesTheDirectionAndTheChangeInPercent) {
    struct Case {
        double previous;
        double price;
        PriceTexts texts;
        const char* title;  // nullptr: no balloon
        const char* text;
    };
    // The percent is the change over the previous price: (101.25 - 100) / 100 gives +1.25%, and
    // 99.6 gives -0.40%, each shown with a sign and two decimals.
    const Case cases[] = {
        {100.0, 101.25, {"101.25円", ""}, "101.25円 [+1.25%]", "Bitconが値上がりしました。"},
        {100.0, 99.6, {"99.60円", ""}, "99.60円 [-0.40%]", "Bitconが値下がりしました。"},
        {100.0,
         101.25,
         {"101.25$", "10,125.00"},
         "101.25$ [+1.25%]",
         "Bitconが値上がりしました。 (10,125.00円)"},
        {100.0, 100.0, {"100.00円", ""}, nullptr, nullptr},
        // No earlier price in this run: nothing to compare with.
        {0.0, 101.25, {"101.25円", ""}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const auto balloon = PriceMoveBalloon(c.previous, c.price, c.texts);
        // A null title marks the rows where no balloon may come: an unchanged price, or a previous
        // price of 0.
        if (c.title == nullptr) {
            EXPECT_FALSE(balloon) << c.previous << " -> " << c.price;
            continue;
        }
        ASSERT_TRUE(balloon) << c.previous << " -> " << c.price;
        EXPECT_EQ(balloon->title, c.title);
        EXPECT_EQ(balloon->text, c.text);
    }
}

}  // namespace
}  // namespace pricelet
