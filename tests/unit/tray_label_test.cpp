/*
 * Tests the tray label drawn from a tooltip, and the one-time notice about a tray that never
 * appeared.
 */
#include "window/tray_label.h"

#include <gtest/gtest.h>

#include "window/missing_tray_notice.h"

namespace pricelet {
namespace {

TEST(TrayLabel, TheTipsPriceLineWithAGuideOfItsShape) {
    const struct {
        const char* tip;
        const char* text;
        const char* guide;
    } cases[] = {
        {"Pricelet\n99,664.96ドル\n(14,838,148.87円)", "99,664.96ドル", "88,888.88ドル"},
        {"Pricelet\n100.00ドル", "100.00ドル", "888.88ドル"},
        {"Pricelet\n90円\n(1,234円)\n(12分前の価格)", "90円 (12分前の価格)", "88円 (88分前の価格)"},
        {"Pricelet\n90円\n(3時間前の価格)", "90円 (3時間前の価格)", "88円 (8時間前の価格)"},
        {"Pricelet\n90円\n(1,234円)", "90円", "88円"},
        {"Pricelet", "", ""},
        {"", "", ""},
        {"Pricelet\n", "", ""},
    };
    // The label is the tip's second line, joined with a space to any line giving the price's age;
    // a parenthesised converted amount is dropped. The guide is the same text with every digit
    // turned into 8, so 3時間 becomes 8時間. A tip with no second line gives empty text and guide.
    for (const auto& c : cases) {
        const TrayLabel label = TrayLabelFor(c.tip);
        EXPECT_EQ(label.text, c.text) << c.tip;
        EXPECT_EQ(label.guide, c.guide) << c.tip;
    }
}

// Said once, after the wait, only by a program started by hand whose tray did
// not come.
TEST(MissingTrayNotice, OnceForAStartByHandWithoutATray) {
    const struct {
        bool byHand;
        bool trayFound;
        bool said;
    } cases[] = {
        {true, false, true}, {true, true, false}, {false, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        MissingTrayNotice notice(c.byHand);
        EXPECT_EQ(notice.WaitEnded(c.trayFound), c.said) << c.byHand << c.trayFound;
        // The first WaitEnded call uses up the notice whatever it returned.
        EXPECT_FALSE(notice.WaitEnded(false)) << "never twice";
    }
}

}  // namespace
}  // namespace pricelet
